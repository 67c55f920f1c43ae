#pragma once

#include <functional>

namespace tarnivo {

// The progress and cancel test of a long archive or database read.
struct ContentProgress {
    std::function<void(float percentage)> report;
    std::function<bool()> isCancelled;
    static ContentProgress none() { return {[](float) {}, [] { return false; }}; }
};

} // namespace tarnivo
