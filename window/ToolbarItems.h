#pragma once

#include "core/DefaultsStore.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// One item of a query window's toolbar.
struct ToolbarItem {
    std::string_view identifier;
    std::string_view label;
    std::string_view symbol;
    std::string_view toolTip;
};
inline constexpr std::string_view queryWindowToolbarIdentifier = "QueryWindowToolbar";
// The two kinds of room between items; a toolbar may hold either more than once.
inline constexpr std::string_view flexibleSpaceIdentifier = "flexibleSpace";
inline constexpr std::string_view spaceIdentifier = "space";

// The item of that identifier; none for a space or an identifier no item has.
std::optional<ToolbarItem> toolbarItem(std::string_view identifier);
// The toolbar of a new window, in order.
std::span<const std::string_view> defaultToolbarIdentifiers();
// What the user may put in the toolbar, in the order the customisation offers it.
std::span<const std::string_view> allowedToolbarIdentifiers();
// A toolbar holds each item once and at most this many spaces of either kind.
inline constexpr std::size_t maxToolbarSpaces = 10;
// The user's toolbar, saved under the toolbar's identifier: identifiers that are not allowed, second
// copies of an item and the spaces past `maxToolbarSpaces` are left out; the default set when none is
// saved.
std::vector<std::string> toolbarIdentifiers(const DefaultsStore& defaults);
void saveToolbarIdentifiers(DefaultsStore& defaults, const std::vector<std::string>& identifiers);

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
