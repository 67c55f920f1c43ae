#pragma once

#include <atomic>
#include <cstdint>

namespace tarnivo {

// How far one resource transfer has come, in bytes; read from any thread.
struct TNProgress {
    std::atomic<std::int64_t> totalUnitCount{0};
    std::atomic<std::int64_t> completedUnitCount{0};
};

} // namespace tarnivo
