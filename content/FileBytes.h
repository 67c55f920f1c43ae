#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/Result.h"

namespace tarnivo {

// The whole file, read (never mapped, so a file truncated meanwhile can't fault the reader) without
// keeping in the page cache what was not there before. A "POSIX" error when it can't be opened or read, EFBIG when it holds
// more than `limit`.
Result<std::vector<std::uint8_t>> readFileBytes(const std::filesystem::path& file,
                                                       std::uint64_t limit = UINT64_MAX);

} // namespace tarnivo
