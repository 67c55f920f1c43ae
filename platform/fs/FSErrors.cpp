/*
 * Turns errno numbers into their symbolic names through glibc, or into digits.
 */
#include "platform/fs/FSErrors.h"

#include <cstring>

namespace tarnivo {

std::string errnoName(int error)
{
    const char* name = ::strerrorname_np(error);
    return name ? name : std::to_string(error);
}

} // namespace tarnivo
