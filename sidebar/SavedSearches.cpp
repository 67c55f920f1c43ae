#include "sidebar/SavedSearches.h"

#include <algorithm>

#include "core/StringUtils.h"
#include "core/Uuid.h"
#include "sidebar/HistoryItem.h"

namespace tarnivo {

SavedSearchItem SavedSearchItem::makeNew()
{
    SavedSearchItem item;
    item.id = Uuid::random().toString();
    return item;
}

std::optional<SavedSearchItem> SavedSearchItem::fromDictionary(const DefaultsValue& dictionary)
{
    if (!dictionary.is_object())
        return std::nullopt;
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = dictionary.find(key);
        return it != dictionary.end() && it->is_string() ? std::optional(it->get<std::string>()) : std::nullopt;
    };
    auto name = text("userName"), query = text("queryString"), location = text("location");
    auto hidden = dictionary.find("searchHidden");
    if (!name || !query || !location || hidden == dictionary.end() || !hidden->is_boolean())
        return std::nullopt;
    return SavedSearchItem{text("id").value_or(Uuid::random().toString()), *name, *query, hidden->get<bool>(),
                           *location, false};
}

DefaultsValue SavedSearchItem::dictionary() const
{
    return {{"id", id},
            {"userName", displayName},
            {"queryString", queryString},
            {"searchHidden", searchHiddenLocations},
            {"location", location}};
}

std::string SavedSearchItem::image() const
{
    return querySymbolName(queryString);
}

SavedSearches::SavedSearches(DefaultsStore& store) : contents(load(store)), store(store)
{
    reloadObserver = NotificationCenter::defaultCenter().addObserver(
        DidChange, [this](const Notification&) { contents = load(this->store); },
        NotificationCenter::Delivery::mainQueue);
}

SavedSearches::~SavedSearches()
{
    NotificationCenter::defaultCenter().removeObserver(reloadObserver);
}

std::vector<SavedSearchItem> SavedSearches::items() const
{
    std::vector<SavedSearchItem> result;
    for (const auto& [id, item] : contents)
        result.push_back(item);
    return result;
}

std::vector<SavedSearchItem> SavedSearches::menuItems() const
{
    auto sorted = items();
    std::vector<std::pair<std::string, std::size_t>> keys;
    for (std::size_t i = 0; i < sorted.size(); ++i)
        keys.emplace_back(collationKey(sorted[i].displayName), i);
    std::ranges::stable_sort(keys, {}, &std::pair<std::string, std::size_t>::first);
    std::vector<SavedSearchItem> result;
    for (const auto& [key, index] : keys)
        result.push_back(sorted[index]);
    return result;
}

void SavedSearches::add(const SavedSearchItem& item)
{
    contents[item.id] = item;
}

void SavedSearches::deleteItem(const SavedSearchItem& item)
{
    contents.erase(item.id);
}

void SavedSearches::save()
{
    save(store, contents);
}

std::string SavedSearches::makeUniqueName(const std::string& name) const
{
    auto taken = [&](const std::string& candidate) {
        return std::ranges::any_of(contents, [&](const auto& entry) { return entry.second.displayName == candidate; });
    };
    if (!taken(name))
        return name;
    for (int counter = 1;; ++counter)
        if (auto candidate = name + "-" + std::to_string(counter); !taken(candidate))
            return candidate;
}

std::map<std::string, SavedSearchItem> SavedSearches::load(const DefaultsStore& store)
{
    std::map<std::string, SavedSearchItem> loaded;
    auto stored = store.array(defaultsKey);
    if (!stored)
        return loaded;
    for (const auto& element : *stored)
        if (auto item = SavedSearchItem::fromDictionary(element)) {
            // A second entry with a taken id is kept under a new one rather than lost at the next save.
            if (loaded.contains(item->id))
                item->id = Uuid::random().toString();
            loaded.emplace(item->id, std::move(*item));
        }
    return loaded;
}

void SavedSearches::save(DefaultsStore& store, const std::map<std::string, SavedSearchItem>& items)
{
    DefaultsValue stored = DefaultsValue::array();
    for (const auto& [id, item] : items)
        stored.push_back(item.dictionary());
    store.set(defaultsKey, std::move(stored));
    NotificationCenter::defaultCenter().post(DidChange);
}

void SavedSearches::didChange(std::function<void()> call)
{
    NotificationCenter::defaultCenter().addObserver(
        DidChange, [call = std::move(call)](const Notification&) { call(); }, NotificationCenter::Delivery::mainQueue);
}

} // namespace tarnivo
