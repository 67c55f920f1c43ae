#pragma once

#include <optional>
#include <string>

#include "core/DefaultsStore.h"

namespace tarnivo {

// One entry of the query history.
struct HistoryItem {
    // Stored by raw value; any other stored number is invalid.
    enum class HistoryType : std::int64_t { query = 0, opened = 1 };

    std::string id;
    HistoryType type = HistoryType::query;
    std::string queryString;
    std::optional<std::string> url; // opened entries only
    double performedDate = 0;       // seconds since 1970

    // A new query entry made now, with a new id.
    static HistoryItem withQuery(std::string text);
    // The stored dictionary; none when "type" is an unknown number, or "queryString" or "performedDate"
    // is missing or of another type. A missing "id" gets a new one.
    static std::optional<HistoryItem> fromDictionary(const DefaultsValue& dictionary);

    // The text offered for completion: the file name of an opened entry, else the query text.
    std::string query() const;
    // The symbol name of the entry's icon.
    std::string image() const;
    DefaultsValue dictionary() const;
};

// The symbol of a query text: "plus.magnifyingglass" when text follows its first colon.
std::string querySymbolName(const std::string& queryString);

} // namespace tarnivo
