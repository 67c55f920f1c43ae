#pragma once

#include <cstdint>
#include <string>

namespace tarnivo {

// A byte count as file sizes are written: decimal units (1 KB = 1000 bytes), whole kilobytes, one
// decimal for megabytes and two from gigabytes on, without trailing zeros: "999 bytes", "1 byte",
// "2 KB", "1.2 MB", "1.23 GB". Zero is "Zero KB". The status line, the size column and the export
// all write sizes with it.
std::string byteCountFileText(std::uint64_t bytes);

} // namespace tarnivo
