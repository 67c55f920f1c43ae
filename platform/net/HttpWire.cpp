#include "platform/net/HttpWire.h"

#include <boost/beast/http.hpp>

#include <cctype>

namespace tarnivo {

namespace http = boost::beast::http;

namespace {

// The parser judges Content-Length by its own rules and refuses "+3" or a length past 2^63 outright;
// the caller reads the field by rules of its own. So the parser sees each such field under a name of
// the same length that it does not know, and the field is handed back under the name it came with.
constexpr std::string_view lengthName = "content-length";
constexpr std::string_view hiddenLengthName = "x-tarnivo-clen";
static_assert(lengthName.size() == hiddenLengthName.size());

bool startsWithLengthName(std::string_view line)
{
    if (line.size() <= lengthName.size() || line[lengthName.size()] != ':')
        return false;
    for (std::size_t i = 0; i < lengthName.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != lengthName[i])
            return false;
    return true;
}

// The head's Content-Length names, in order, each replaced in `bytes` by the hidden name.
std::vector<std::string> hideLengthFields(std::string& bytes)
{
    std::vector<std::string> names;
    const std::size_t headEnd = bytes.find("\r\n\r\n");
    for (std::size_t line = bytes.find("\r\n"); line != std::string::npos && line < headEnd;
         line = bytes.find("\r\n", line)) {
        line += 2;
        if (startsWithLengthName(std::string_view(bytes).substr(line))) {
            names.push_back(bytes.substr(line, lengthName.size()));
            bytes.replace(line, lengthName.size(), hiddenLengthName);
        }
    }
    return names;
}

} // namespace

HttpRequestHead readHttpRequestHead(std::string_view received)
{
    HttpRequestHead head;
    std::string bytes(received);
    const std::vector<std::string> lengthNames = hideLengthFields(bytes);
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
    std::size_t hidden = 0;
    for (const auto& field : request.base()) {
        std::string name(field.name_string());
        if (name == hiddenLengthName && hidden < lengthNames.size())
            name = lengthNames[hidden++];
        head.fields.emplace_back(std::move(name), std::string(field.value()));
    }
    head.body = bytes.substr(used);
    return head;
}

namespace {

bool isToken(std::string_view name)
{
    if (name.empty())
        return false;
    for (const unsigned char c : name) {
        const bool ok =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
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
