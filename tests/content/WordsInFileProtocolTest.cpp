/*
 * Checks that service requests survive encoding and decoding, that malformed ones are refused, and
 * how the running service reacts to one it cannot decode. The first test works on strings alone;
 * the second starts the service program on one end of a socket pair, sends it a request and
 * watches for end of file and the exit status.
 */
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "content/WordsInFileProtocol.h"
#include "platform/ipc/ChildProcess.h"
#include "platform/ipc/FrameSocket.h"

namespace tarnivo {
namespace {

TEST(WordsInFileProtocol, RequestsReadBackAndEveryFieldIsChecked)
{
    WordsInFileProtocol::Request request;
    // \xFF is never valid in UTF-8: a path is bytes rather than text and has to come back
    // unchanged.
    request.url = "/tmp/a \xFF name";
    request.bookmark = std::vector<std::uint8_t>{0, 1, 255};
    request.importRawTextAllowed = true;
    request.maxLength = INT64_MIN;
    EXPECT_EQ(WordsInFileProtocol::decodeRequest(WordsInFileProtocol::encode(request)), request);
    // bookmark may be absent, but when present it must have the right type: the number 1 is
    // refused below.
    request.bookmark.reset();
    request.maxLength = INT64_MAX;
    EXPECT_EQ(WordsInFileProtocol::decodeRequest(WordsInFileProtocol::encode(request)), request);

    const std::string rest = R"("importRawTextAllowed": false, "useOCR": false)";
    const auto with = [&](const std::string& maxLength) {
        return R"({"url": "L3RtcA==", "maxLength": )" + maxLength + ", " + rest + "}";
    };
    EXPECT_EQ(WordsInFileProtocol::decodeRequest(with("-5"))->maxLength, -5);
    EXPECT_EQ(WordsInFileProtocol::decodeRequest(with("9223372036854775807"))->maxLength, INT64_MAX);
    // The value must be written as an integer that fits in 64 signed bits: 5.0 is refused although
    // it is whole, and 9223372036854775808 is INT64_MAX + 1. Broken or empty input gives nullopt
    // too.
    for (const std::string bad : {with("1e300"), with("-1e300"), with("1.5"), with("5.0"), with("9223372036854775808"),
                                  with("18446744073709551615"), with("\"12\""), with("true"), with("null"),
                                  with("[1]"), std::string(R"({"url": 5, "maxLength": 1, )") + rest + "}",
                                  std::string(R"({"url": "!!", "maxLength": 1, )") + rest + "}",
                                  std::string(R"({"url": "L3RtcA==", "bookmark": 1, "maxLength": 1, )") + rest + "}",
                                  std::string(R"({"url": "L3RtcA==", "maxLength": 1, "importRawTextAllowed": 1,
                                              "useOCR": false})"),
                                  std::string(R"({"url": "L3RtcA==", "importRawTextAllowed": false, "useOCR": false})"),
                                  std::string("[]"), std::string("5"), std::string("{"), std::string()})
        EXPECT_EQ(WordsInFileProtocol::decodeRequest(bad), std::nullopt) << bad;
}

// The real service, sent a request it can't decode, ends the connection without a reply and exits
// normally; the client reads that as the end of the service.
TEST(WordsInFileProtocol, TheServiceEndsTheConnectionOnABadRequest)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    const auto program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "scrivlet";
    // The child finds its end at descriptor 3. The parent then closes its own copy, because while
    // that stayed open the child's exit would not show as end of file on pair[0].
    auto child = ChildProcess::spawn(program, {"--socket", "3"}, {pair[1]});
    ::close(pair[1]);
    ASSERT_TRUE(child) << child.error().message;
    FrameSocket socket(pair[0]);
    const std::string bad = R"({"url": "L3RtcA==", "maxLength": 1e300, "importRawTextAllowed": false, "useOCR": false})";
    // The frame and its method are valid, so the refusal can come only from the body.
    ASSERT_EQ(socket.send({1, std::uint32_t(WordsInFileProtocol::Method::scrivlet), bad}), FrameSocket::Status::ok);
    FrameSocket::Frame reply;
    EXPECT_EQ(socket.receive(reply), FrameSocket::Status::endOfFile);
    auto process = std::move(child).value();
    const auto status = process.finish(std::chrono::minutes(1));
    ASSERT_TRUE(status);
    // Exit status 0 tells an orderly end from a crash, which would give the same end of file.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

} // namespace
} // namespace tarnivo
