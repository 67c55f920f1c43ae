#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarnivo {

// One item found inside a result: an archive member, a table row, a mail message, a summary line.
struct FoundItem {
    enum class Category { file = 0, directory = 1, link = 2, summary = 3, row = 4, message = 5 };

    Category type = Category::file;
    std::string title;
    std::string entry;
    std::string location;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::optional<std::uint32_t> crc32;
};

} // namespace tarnivo
