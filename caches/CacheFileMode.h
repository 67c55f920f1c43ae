#pragma once

#include <sys/types.h>

namespace tarnivo {

// The mode of cache and state files this program creates: the user's alone, never executable.
// Shared copies pass their folder's mode instead.
inline constexpr mode_t defaultCacheFileMode = 0600;

// A file mode without execute bits or special bits.
constexpr mode_t cacheFileMode(mode_t mode)
{
    return mode & 0666;
}

} // namespace tarnivo
