/*
 * Tests both directions of the HTTP wire code on plain strings, without a socket. Reading is given
 * whole or partial requests and must report a state, the parts of the head and the bytes left
 * over. Writing must give the exact bytes of a reply, or nothing at all when a field or status is
 * unfit.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/net/HttpWire.h"

namespace tarnivo {
namespace {

using State = HttpRequestHead::State;

TEST(HttpWire, ReadsTheHeadAndHandsBackWhatFollowsIt)
{
    struct Case {
        std::string bytes;
        State state;
        std::string method, target, body;
    } cases[] = {
        {"GET /a HTTP/1.1\r\nHost: a\r\n", State::needsMore, "", "", ""},
        {"GET /a?b=1 HTTP/1.1\r\nHost: a\r\n\r\n", State::headerComplete, "GET", "/a?b=1", ""},
        {"POST /c HTTP/1.1\r\nContent-Length: 9\r\n\r\nabc", State::headerComplete, "POST", "/c", "abc"},
        {"M-SEARCH * HTTP/1.1\r\nST: ssdp:all\r\n\r\n", State::headerComplete, "M-SEARCH", "*", ""},
        {"get /x HTTP/1.1\r\n\r\n", State::headerComplete, "get", "/x", ""},
        {"\x01\x02 garbage\r\n\r\n", State::refused, "", "", ""},
        {"GET /a HTTP/1.1\r\nBad Name: x\r\n\r\n", State::refused, "", "", ""},
    };
    // Without the closing blank line the method and target stay empty, although the request line
    // is complete. The POST announces 9 bytes but brings 3, and is still headerComplete with "abc"
    // as its body: the reader does not wait for the rest.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const auto head = readHttpRequestHead(c.bytes);
        EXPECT_EQ(head.state, c.state);
        EXPECT_EQ(head.method, c.method);
        EXPECT_EQ(head.target, c.target);
        EXPECT_EQ(head.body, c.body);
    }
    const auto head = readHttpRequestHead("GET / HTTP/1.1\r\nSOAPACTION: \"x\"\r\nHost: a\r\n\r\n");
    EXPECT_EQ(head.fields, (HttpFields{{"SOAPACTION", "\"x\""}, {"Host", "a"}}));
}

// Content-Length is the caller's to read: whatever its text, the head is read and the field handed back.
TEST(HttpWire, HandsBackContentLengthAsItCame)
{
    // These values would trip a reader that interpreted them: a sign, a value that looks like a
    // field name, and 2^64, one more than 64 bits can hold. The name also comes twice in different
    // case, and both entries must survive.
    const auto head = readHttpRequestHead("POST /c HTTP/1.1\r\nContent-Length: +3\r\nX: content-length:\r\n"
                                          "content-LENGTH: 18446744073709551616\r\n\r\nabc");
    ASSERT_EQ(head.state, State::headerComplete);
    // The order of the fields carries no meaning.
    EXPECT_EQ(std::set(head.fields.begin(), head.fields.end()),
              (std::set<std::pair<std::string, std::string>>{{"Content-Length", "+3"},
                                                             {"X", "content-length:"},
                                                             {"content-LENGTH", "18446744073709551616"}}));
    EXPECT_EQ(head.body, "abc");
}

TEST(HttpWire, WritesOneReplyAndNothingThatCouldForgeAnother)
{
    EXPECT_EQ(writeHttpResponse(500, {{"Connection", "close"}}, ""),
              "HTTP/1.1 500 Internal Server Error\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(writeHttpResponse(206, {{"Content-Length", "2"}}, "ab"),
              "HTTP/1.1 206 Partial Content\r\nContent-Length: 2\r\n\r\nab");
    // A line break inside a value would start a header line of its own, so no reply is written.
    EXPECT_FALSE(writeHttpResponse(200, {{"X", "a\r\nSet-Cookie: b"}}, ""));
    // The explicit length of 3 keeps the zero byte; built from the literal alone, the string would
    // end at "a" and be a valid value.
    EXPECT_FALSE(writeHttpResponse(200, {{"X", std::string("a\0b", 3)}}, ""));
    EXPECT_FALSE(writeHttpResponse(200, {{"Bad Name", "a"}}, ""));
    EXPECT_FALSE(writeHttpResponse(200, {{"", "a"}}, ""));
    // 99 and 1000 lie just outside the three digits that a status code has.
    EXPECT_FALSE(writeHttpResponse(99, {}, ""));
    EXPECT_FALSE(writeHttpResponse(1000, {}, ""));
}

} // namespace
} // namespace tarnivo
