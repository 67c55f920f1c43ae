/*
 * Checks supplier numbers before they become enum cases, and names the cases, both from one table.
 */
#include "protocol/SearchResultSupplier.h"

#include <array>

namespace tarnivo {

namespace {
// Indexed by the enum's number, so a new case needs its name at the matching position; the table's
// size is also the limit searchResultSupplier checks against, 12 passing and 13 giving none.
constexpr std::array<std::string_view, 13> supplierNames = {
    "none",
    "fileSystem",
    "spotlight",
    "spotlightContent",
    "recentItem",
    "FSCompactSearch",
    "KnownDirectoriesSearch",
    "sqlCache",
    "showAppsCmd",
    "sidebar",
    "CompactContentIndex",
    "MailSearchDataSource",
    "FSCILiveSearch",
};
} // namespace

std::optional<SearchResultSupplier> searchResultSupplier(std::int64_t number) noexcept
{
    if (number < 0 || number >= static_cast<std::int64_t>(supplierNames.size()))
        return std::nullopt;
    return static_cast<SearchResultSupplier>(number);
}

std::string_view supplierName(SearchResultSupplier supplier) noexcept
{
    auto index = static_cast<std::size_t>(supplier);
    return index < supplierNames.size() ? supplierNames[index] : std::string_view("unknown");
}

} // namespace tarnivo
