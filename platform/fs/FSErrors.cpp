#include "platform/fs/FSErrors.h"

#include <cstdio>
#include <cstring>

namespace tarnivo {

std::string errnoName(int error)
{
    const char* name = ::strerrorname_np(error);
    return name ? name : std::to_string(error);
}

void logFSError(const std::string& message, int error)
{
    std::fprintf(stderr, "%s %s\n", message.c_str(), errnoName(error).c_str());
}

} // namespace tarnivo
