/*
 * Sends and receives length-prefixed frames over a stream socket, which keeps no message
 * boundaries of its own. Sending loops until header and payload are out; receiving reads exactly
 * 12 header bytes, checks the length, then reads exactly that much payload. After a result other
 * than ok the stream may stand inside a frame, so the next 12 bytes need not be a header.
 */
#include "platform/ipc/FrameSocket.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnivo {

namespace {

void putU32(char* at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<char>(v >> (8 * i));
}

std::uint32_t getU32(const char* at)
{
    std::uint32_t v = 0;
    // Goes through unsigned char, since a negative char would sign-extend and set the higher
    // bytes. The bytes 02 01 00 00 give 258.
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(static_cast<unsigned char>(at[i])) << (8 * i);
    return v;
}

} // namespace

FrameSocket::FrameSocket(int descriptor) : fd(descriptor) {}

FrameSocket::~FrameSocket()
{
    if (fd >= 0)
        ::close(fd);
}

void FrameSocket::shutdown()
{
    ::shutdown(fd, SHUT_RDWR);
}

FrameSocket::Status FrameSocket::send(const Frame& frame)
{
    if (frame.payload.size() > maxPayload)
        return Status::failed;
    char header[12];
    putU32(header, frame.callId);
    putU32(header + 4, frame.method);
    putU32(header + 8, static_cast<std::uint32_t>(frame.payload.size()));
    std::string bytes(header, sizeof header);
    bytes += frame.payload;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // The socket may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
        // peer into EPIPE instead of SIGPIPE, which by default ends the process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno == EPIPE || errno == ECONNRESET ? Status::endOfFile : Status::failed;
        sent += std::size_t(n);
    }
    return Status::ok;
}

FrameSocket::Status FrameSocket::readExact(char* into, std::size_t count, bool atFrameStart,
                                           const std::function<bool()>& giveUp, std::chrono::milliseconds slice)
{
    std::size_t got = 0;
    while (got < count) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, giveUp ? static_cast<int>(slice.count()) : -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return Status::failed;
        if (ready == 0) {
            // Asked only after a slice without data, so a peer that keeps sending isn't
            // interrupted.
            if (giveUp && giveUp())
                return Status::gaveUp;
            continue;
        }
        const ssize_t n = ::recv(fd, into + got, count - got, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0)
            return errno == ECONNRESET ? Status::endOfFile : Status::failed;
        // An end between frames is a normal close; one inside a header or payload has cut a frame
        // short and counts as failed.
        if (n == 0)
            return atFrameStart && got == 0 ? Status::endOfFile : Status::failed;
        got += std::size_t(n);
    }
    return Status::ok;
}

FrameSocket::Status FrameSocket::receive(Frame& frame, const std::function<bool()>& giveUp,
                                         std::chrono::milliseconds slice)
{
    char header[12];
    if (auto status = readExact(header, sizeof header, true, giveUp, slice); status != Status::ok)
        return status;
    frame.callId = getU32(header);
    frame.method = getU32(header + 4);
    const std::uint32_t length = getU32(header + 8);
    if (length > maxPayload)
        return Status::failed;
    // The payload grows as its bytes arrive: a header alone commits no more than one step.
    frame.payload.clear();
    while (frame.payload.size() < length) {
        const std::size_t done = frame.payload.size();
        // A length of 2.5 MiB is read in steps of 1, 1 and 0.5 MiB; a length of 0 skips the loop
        // and leaves an empty payload.
        const std::size_t step = std::min<std::size_t>(length - done, receiveStep);
        frame.payload.resize(done + step);
        if (auto status = readExact(frame.payload.data() + done, step, false, giveUp, slice); status != Status::ok)
            return status;
    }
    return Status::ok;
}

} // namespace tarnivo
