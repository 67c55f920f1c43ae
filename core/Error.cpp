/*
 * Turns an errno value into an Error by appending strerror's text to the caller's words.
 */
#include "core/Error.h"

#include <cstring>

namespace tarnivo {

Error Error::posix(int code, const std::string& what)
{
    return Error{"POSIX", code, what + ": " + std::strerror(code)};
}

} // namespace tarnivo
