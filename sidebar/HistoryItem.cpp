/*
 * Converts a history entry to and from its stored dictionary and derives the text and icon it is
 * shown with. Reading is lenient about the id, the type's form and the URL, but gives no entry
 * without a query text and a date. The dictionary written uses the same keys and value types that
 * reading expects.
 */
#include "sidebar/HistoryItem.h"

#include "core/Uuid.h"
#include "platform/fs/PathText.h"
#include "query/DateHelper.h"
#include "sidebar/URLText.h"

namespace tarnivo {

HistoryItem HistoryItem::withQuery(std::string text)
{
    return HistoryItem{Uuid::random().toString(), HistoryType::query, std::move(text), std::nullopt, dateNow()};
}

std::optional<HistoryItem> HistoryItem::fromDictionary(const DefaultsValue& dictionary)
{
    if (!dictionary.is_object())
        return std::nullopt;
    HistoryItem item;
    auto id = dictionary.find("id");
    // The new id is not written back here, so an entry stored without one gets a different id at
    // each load until the list is saved.
    item.id = id != dictionary.end() && id->is_string() ? id->get<std::string>() : Uuid::random().toString();
    if (auto type = dictionary.find("type"); type != dictionary.end() && type->is_number_integer()) {
        auto raw = type->get<std::int64_t>();
        // Checked before the cast, so the enum holds only its named values. A stored 2 rejects the
        // entry, while a missing type or the text "1" leaves it a query.
        if (raw != 0 && raw != 1)
            return std::nullopt;
        item.type = HistoryType(raw);
    }
    // A URL that is not valid is left out; it does not reject the entry.
    if (auto url = dictionary.find("url"); url != dictionary.end() && url->is_string() && isValidURL(url->get<std::string>()))
        item.url = url->get<std::string>();
    auto query = dictionary.find("queryString");
    auto date = dictionary.find("performedDate");
    if (query == dictionary.end() || !query->is_string() || date == dictionary.end() || !date->is_number())
        return std::nullopt;
    item.queryString = query->get<std::string>();
    item.performedDate = date->get<double>();
    return item;
}

std::string HistoryItem::query() const
{
    if (type == HistoryType::opened)
        return url ? lastPathComponent(urlPath(*url)) : std::string();
    return queryString;
}

std::string querySymbolName(const std::string& queryString)
{
    auto colon = queryString.find(':');
    // Something must follow the colon: "name:" has its colon at 4 and size 5, so 5 < 5 fails and
    // the plain symbol is used; "name:x" gets the plus.
    return colon != std::string::npos && colon + 1 < queryString.size() ? "plus.magnifyingglass" : "magnifyingglass";
}

std::string HistoryItem::image() const
{
    return type == HistoryType::opened ? "doc" : querySymbolName(queryString);
}

DefaultsValue HistoryItem::dictionary() const
{
    // Each inner pair starts with a string, so the JSON library builds an object, not an array.
    return {{"id", id},
            {"type", std::int64_t(type)},
            {"queryString", queryString},
            {"url", url.value_or("")},
            {"performedDate", performedDate}};
}

} // namespace tarnivo
