#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tarnivo {

// One end of a SOCK_STREAM socketpair carrying frames: call id (u32), method (u32), payload
// length (u32), all little-endian, then the payload.
class FrameSocket {
  public:
    struct Frame {
        std::uint32_t callId = 0;
        std::uint32_t method = 0;
        std::string payload;
    };
    // Larger payloads are refused on both sides.
    static constexpr std::uint32_t maxPayload = 1u << 30;
    // A payload is taken in steps of this size, so memory follows what has arrived, not what a
    // header claims.
    static constexpr std::size_t receiveStep = 1u << 20;

    enum class Status { ok, endOfFile, gaveUp, failed };

    explicit FrameSocket(int descriptor); // takes ownership
    ~FrameSocket();
    FrameSocket(const FrameSocket&) = delete;
    FrameSocket& operator=(const FrameSocket&) = delete;

    int descriptor() const { return fd; }
    Status send(const Frame& frame);
    // Waits for a whole frame. `giveUp`, when given, is asked between waits of `slice`; answering
    // true ends the wait with gaveUp (what has been read of a frame is then lost).
    Status receive(Frame& frame, const std::function<bool()>& giveUp = {},
                   std::chrono::milliseconds slice = std::chrono::milliseconds(100));
    // Both directions end: the peer reads end of file.
    void shutdown();

  private:
    Status readExact(char* into, std::size_t count, bool atFrameStart, const std::function<bool()>& giveUp,
                     std::chrono::milliseconds slice);
    int fd;
};

} // namespace tarnivo
