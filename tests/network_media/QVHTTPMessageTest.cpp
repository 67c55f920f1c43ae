/*
 * Checks QVHTTPMessage in both directions: parsing received bytes into a verdict and a message,
 * and writing a reply out as bytes. Between these come the readings taken from headers, namely
 * content length, case-insensitive lookup and byte ranges. Those tests construct messages
 * directly, so they do not depend on the parser.
 */
#include <gtest/gtest.h>

#include "network/media/QVHTTPMessage.h"

namespace tarnivo {
namespace {

using Kind = KXProcessResult::Kind;

QVHTTPMessage withHeaders(std::map<std::string, std::string> headers)
{
    return QVHTTPMessage(200, std::move(headers), std::nullopt, "GET", "/");
}

TEST(QVHTTPMessage, ParseVerdicts)
{
    // Ends after a header line without the blank line that closes the head, so on its own it is
    // incomplete.
    const std::string head = "GET /DeviceDescription.xml HTTP/1.1\r\nHost: a\r\n";
    struct Case {
        std::string bytes;
        Kind kind;
        std::string url;
    } cases[] = {
        {"", Kind::abort, ""},
        {head, Kind::incomplete, ""},
        {head + "\r\n", Kind::valid, "/DeviceDescription.xml"},
        {"GET /a?b=1 HTTP/1.1\r\n\r\n", Kind::valid, "/a"},
        {"GET http://h:1/p/q?x HTTP/1.1\r\n\r\n", Kind::valid, "/p/q"},
        // The body is not judged here.
        {"POST /c HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc", Kind::valid, "/c"},
        {"garbage that no parser takes\r\n\r\n", Kind::incomplete, ""},
        {"GET / HTTP/1.1\r\nX: \xff\xfe\r\n\r\n", Kind::abort, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const auto result = QVHTTPMessage::parse(c.bytes);
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(result.message.has_value(), c.kind == Kind::valid);
        if (result.message) {
            EXPECT_EQ(result.message->url(), c.url);
        }
    }
    const auto valid = QVHTTPMessage::parse(head + "\r\n");
    ASSERT_TRUE(valid.message);
    EXPECT_EQ(valid.message->method(), "GET");
    EXPECT_EQ(valid.message->contentLength(), 0);
    EXPECT_EQ(valid.message->bodyData(), std::string());
    const auto post = QVHTTPMessage::parse("POST /c HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc");
    // The declared length is 10 while only 3 body bytes have arrived. A caller has to compare the
    // two to know whether the body is complete.
    EXPECT_EQ(post.message->contentLength(), 10);
    EXPECT_EQ(post.message->bodyData(), "abc");
}

TEST(QVHTTPMessage, ContentLengthAndHeaderLookup)
{
    // One optional sign and then digits must fill the whole value. Anything else gives 0, even a
    // trailing space, and a number one past the 64-bit limit gives 0 instead of being clamped. A
    // result of 0 thus does not tell a missing header from a malformed one.
    const std::pair<std::optional<std::string>, std::int64_t> lengths[] = {
        {"+12", 12}, {"-5", -5}, {"12 ", 0}, {"twelve", 0}, {"", 0}, {"+", 0}, {"+-5", 0},
        {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN}, {"9223372036854775808", 0},
        {std::nullopt, 0},
    };
    for (const auto& [value, expected] : lengths) {
        SCOPED_TRACE(value.value_or("(none)"));
        std::map<std::string, std::string> headers;
        // Leaves the header out entirely for the last entry, which differs from the entry with an
        // empty value.
        if (value)
            headers["Content-Length"] = *value;
        EXPECT_EQ(withHeaders(headers).contentLength(), expected);
    }
    const auto message = withHeaders({{"SOAPACTION", "\"a#b\""}});
    EXPECT_EQ(message["soapaction"], "\"a#b\"");
    EXPECT_EQ(message["absent"], "");
}

TEST(QVHTTPMessage, SerialisesWithConnectionCloseAndTheBodysOwnLength)
{
    // With no body and no length header, no Content-Length line is written.
    EXPECT_EQ(QVHTTPMessage(500, {}, std::nullopt, "", "").data(),
              "HTTP/1.1 500 Internal Server Error\r\nConnection: close\r\n\r\n");
    // A header with an empty value is dropped, and Connection is close whatever the caller set.
    EXPECT_EQ(QVHTTPMessage(200, {{"Empty", ""}, {"Connection", "keep-alive"}}, std::nullopt, "", "").data(),
              "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
    // The given length of 10 gives way to the body's real 3 bytes.
    QVHTTPMessage reply(200, {{"Content-Length", "10"}}, "abc", "", "");
    reply.contentType = "text/plain";
    EXPECT_EQ(reply.data(), "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 3\r\nContent-Type: text/plain\r\n\r\nabc");
    // Without a body the caller's length stands, so a head can announce content that is sent
    // separately.
    EXPECT_EQ(QVHTTPMessage(206, {{"Content-Length", "7"}}, std::nullopt, "", "").data(),
              "HTTP/1.1 206 Partial Content\r\nConnection: close\r\nContent-Length: 7\r\n\r\n");
    // A value that would end its line is never written.
    QVHTTPMessage forged(200, {}, std::nullopt, "", "");
    forged.contentType = "text/xml\r\nSet-Cookie: x";
    EXPECT_FALSE(forged.data());
}

TEST(QVHTTPMessage, RangeReadings)
{
    using R = QVHTTPMessage::ByteRangeDetails;
    // Read against a size of 1000. Ends are inclusive and limited to the last byte, so 900-5000
    // becomes 900 to 999, while a start of 1000 is already past the end. Suffix ranges and lists
    // give no range. The lower-case "bytes=" may follow other text, as in "x bytes=1-2".
    const std::pair<std::string, std::optional<R>> ranges[] = {
        {"bytes=0-499", R{0, 499}},   {"bytes=500-", R{500, 999}},  {"bytes=900-5000", R{900, 999}},
        {"bytes=+5-9", R{5, 9}},      {"x bytes=1-2", R{1, 2}},     {"bytes=600-500", std::nullopt},
        {"bytes=1000-", std::nullopt}, {"bytes=-100", std::nullopt}, {"bytes=0-9,20-29", std::nullopt},
        {"Bytes=0-1", std::nullopt},  {"bytes= 0-1", std::nullopt}, {"items=0-9", std::nullopt},
        {"bytes=0", std::nullopt},    {"bytes=a-b", std::nullopt},
    };
    for (const auto& [value, expected] : ranges) {
        SCOPED_TRACE(value);
        EXPECT_EQ(withHeaders({{"Range", value}}).httpRangeField(1000), expected);
        // Empty content has no first byte, so even a well-formed range yields nothing.
        EXPECT_EQ(withHeaders({{"Range", value}}).httpRangeField(0), std::nullopt);
    }
    EXPECT_EQ(withHeaders({}).httpRangeField(1000), std::nullopt);
    // Both ends count: 499 - 0 + 1.
    EXPECT_EQ((R{0, 499}.length()), 500);
}

TEST(QVHTTPMessage, BodyTextAndDebugText)
{
    const QVHTTPMessage binary(200, {}, std::string("\xff\xfe"), "GET", "/a");
    EXPECT_FALSE(binary.bodyString());
    // contentLength is 0 despite two body bytes because it comes from the header, and a body that
    // is not text prints as "-".
    EXPECT_EQ(binary.debugDescription(),
              "\nQVHTTPMessage:\nstatusCode: 200  contentLength: 0  contentType: nil\nheaders: [:]\n"
              "method: GET  url: /a\nbodyData: -)");
    EXPECT_EQ(QVHTTPMessage(200, {}, std::string("hi"), "", "").bodyString(), "hi");
    EXPECT_FALSE(QVHTTPMessage(200, {}, std::nullopt, "", "").bodyString());
}

} // namespace
} // namespace tarnivo
