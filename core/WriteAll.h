#pragma once

#include <string_view>

namespace tarnivo {

// Writes every byte of `bytes` to `fd`, going on after a partial or interrupted write. 0 when all of
// them were written, else the error number (EIO when the file takes no byte without saying why).
int writeAll(int fd, std::string_view bytes);

} // namespace tarnivo
