#pragma once

#include <atomic>
#include <string_view>

#include "core/Logger.h"

namespace tarnivo {

// What LogFunc calls while logging is on: "<file> <function>:<line> <message>" to Logger::shared(),
// with the file name's ".cpp"/".h" dropped and the function name cut at its first "(".
void logFunc(std::string_view filePath, int line, std::string_view funcy, std::string_view message);

} // namespace tarnivo

// Logs `message` with the caller's file, function and line; while logging is off it returns after
// reading one flag and evaluates nothing.
#define LogFunc(message)                                                                                     \
    do {                                                                                                     \
        if (::tarnivo::Logger::shouldLog.load(std::memory_order_relaxed))                                    \
            ::tarnivo::logFunc(__FILE__, __LINE__, __func__, (message));                                     \
    } while (0)
