#include "platform/net/HttpWire.h"

#include <boost/beast/http.hpp>

namespace tarnivo {

namespace http = boost::beast::http;

HttpRequestHead readHttpRequestHead(std::string_view bytes)
{
    HttpRequestHead head;
    http::request_parser<http::empty_body> parser;
    // The head alone: what follows its blank line is handed back as it came, judged by the caller.
    parser.eager(false);
    boost::system::error_code error;
    const std::size_t used = parser.put(boost::asio::buffer(bytes.data(), bytes.size()), error);
    if (error == http::error::need_more || (!error && !parser.is_header_done()))
        return head;
    if (error) {
        head.state = HttpRequestHead::State::refused;
        return head;
    }
    const auto& request = parser.get();
    head.state = HttpRequestHead::State::headerComplete;
    head.method = std::string(request.method_string());
    head.target = std::string(request.target());
    for (const auto& field : request.base())
        head.fields.emplace_back(std::string(field.name_string()), std::string(field.value()));
    head.body = std::string(bytes.substr(used));
    return head;
}

namespace {

bool isToken(std::string_view name)
{
    if (name.empty())
        return false;
    for (const unsigned char c : name) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
        if (!ok)
            return false;
    }
    return true;
}

bool staysOneLine(std::string_view value)
{
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

} // namespace

std::optional<std::string> writeHttpResponse(int status, const HttpFields& fields, std::string_view body)
{
    if (status < 100 || status > 999)
        return std::nullopt;
    std::string reason(http::obsolete_reason(static_cast<http::status>(status)));
    if (reason == "<unknown-status>")
        reason.clear();
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    for (const auto& [name, value] : fields) {
        if (!isToken(name) || !staysOneLine(value))
            return std::nullopt;
        out += name + ": " + value + "\r\n";
    }
    out += "\r\n";
    out += body;
    return out;
}

} // namespace tarnivo
