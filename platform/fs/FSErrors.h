#pragma once

#include <string>

namespace tarnivo {

// The symbolic name of an error number ("EACCES"); numbers without a name are written in digits.
std::string errnoName(int error);

} // namespace tarnivo
