/*
 * Holds the fixed table of toolbar items and keeps the user's arrangement, column sorting and
 * column visibility in the defaults store. An arrangement is saved as given and filtered when it
 * is read, so a stale or damaged entry costs only itself. The menu and column functions write a
 * setting first and then announce it, so that listeners read the new value.
 */
#include "window/ToolbarItems.h"

#include "core/GCDAdditions.h"
#include "core/Preferences.h"
#include "results/ColumnKeys.h"

#include <algorithm>
#include <array>

namespace tarnivo {

namespace {

// Spaces have no row here, so toolbarItem finds none for them. A new item also needs its
// identifier in allowedToolbarIdentifiers, or toolbarIdentifiers drops it from a saved toolbar.
// The views point at string literals, so copies of a row stay valid.
constexpr std::array<ToolbarItem, 10> items{{
    {"quicklook", "Preview", "eye", "Show items with Preview"},
    {"sharing", "Sharing", "square.and.arrow.up", ""},
    {"actions", "Actions", "ellipsis.circle", ""},
    {"scripts", "Scripts", "applescript.fill", ""},
    {"columns", "Columns", "list.bullet.rectangle", ""},
    {"hover", "Hover Previews", "photo.artframe", "Show or hide a preview when the mouse pointer is over a search result."},
    {"preferences", "Preferences", "gear", ""},
    {"help", "Help", "questionmark.circle", ""},
    {"textpreview", "Text Preview", "doc", ""},
    {"inspector", "Inspector", "sidebar.trailing", "Show or hide the inspector."},
}};

bool isSpace(std::string_view identifier)
{
    return identifier == flexibleSpaceIdentifier || identifier == spaceIdentifier;
}

} // namespace

std::optional<ToolbarItem> toolbarItem(std::string_view identifier)
{
    for (const ToolbarItem& item : items)
        if (item.identifier == identifier)
            return item;
    return std::nullopt;
}

std::span<const std::string_view> defaultToolbarIdentifiers()
{
    // Static, because the returned span only points at the array and would dangle after the return
    // otherwise.
    static constexpr std::array<std::string_view, 8> identifiers{
        flexibleSpaceIdentifier, "hover", "quicklook", "columns", "actions", "scripts", "sharing", "inspector"};
    return identifiers;
}

std::span<const std::string_view> allowedToolbarIdentifiers()
{
    static constexpr std::array<std::string_view, 12> identifiers{
        flexibleSpaceIdentifier, spaceIdentifier, "quicklook", "sharing",     "actions",     "scripts",
        "columns",               "hover",         "preferences", "help",      "textpreview", "inspector"};
    return identifiers;
}

std::vector<std::string> toolbarIdentifiers(const DefaultsStore& defaults)
{
    const auto allowed = allowedToolbarIdentifiers();
    std::vector<std::string> identifiers;
    std::size_t spaces = 0;
    const auto stored = defaults.array(std::string(queryWindowToolbarIdentifier));
    // A saved but empty list gives an empty toolbar; the default set is used only when there is no
    // saved list at all.
    if (stored)
        for (const auto& value : *stored) {
            if (!value.is_string())
                continue;
            const auto identifier = value.template get<std::string>();
            if (std::ranges::find(allowed, identifier) == allowed.end())
                continue;
            // Spaces are tested against a count shared by both kinds, other items against what was
            // kept so far. Of 12 saved spaces the first 10 stay, and an item after them is still
            // kept because the loop goes on.
            if (isSpace(identifier) ? spaces == maxToolbarSpaces
                                    : std::ranges::find(identifiers, identifier) != identifiers.end())
                continue;
            spaces += isSpace(identifier);
            identifiers.push_back(identifier);
        }
    if (!stored)
        for (std::string_view identifier : defaultToolbarIdentifiers())
            identifiers.emplace_back(identifier);
    return identifiers;
}

void saveToolbarIdentifiers(DefaultsStore& defaults, const std::vector<std::string>& identifiers)
{
    defaults.set(std::string(queryWindowToolbarIdentifier), DefaultsValue(identifiers));
}

ViewMenuMarks viewMenuMarks(const DefaultsStore& defaults)
{
    // The style's number serves as the menu tag, and "name" is marked while no sort column is
    // saved.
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
    // The setting's key is built from the identifier: "size" gives "sizeIsVisible".
    const std::string key = std::string(identifier) + "IsVisible";
    const bool visible = !defaults.boolValue(key);
    defaults.set(key, visible);
    changedPreference();
    return visible;
}

void changedPreference()
{
    // Posted after a short delay, so toggleColumnVisibility has returned its answer before
    // listeners react.
    GCDAdditions::perform(0.01, std::nullopt, [] { Preferences::PostDidChangeNotification(); });
}

} // namespace tarnivo
