#pragma once

#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/core/UtilsTestSupport.h"

namespace tarnivo::test {

// A regular file the stalling stand-in service (StallingScrivlet.cpp beside this) stalls on, and the
// FIFO through which it says it is inside the call.
class StallingFile {
  public:
    StallingFile(const std::filesystem::path& folder, const std::string& name, const std::string& bytes = "")
        : path(folder / name)
    {
        writeFile(path, bytes);
        const auto signalPath = path.string() + ".signal";
        ::mkfifo(signalPath.c_str(), 0600);
        signal = ::open(signalPath.c_str(), O_RDONLY | O_NONBLOCK);
    }
    ~StallingFile() { ::close(signal); }
    StallingFile(const StallingFile&) = delete;
    StallingFile& operator=(const StallingFile&) = delete;
    // Waits, a minute at most, until the service is inside the call.
    bool begun() const
    {
        pollfd p{signal, POLLIN, 0};
        return ::poll(&p, 1, 60'000) == 1;
    }
    const std::filesystem::path path;

  private:
    int signal = -1;
};

} // namespace tarnivo::test
