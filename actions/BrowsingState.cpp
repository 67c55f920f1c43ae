/*
 * Stores and restores the state of folder windows and the list of open windows as single fields in
 * an SQLite file. Each public save or restore opens its own store through `metadata()` and closes
 * it on return, so no connection is kept between calls. Folder fields share a family that is
 * purged by age, while the open windows sit in the default family under one fixed record. A store
 * that can't be opened makes saving do nothing and restoring answer nothing or an empty list.
 */
#include "actions/BrowsingState.h"

#include <sqlite3.h>

#include "core/AppFolders.h"
#include "platform/fs/FSUtilities.h"
#include "platform/fs/PathText.h"

namespace tarnivo {

namespace {

// These names are the keys in the file: values stored under a name that is later changed are no
// longer found.
constexpr const char* windowPositionField = "windowPosition";
constexpr const char* firstVisibleRowField = "firstVisibleRowName";
constexpr const char* lastSelectedRowField = "lastSelectedRowName";
constexpr const char* expandedItemsField = "expandedItems";
constexpr const char* columnWidthPrefix = "columnWidth.";
constexpr const char* openWindowsRecord = "FileBrowserWC";
constexpr const char* openWindowsField = "openWindowPaths";

// The list is kept as JSON text in one field. A missing field gives none, which the callers turn
// into an empty list.
std::optional<std::vector<std::string>> readPaths(SQLite& db, const std::string& field, const std::string& key,
                                                  const DBFamily& family)
{
    const auto text = db.read<std::string>(field, key, family);
    return text ? SQLite::fromJSON<std::vector<std::string>>(*text) : std::nullopt;
}

// Write errors are ignored field by field.
void writeQuietly(SQLite& db, const DBValue& value, const std::string& field, const std::string& key,
                  const DBFamily& family)
{
    try {
        db.write(value, field, key, family);
    } catch (const SQLiteError&) {
    }
}

} // namespace

BrowsingState::BrowsingState(std::optional<std::filesystem::path> cachesFolder, std::shared_ptr<const Clock> clock)
    : folder(std::move(cachesFolder)), clock(std::move(clock))
{
}

std::unique_ptr<SQLite> BrowsingState::metadata()
{
    std::filesystem::path caches;
    if (folder) {
        caches = *folder;
    } else {
        auto found = AppFolders::appCachesDirectory();
        if (!found)
            return nullptr;
        caches = *found;
    }
    // The error code keeps `remove` from throwing; the older file is usually absent, and failing
    // to delete it must not stop the opening.
    std::error_code ignored;
    std::filesystem::remove(caches / olderFileName, ignored);
    auto db = std::make_unique<SQLite>();
    // Set before the store is used, so that the purge below goes by the same clock as later
    // writes.
    db->clock = clock;
    try {
        db->open(caches / fileName, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        db->setupForHierarchicalDBValue();
    } catch (const SQLiteError&) {
        return nullptr;
    }
    // The flag belongs to this object, not to the connection, so later openings skip the purge. A
    // failed opening returns earlier and leaves the purge to the next successful one.
    if (!purgeOldDone) {
        db->purge(purgeDays, folderFamily());
        purgeOldDone = true;
    }
    return db;
}

std::string BrowsingState::folderStateKey(const std::string& targetPath)
{
    // Slashes are cut before both parts are built, so /Music/ and /Music share one key: with a
    // disk key of D, both give D:/Music.
    const std::string path(withoutTrailingSlashes(targetPath));
    return FSUtilities::keyForDisk(path) + ":" + path;
}

std::optional<BrowsingState::FolderState> BrowsingState::restoreFolderState(const std::string& key,
                                                                            const std::vector<std::string>& columns)
{
    auto db = metadata();
    if (!db)
        return std::nullopt;
    const DBFamily family = folderFamily();
    FolderState state;
    state.windowPosition = db->read<DBRect>(windowPositionField, key, family);
    state.expandedItems = readPaths(*db, expandedItemsField, key, family).value_or(std::vector<std::string>{});
    state.firstVisibleRowName = db->read<std::string>(firstVisibleRowField, key, family);
    state.lastSelectedRowName = db->read<std::string>(lastSelectedRowField, key, family);
    // A column without a stored width gets no entry in the map, so the caller can tell it from a
    // stored zero.
    for (const auto& column : columns)
        if (auto width = db->read<double>(columnWidthPrefix + column, key, family))
            state.columnWidths[column] = *width;
    return state;
}

void BrowsingState::saveFolderState(const std::string& key, const FolderState& state)
{
    auto db = metadata();
    if (!db)
        return;
    const DBFamily family = folderFamily();
    try {
        // Groups the small fields in one transaction. `writeQuietly` keeps the failure of a single
        // field inside, so the catch below is for the transaction itself.
        db->transaction([&] {
            if (state.windowPosition)
                writeQuietly(*db, DBValue{*state.windowPosition}, windowPositionField, key, family);
            if (state.firstVisibleRowName)
                writeQuietly(*db, DBValue{*state.firstVisibleRowName}, firstVisibleRowField, key, family);
            if (state.lastSelectedRowName)
                writeQuietly(*db, DBValue{*state.lastSelectedRowName}, lastSelectedRowField, key, family);
            for (const auto& [column, width] : state.columnWidths)
                writeQuietly(*db, DBValue{width}, columnWidthPrefix + column, key, family);
        });
        if (db->dbSqlite())
            sqlite3_db_cacheflush(db->dbSqlite());
    } catch (const SQLiteError&) {
        // No transaction: none of its fields is written.
    }
    // Stands outside the transaction and is therefore tried even when that failed. An empty list
    // is written too, otherwise folders collapsed since the last save would come back expanded.
    if (const auto json = SQLite::toJSON(state.expandedItems))
        writeQuietly(*db, DBValue{DBValue::JSON{*json}}, expandedItemsField, key, family);
}

void BrowsingState::saveOpenWindowPaths(const std::vector<std::string>& paths)
{
    // Converted before the store is opened: a list that can't be encoded leaves the earlier one in
    // place.
    const auto json = SQLite::toJSON(paths);
    if (!json)
        return;
    if (auto db = metadata())
        writeQuietly(*db, DBValue{DBValue::JSON{*json}}, openWindowsField, openWindowsRecord,
                     DBValue::defaultFamily());
}

std::vector<std::string> BrowsingState::openWindowPaths()
{
    auto db = metadata();
    if (!db)
        return {};
    return readPaths(*db, openWindowsField, openWindowsRecord, DBValue::defaultFamily())
        .value_or(std::vector<std::string>{});
}

} // namespace tarnivo
