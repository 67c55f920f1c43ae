/*
 * Records queries in a list that is saved whole, and keeps the instances on one store in step
 * through a notification. A change goes to the store by way of save(), which posts the
 * notification; each instance answers by loading its items again. Deleting and clearing therefore
 * leave items alone and rely on that reload. The preferences handler empties the stored history
 * once history is switched off.
 */
#include "sidebar/HistoryController.h"

#include <algorithm>

#include "core/Preferences.h"
#include "core/StringUtils.h"
#include "query/QueryContainer.h"

namespace tarnivo {

HistoryController::HistoryController(DefaultsStore& store) : items(load(store)), store(store)
{
    auto& center = NotificationCenter::defaultCenter();
    reloadObserver = center.addObserver(
        ChangedNotification, [this](const Notification&) { update(); }, NotificationCenter::Delivery::mainQueue);
    // Each instance empties its store's history while history is off. Removed with the instance, so
    // the short-lived instances of recordings and deletions leave no handlers behind.
    preferencesObserver = center.addObserver(Preferences::DidChangeNotification, [this](const Notification&) {
        // The constructor's parameter hides the member, hence this->store. Testing for an empty
        // list first keeps further preference changes from writing and announcing an already empty
        // history.
        if (!isEnabled(this->store) && !load(this->store).empty())
            clear();
    });
}

HistoryController::~HistoryController()
{
    auto& center = NotificationCenter::defaultCenter();
    // Both handlers capture this, so they must be gone before the instance is.
    center.removeObserver(reloadObserver);
    center.removeObserver(preferencesObserver);
}

HistoryController& HistoryController::shared()
{
    static HistoryController instance;
    return instance;
}

void HistoryController::update()
{
    items = load(store);
}

void HistoryController::clear()
{
    save(store, {});
}

void HistoryController::removeOld()
{
    // A negative cap could never be reached: it counts as 0.
    auto cap = std::size_t(std::max<std::int64_t>(0, Preferences::integer(Preferences::Keys::historyMaxCount, store)));
    // The oldest entries are at the front: with a cap of 3 and 5 items, the first 2 are erased.
    // Only items changes here; addQuery() does the saving.
    if (items.size() > cap)
        items.erase(items.begin(), items.end() - std::ptrdiff_t(cap));
}

void HistoryController::addQuery(std::string_view text)
{
    if (!QueryContainer(text).invalidCommandAreaWords().empty())
        return;
    std::string trimmed = trimmingCharactersIn(text, CharacterSet::whitespacesAndNewlines);
    if (trimmed.empty())
        return;
    removeOld();
    // Equal text is erased before the append, so running "a", "b", "a" leaves "b", "a", and the
    // repeated query carries a new id and date.
    std::erase_if(items, [&](const HistoryItem& item) { return item.queryString == trimmed; });
    items.push_back(HistoryItem::withQuery(std::move(trimmed)));
    save(store, items);
}

std::vector<HistoryItem> HistoryController::displayItems() const
{
    return {items.rbegin(), items.rend()};
}

std::vector<std::string> HistoryController::queries() const
{
    std::vector<std::string> result;
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        result.push_back(it->query());
    return result;
}

void HistoryController::deleteQuery(const std::string& query)
{
    // Works on a copy, so items keeps the entry until the notification brings the reload.
    auto kept = items;
    std::erase_if(kept, [&](const HistoryItem& item) { return item.queryString == query; });
    save(store, kept);
}

bool HistoryController::isEnabled(const DefaultsStore& store)
{
    return Preferences::boolValue(Preferences::Keys::historyEnabled, store);
}

void HistoryController::startup(DefaultsStore& store)
{
    // A missing version reads as 0 and empties the history. Any other version that differs from
    // the current one keeps its entries: a stored 1 just becomes 2.
    auto version = store.integer(versionKey);
    if (version == currentVersion)
        return;
    store.set(versionKey, currentVersion);
    if (version == 0)
        save(store, {});
}

void HistoryController::didChange(std::function<void()> call)
{
    // The observer's id is dropped, so whatever the call captures has to stay valid until the
    // program ends.
    NotificationCenter::defaultCenter().addObserver(
        ChangedNotification, [call = std::move(call)](const Notification&) { call(); },
        NotificationCenter::Delivery::mainQueue);
}

std::vector<HistoryItem> HistoryController::load(const DefaultsStore& store)
{
    std::vector<HistoryItem> loaded;
    auto stored = store.array(defaultsKey);
    if (!stored)
        return loaded;
    // Skipped entries are missing from the loaded list, so the next save of that list removes them
    // from the store too.
    for (const auto& element : *stored)
        if (auto item = HistoryItem::fromDictionary(element))
            loaded.push_back(std::move(*item));
    return loaded;
}

void HistoryController::save(DefaultsStore& store, const std::vector<HistoryItem>& items)
{
    DefaultsValue stored = DefaultsValue::array();
    for (const auto& item : items)
        stored.push_back(item.dictionary());
    store.set(defaultsKey, std::move(stored));
    // Posted after the store is set, because the observers read the new list from there.
    NotificationCenter::defaultCenter().post(ChangedNotification);
}

} // namespace tarnivo
