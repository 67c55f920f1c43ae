#pragma once

// The media server's HTTP/1.1 messages: a request parsed with its headers and byte range, or a reply
// to write.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarnivo {

struct KXProcessResult;

// A request read from a connection or a datagram, or a reply built by a handler. Bodies are bytes
// held in std::string.
class QVHTTPMessage {
  public:
    struct ByteRangeDetails {
        std::int64_t firstByte = 0;
        std::int64_t lastByte = 0;
        std::int64_t length() const { return lastByte - firstByte + 1; }
        bool operator==(const ByteRangeDetails&) const = default;
    };

    QVHTTPMessage(std::int64_t status, std::map<std::string, std::string> headers, std::optional<std::string> body,
                  std::string method, std::string url);

    std::int64_t statusCode = 200;
    std::optional<std::string> contentType;

    std::int64_t contentLength() const { return _contentLength; }
    const std::optional<std::string>& bodyData() const { return _bodyData; }
    const std::map<std::string, std::string>& headers() const { return _headers; }
    const std::string& method() const { return _method; }
    const std::string& url() const { return _url; }

    // The value of a header, its name matched without regard to case; empty text when absent.
    std::string operator[](std::string_view name) const;
    // The serialised reply; absent when it cannot be written.
    std::optional<std::string> data() const;
    std::optional<std::string> bodyString() const;
    std::string debugDescription() const;
    // The request's single byte range against a file of `fileSize` bytes; absent: serve it whole.
    std::optional<ByteRangeDetails> httpRangeField(std::int64_t fileSize) const;

    // Reads a request from the start of `bytes`; keeps nothing between calls.
    static KXProcessResult parse(std::string_view bytes);

    // The decimal integer rule of Content-Length and range numbers: an optional sign, then digits only.
    static std::optional<std::int64_t> decimalInteger(std::string_view text);

  private:
    std::int64_t _contentLength = 0;
    std::optional<std::string> _bodyData;
    std::map<std::string, std::string> _headers;
    std::string _method;
    std::string _url;
};

// The verdict on a buffer of received bytes.
struct KXProcessResult {
    enum class Kind { valid, complete, incomplete, abort };
    Kind kind = Kind::incomplete;
    std::optional<QVHTTPMessage> message;

    static KXProcessResult valid(QVHTTPMessage message) { return {Kind::valid, std::move(message)}; }
    static KXProcessResult complete(QVHTTPMessage message) { return {Kind::complete, std::move(message)}; }
    static KXProcessResult incomplete() { return {Kind::incomplete, std::nullopt}; }
    static KXProcessResult abort() { return {Kind::abort, std::nullopt}; }
};

} // namespace tarnivo
