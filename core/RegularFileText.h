#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "core/Result.h"

namespace tarnivo {

// The whole content of a regular file of at most `limit` bytes. What the open descriptor shows is not
// a regular file (a device, FIFO, socket or folder) is refused before any byte is read, and the open
// itself never waits on a FIFO. A "POSIX" error: EINVAL for what is not a regular file, EFBIG past the
// limit, else the open or read error.
Result<std::string> readRegularFileText(const std::filesystem::path& file, std::size_t limit);

} // namespace tarnivo
