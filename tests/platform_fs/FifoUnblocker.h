#pragma once

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>

namespace tarnivo::test {

// For a test of a reader that must refuse a FIFO: while it lives, it opens the FIFO's write end again and
// again, which succeeds only once a reader has it open. A reader that wrongly opened the FIFO, blocked in
// its open or its reads, is so let go (it reads an empty stream), and the test fails instead of hanging.
class FifoUnblocker {
  public:
    explicit FifoUnblocker(std::string fifo)
        : path(std::move(fifo)), writer([this] {
              while (!stopping) {
                  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) {
                      readerCameIn = true;
                      ::close(fd);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    ~FifoUnblocker() { stop(); }
    FifoUnblocker(const FifoUnblocker&) = delete;
    FifoUnblocker& operator=(const FifoUnblocker&) = delete;

    // Stops, and whether any reader had the FIFO open meanwhile.
    bool readerOpenedIt()
    {
        stop();
        return readerCameIn;
    }

  private:
    void stop()
    {
        stopping = true;
        if (writer.joinable())
            writer.join();
    }

    const std::string path;
    std::atomic<bool> stopping = false, readerCameIn = false;
    std::thread writer;
};

} // namespace tarnivo::test
