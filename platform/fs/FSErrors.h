#pragma once

#include <string>

namespace tarnivo {

// The symbolic name of an error number ("EACCES"); numbers without a name are written in digits.
std::string errnoName(int error);

// One log line: the message, a blank and the error's name.
void logFSError(const std::string& message, int error);

} // namespace tarnivo
