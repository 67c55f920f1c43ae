#pragma once

#include "query/SearchLocation.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// One item of the location menu, as data; the pop-up widget draws it.
struct LocationMenuItem {
    enum class Kind {
        location,   // picks the place it carries (or none, for a stored title shown until the first rebuild)
        plain,      // a stored title of an earlier menu: no action
        separator,
        editGroups, // "Edit Groups..."
        choose,     // "Choose..."
    };
    Kind kind = Kind::location;
    std::string title;
    std::string suffix;                       // shown after the title in grey
    std::optional<std::string> keyEquivalent; // with the command modifier
    std::optional<SearchLocation> location;
    std::string iconPath;   // a path whose file icon stands for the item
    std::string iconSymbol; // else a symbol image ("folder")
    int tag = 0;
    bool enabled = true;
};

// The items of a pop-up button and its selected index. Removing the selected item selects the first
// one, as a pop-up button shows its first item when its chosen one goes.
class LocationMenu {
  public:
    const std::vector<LocationMenuItem>& items() const { return items_; }
    std::size_t size() const { return items_.size(); }
    const LocationMenuItem& operator[](std::size_t index) const { return items_[index]; }
    LocationMenuItem& operator[](std::size_t index) { return items_[index]; }

    std::optional<std::size_t> selectedIndex() const { return selected; }
    const LocationMenuItem* selectedItem() const { return selected ? &items_[*selected] : nullptr; }
    // An index past the end selects nothing.
    void select(std::optional<std::size_t> index);

    void append(LocationMenuItem item);
    void appendSeparator() { append(LocationMenuItem{.kind = LocationMenuItem::Kind::separator}); }
    void remove(std::size_t index);

    // Every title in order; a separator's is empty.
    std::vector<std::string> titles() const;

  private:
    std::vector<LocationMenuItem> items_;
    std::optional<std::size_t> selected;
};

} // namespace tarnivo
