/*
 * Maps result columns to their identifiers and visibility keys and back, through one constant
 * table. Lookups by column index the table directly, while lookups by identifier scan it. The
 * header menu has a separate table with its own identifiers.
 */
#include "results/ColumnKeys.h"

namespace tarnivo {

namespace {

struct ColumnRow {
    Column column;
    std::string_view identifier;
    std::string_view visibilityKey; // empty: always shown
};

// Rows must stand in the order of the Column enumerators, because row() uses the enumerator's
// value as index: Column::size is 2 and so reads the third row. A new column needs its row at the
// same position and a larger array size.
constexpr std::array<ColumnRow, 11> columnRows{{
    {Column::image, "image", ""},
    {Column::name, "name", ""},
    {Column::size, "size", "sizeIsVisible"},
    {Column::modDate, "modDate", "dateModifiedIsVisible"},
    {Column::created, "created", "dateCreatedIsVisible"},
    {Column::lastAccessDate, "lastAccessDate", "lastAccessIsVisible"},
    {Column::kind, "kind", "kindIsVisible"},
    {Column::inside, "inside", "insideIsVisible"},
    {Column::tags, "tags", "tagsIsVisible"},
    {Column::path, "path", "pathIsVisible"},
    {Column::rank, "rank", "rankInVisible"},
}};

const ColumnRow& row(Column column)
{
    return columnRows[static_cast<std::size_t>(column)];
}

} // namespace

// These identifiers are not the columns' raw values: Column::modDate is "dateModified" here but
// "modDate" in rawValue, so columnFromRawValue does not recognise the former.
const std::array<ColumnMenuItem, 8> visibilityMenuItems{{
    {"Date Modified", "dateModified", Column::modDate},
    {"Date Created", "dateCreated", Column::created},
    {"Date Last Opened", "lastAccess", Column::lastAccessDate},
    {"Size", "size", Column::size},
    {"Kind", "kind", Column::kind},
    {"Inside", "inside", Column::inside},
    {"Tags", "tags", Column::tags},
    {"Path", "path", Column::path},
}};

std::string_view rawValue(Column column)
{
    return row(column).identifier;
}

std::optional<Column> columnFromRawValue(std::string_view identifier)
{
    // The comparison is exact and case-sensitive; an unknown or empty identifier gives no column.
    for (const auto& r : columnRows)
        if (r.identifier == identifier)
            return r.column;
    return std::nullopt;
}

std::optional<std::string_view> visibilityPreferenceKey(Column column)
{
    const auto key = row(column).visibilityKey;
    if (key.empty())
        return std::nullopt;
    return key;
}

} // namespace tarnivo
