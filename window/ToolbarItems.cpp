#include "window/ToolbarItems.h"

#include "core/GCDAdditions.h"
#include "core/Preferences.h"
#include "results/ColumnKeys.h"

#include <array>

namespace tarnivo {

std::span<const ToolbarItem> defaultToolbarItems()
{
    static constexpr std::array<ToolbarItem, 8> items{{
        {"", "", "", "", false},
        {"hover", "Hover Previews", "photo.artframe",
         "Show or hide a preview when the mouse pointer is over a search result.", true},
        {"quicklook", "Preview", "eye", "Show items with Preview", false},
        {"columns", "Columns", "list.bullet.rectangle", "", true},
        {"actions", "Actions", "ellipsis.circle", "", false},
        {"scripts", "Scripts", "applescript.fill", "", false},
        {"sharing", "Sharing", "square.and.arrow.up", "", false},
        {"inspector", "Inspector", "sidebar.trailing", "Show or hide the inspector.", true},
    }};
    return items;
}

ViewMenuMarks viewMenuMarks(const DefaultsStore& defaults)
{
    return {static_cast<std::int64_t>(Preferences::resultsViewStyle(defaults)),
            defaults.string("highlightedTableColumn").value_or("name")};
}

void sortByColumn(DefaultsStore& defaults, std::string_view identifier)
{
    const auto column = columnFromRawValue(identifier);
    if (!column)
        return;
    defaults.set("highlightedTableColumn", std::string(rawValue(*column)));
    Preferences::PostDidChangeNotification();
}

bool toggleColumnVisibility(DefaultsStore& defaults, std::string_view identifier)
{
    const std::string key = std::string(identifier) + "IsVisible";
    const bool visible = !defaults.boolValue(key);
    defaults.set(key, visible);
    changedPreference();
    return visible;
}

void changedPreference()
{
    GCDAdditions::perform(0.01, std::nullopt, [] { Preferences::PostDidChangeNotification(); });
}

} // namespace tarnivo
