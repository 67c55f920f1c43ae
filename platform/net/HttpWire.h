#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnivo {

// HTTP/1.1 text as the wire carries it: the head of a request read from the bytes received so far,
// and a reply written out. Bytes are kept in std::string, which may hold any byte.
using HttpFields = std::vector<std::pair<std::string, std::string>>;

struct HttpRequestHead {
    enum class State {
        needsMore,     // the blank line that ends the head has not come yet
        refused,       // the parser cannot take these bytes
        headerComplete // method, target, fields and body are read
    };
    State state = State::needsMore;
    std::string method;
    std::string target;
    HttpFields fields;
    // Every byte after the head's blank line (present, maybe empty, once the head is complete).
    std::string body;
};

// Reads the head of one request from the start of `bytes`; keeps nothing between calls.
HttpRequestHead readHttpRequestHead(std::string_view bytes);

// The status line of version HTTP/1.1 with the standard reason phrase, the fields in order, the blank
// line and the body. Absent when the status is not a three-digit code or a field would not stay one
// line (a name that is not a token, a value holding CR, LF or NUL), so no field can forge the reply.
std::optional<std::string> writeHttpResponse(int status, const HttpFields& fields, std::string_view body);

} // namespace tarnivo
