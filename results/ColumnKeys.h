#pragma once

#include "results/Column.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tarnivo {

// The identifier of a column, as table columns and the stored sort column name it.
std::string_view rawValue(Column column);
// The column whose identifier is exactly `identifier`.
std::optional<Column> columnFromRawValue(std::string_view identifier);
// The default that shows or hides the column; none for image and name, which always show.
std::optional<std::string_view> visibilityPreferenceKey(Column column);

// The items of the columns' header menu, in menu order; identifier + "IsVisible" is the item's key.
struct ColumnMenuItem {
    std::string_view title;
    std::string_view identifier;
    Column column;
};
extern const std::array<ColumnMenuItem, 8> visibilityMenuItems;

} // namespace tarnivo
