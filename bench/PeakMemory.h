#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <sys/types.h>

namespace tarnivo::bench {

// The peak resident set of a running process (VmHWM of its /proc status), in MiB; -1 when it can't be read.
inline double peakMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) {
            std::istringstream fields(line.substr(6));
            double kilobytes = 0;
            fields >> kilobytes;
            return kilobytes / 1024.0;
        }
    return -1;
}

} // namespace tarnivo::bench
