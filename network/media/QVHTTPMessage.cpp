/*
 * Converts between HTTP bytes and a message value. On the way in, parse reads a request head,
 * checks that its fields are text and builds a message with status 0; on the way out, data merges
 * the stored headers with the computed ones and writes a response. The constructor takes the
 * content length from the headers, and data falls back on it when there is no body. Range requests
 * are resolved against a file size the caller supplies.
 */
#include "network/media/QVHTTPMessage.h"

#include <charconv>

#include "core/StringUtils.h"
#include "platform/net/HttpWire.h"

namespace tarnivo {

namespace {

// Changes ASCII letters only, so the result does not depend on the locale and the bytes of
// multi-byte characters stay as they are.
std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The path of a request target: origin form up to its query, or the path of an absolute form.
std::string pathOfTarget(std::string_view target)
{
    const auto scheme = target.find("://");
    if (scheme != std::string_view::npos && target.find('/') > scheme) {
        const auto pathStart = target.find('/', scheme + 3);
        target = pathStart == std::string_view::npos ? std::string_view() : target.substr(pathStart);
    }
    return std::string(target.substr(0, target.find_first_of("?#")));
}

} // namespace

std::optional<std::int64_t> QVHTTPMessage::decimalInteger(std::string_view text)
{
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // A lone sign, spaces or any other character make the text invalid, not just cut short.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    // Read with the sign, so the most negative value fits.
    std::string signedText(negative ? "-" : "");
    // The plus sign is left out because from_chars does not accept one. Values outside 64 bits
    // come back as an error and give no result.
    signedText.append(digits);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
    if (error != std::errc() || end != signedText.data() + signedText.size())
        return std::nullopt;
    return value;
}

QVHTTPMessage::QVHTTPMessage(std::int64_t status, std::map<std::string, std::string> headers,
                             std::optional<std::string> body, std::string method, std::string url)
    : statusCode(status), _bodyData(std::move(body)), _headers(std::move(headers)), _method(std::move(method)),
      _url(std::move(url))
{
    // This lookup is by exact spelling. Text that is not a number counts as length 0.
    const auto found = _headers.find("Content-Length");
    if (found != _headers.end())
        _contentLength = decimalInteger(found->second).value_or(0);
}

std::string QVHTTPMessage::operator[](std::string_view name) const
{
    // Names match whatever their case. A missing header and one with an empty value both give an
    // empty string.
    const std::string wanted = lowered(name);
    for (const auto& [key, value] : _headers)
        if (lowered(key) == wanted)
            return value;
    return {};
}

std::optional<std::string> QVHTTPMessage::data() const
{
    // Each step replaces what an earlier one set under the same name.
    std::map<std::string, std::string> fields;
    for (const auto& [name, value] : _headers)
        if (!value.empty())
            fields[name] = value;
    fields["Connection"] = "close";
    if (contentType)
        fields["Content-Type"] = *contentType;
    if (_contentLength != 0)
        fields["Content-Length"] = std::to_string(_contentLength);
    // The real body size has the last word. Without a body, a nonzero stored length is still
    // announced, so a response can state a length it does not carry.
    if (_bodyData)
        fields["Content-Length"] = std::to_string(_bodyData->size());
    // The writer takes an int, so a status that would not fit is refused before the cast.
    if (statusCode < INT32_MIN || statusCode > INT32_MAX)
        return std::nullopt;
    return writeHttpResponse(static_cast<int>(statusCode), HttpFields(fields.begin(), fields.end()),
                             _bodyData ? std::string_view(*_bodyData) : std::string_view());
}

std::optional<std::string> QVHTTPMessage::bodyString() const
{
    if (!_bodyData)
        return std::nullopt;
    // Absent also when the body is not valid UTF-8, so debugDescription prints "-" for binary
    // bodies.
    return utf8Data(*_bodyData);
}

std::string QVHTTPMessage::debugDescription() const
{
    std::string headerText = "[";
    for (const auto& [name, value] : _headers) {
        if (headerText.size() > 1)
            headerText += ", ";
        headerText += "\"" + name + "\": \"" + value + "\"";
    }
    headerText += _headers.empty() ? ":]" : "]";
    return "\nQVHTTPMessage:\nstatusCode: " + std::to_string(statusCode) +
           "  contentLength: " + std::to_string(_contentLength) +
           "  contentType: " + (contentType ? "Optional(\"" + *contentType + "\")" : std::string("nil")) +
           "\nheaders: " + headerText + "\nmethod: " + _method + "  url: " + _url +
           "\nbodyData: " + bodyString().value_or("-") + ")";
}

std::optional<QVHTTPMessage::ByteRangeDetails> QVHTTPMessage::httpRangeField(std::int64_t fileSize) const
{
    std::optional<std::string> value;
    for (const auto& [name, text] : _headers)
        if (lowered(name) == "range")
            value = text;
    if (!value)
        return std::nullopt;
    const auto prefix = value->find("bytes=");
    if (prefix == std::string::npos)
        return std::nullopt;
    const std::string_view range = std::string_view(*value).substr(prefix + 6);
    const auto dash = range.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const std::string_view firstText = range.substr(0, dash);
    const std::string_view lastText = range.substr(dash + 1);
    // A range needs a first position, so "bytes=-500" gives no result.
    if (firstText.empty())
        return std::nullopt;
    const auto first = decimalInteger(firstText);
    if (!first)
        return std::nullopt;
    std::int64_t last = fileSize - 1;
    if (!lastText.empty()) {
        const auto asked = decimalInteger(lastText);
        if (!asked)
            return std::nullopt;
        // The end is inclusive and clamped to the file. For 1000 bytes, "bytes=200-" gives 200 to
        // 999 and "bytes=0-5000" gives 0 to 999.
        last = std::min(*asked, fileSize - 1);
    }
    // Rejects a start beyond the end: "bytes=1000-" on 1000 bytes compares 999 with 1000. An empty
    // file has last at -1, so a start of 0 fails too.
    if (last < *first)
        return std::nullopt;
    return ByteRangeDetails{*first, last};
}

KXProcessResult QVHTTPMessage::parse(std::string_view bytes)
{
    if (bytes.empty())
        return KXProcessResult::abort();
    HttpRequestHead head = readHttpRequestHead(bytes);
    // Anything short of a complete header asks for more input; the caller has to pass the bytes
    // again from the start, as nothing is kept here.
    if (head.state != HttpRequestHead::State::headerComplete)
        return KXProcessResult::incomplete();
    // Header fields must be text.
    std::map<std::string, std::string> headers;
    for (auto& [name, value] : head.fields) {
        if (!utf8Data(name) || !utf8Data(value))
            return KXProcessResult::abort();
        // When the same spelling occurs twice, the later value replaces the earlier one.
        headers[name] = std::move(value);
    }
    return KXProcessResult::valid(
        QVHTTPMessage(0, std::move(headers), std::move(head.body), std::move(head.method), pathOfTarget(head.target)));
}

} // namespace tarnivo
