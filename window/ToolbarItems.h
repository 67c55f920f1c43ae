#pragma once

#include "core/DefaultsStore.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarnivo {

// One item of a query window's toolbar.
struct ToolbarItem {
    std::string_view identifier; // empty: the flexible space
    std::string_view label;
    std::string_view symbol;
    std::string_view toolTip;
    // Whether what it does exists yet; items whose actions come later are not shown.
    bool built = false;
};
// The toolbar of a new window, in order.
std::span<const ToolbarItem> defaultToolbarItems();
inline constexpr std::string_view queryWindowToolbarIdentifier = "QueryWindowToolbar";

// What the View menu marks: the item tagged with the view style, and the sort item of the sorting column.
struct ViewMenuMarks {
    std::int64_t styleTag = 2;
    std::string sortIdentifier;
    bool operator==(const ViewMenuMarks&) const = default;
};
ViewMenuMarks viewMenuMarks(const DefaultsStore& defaults);
// The column with that identifier sorts the results from now on; other identifiers change nothing.
void sortByColumn(DefaultsStore& defaults, std::string_view identifier);

// Flips the column's "IsVisible" setting and announces the change a moment later; answers whether the
// column shows now.
bool toggleColumnVisibility(DefaultsStore& defaults, std::string_view identifier);
// Announces a settings change on the next turn of the main loop.
void changedPreference();

} // namespace tarnivo
