/*
 * Keeps the selected index in step with the item list as items are added, removed or picked, so
 * that it does not point past the end.
 */
#include "window/LocationMenu.h"

namespace tarnivo {

void LocationMenu::select(std::optional<std::size_t> index)
{
    selected = index && *index < items_.size() ? index : std::nullopt;
}

void LocationMenu::append(LocationMenuItem item)
{
    items_.push_back(std::move(item));
    if (!selected)
        selected = 0;
}

void LocationMenu::remove(std::size_t index)
{
    if (index >= items_.size())
        return;
    items_.erase(items_.begin() + std::ptrdiff_t(index));
    // With item 4 selected, removing item 2 makes the index 3, still the same item.
    if (items_.empty())
        selected.reset();
    else if (*selected == index)
        selected = 0;
    else if (*selected > index)
        --*selected;
}

std::vector<std::string> LocationMenu::titles() const
{
    std::vector<std::string> out;
    for (const LocationMenuItem& item : items_)
        out.push_back(item.kind == LocationMenuItem::Kind::separator ? std::string() : item.title);
    return out;
}

} // namespace tarnivo
