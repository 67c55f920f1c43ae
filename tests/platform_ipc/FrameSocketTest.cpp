/*
 * Passes frames between the two ends of a local stream socket pair and checks the status and
 * content the receiver gives back. A frame is a twelve-byte header, holding call id, method and
 * payload length, followed by the payload. The first test goes through send; the second writes raw
 * bytes to the descriptor, so that the length in the header can differ from what follows.
 */
#include <thread>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/ipc/FrameSocket.h"

namespace tarnivo {
namespace {

struct Pair {
    Pair()
    {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            throw std::runtime_error("socketpair");
        a = std::make_unique<FrameSocket>(fds[0]);
        b = std::make_unique<FrameSocket>(fds[1]);
    }
    std::unique_ptr<FrameSocket> a, b;
};

// Each number is laid out lowest byte first, whatever the host's order: a length of 258 becomes
// the bytes 2, 1, 0, 0 at positions 8 to 11.
std::string header(std::uint32_t callId, std::uint32_t method, std::uint32_t length)
{
    std::string bytes(12, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>(callId >> (8 * i));
        bytes[4 + i] = static_cast<char>(method >> (8 * i));
        bytes[8 + i] = static_cast<char>(length >> (8 * i));
    }
    return bytes;
}

TEST(FrameSocket, FramesOfEverySizeArriveWhole)
{
    Pair pair;
    const std::size_t step = FrameSocket::receiveStep;
    // The sizes lie around the edges of a receive step: none, one byte, one below, exact, one
    // above, and several steps ending halfway through one.
    for (std::size_t size : {std::size_t(0), std::size_t(1), step - 1, step, step + 1, 3 * step + step / 2}) {
        std::string payload(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            payload[i] = static_cast<char>(i * 7 + size);
        // Sending needs its own thread: a payload larger than the socket's buffer blocks the
        // sender until the other end reads.
        std::thread sender([&] { EXPECT_EQ(pair.a->send({7, 2, payload}), FrameSocket::Status::ok); });
        FrameSocket::Frame frame;
        EXPECT_EQ(pair.b->receive(frame), FrameSocket::Status::ok);
        sender.join();
        EXPECT_EQ(frame.callId, 7u);
        EXPECT_EQ(frame.method, 2u);
        EXPECT_EQ(frame.payload, payload) << size;
    }
    pair.a->shutdown();
    FrameSocket::Frame end;
    EXPECT_EQ(pair.b->receive(end), FrameSocket::Status::endOfFile);
}

// A header that claims the largest payload, followed by a few bytes, commits no more than one step
// while the rest is awaited; a claim above the largest is refused, and a peer gone mid-payload fails.
TEST(FrameSocket, AClaimedLengthCommitsNothingBeforeItsBytesArrive)
{
    Pair pair;
    const std::string start = header(1, 2, FrameSocket::maxPayload) + "ten bytes.";
    ASSERT_EQ(::send(pair.a->descriptor(), start.data(), start.size(), 0), ssize_t(start.size()));
    FrameSocket::Frame frame;
    std::size_t committed = 0;
    // The callback is asked while the payload is incomplete. It notes the buffer's capacity and
    // returns true, which makes receive give up.
    const auto status = pair.b->receive(
        frame,
        [&] {
            committed = frame.payload.capacity();
            return true;
        },
        std::chrono::milliseconds(1));
    EXPECT_EQ(status, FrameSocket::Status::gaveUp);
    EXPECT_GT(committed, 0u);
    // The limit is two steps because a string's capacity may be larger than the size asked for.
    EXPECT_LE(committed, 2 * FrameSocket::receiveStep);

    Pair refused;
    // No payload follows, so the refusal has to come from the header alone.
    const std::string over = header(1, 2, FrameSocket::maxPayload + 1);
    ASSERT_EQ(::send(refused.a->descriptor(), over.data(), over.size(), 0), ssize_t(over.size()));
    EXPECT_EQ(refused.b->receive(frame), FrameSocket::Status::failed);

    Pair cut;
    const std::string partial = header(1, 2, 100) + "short";
    ASSERT_EQ(::send(cut.a->descriptor(), partial.data(), partial.size(), 0), ssize_t(partial.size()));
    cut.a->shutdown();
    EXPECT_EQ(cut.b->receive(frame), FrameSocket::Status::failed);
}

} // namespace
} // namespace tarnivo
