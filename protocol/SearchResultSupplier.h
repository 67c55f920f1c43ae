#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnivo {

// Which engine produced a result. The numbers are stored (query statistics) and sent to peers.
enum class SearchResultSupplier : std::uint8_t {
    none = 0,
    fileSystem = 1,
    spotlight = 2,
    spotlightContent = 3,
    recentItem = 4,
    FSCompactSearch = 5,
    KnownDirectoriesSearch = 6,
    sqlCache = 7,
    showAppsCmd = 8,
    sidebar = 9,
    CompactContentIndex = 10,
    MailSearchDataSource = 11,
    FSCILiveSearch = 12,
};

// The supplier with that number; none for a number outside 0 to 12.
std::optional<SearchResultSupplier> searchResultSupplier(std::int64_t number) noexcept;

// The case name, e.g. "showAppsCmd" (log lines, debug texts).
std::string_view supplierName(SearchResultSupplier supplier) noexcept;

} // namespace tarnivo
