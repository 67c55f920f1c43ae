#include "caches/index/SavedCacheList.h"

#include "caches/ContentIndexDB.h"
#include "caches/index/ContentIndex.h"
#include "caches/index/ContentIndexManager.h"
#include "caches/index/ContentIndexServices.h"
#include "caches/index/FileURL.h"
#include "core/AppFolders.h"
#include "core/AtomicFile.h"
#include "core/Base64.h"
#include "core/DefaultsStore.h"
#include "core/LogFunc.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace tarnivo {

namespace {

[[noreturn]] void badList(const std::string& why)
{
    throw ContentIndexError("The saved cache list cannot be read: " + why);
}

nlohmann::json parsedArray(std::string_view text)
{
    auto list = nlohmann::json::parse(text, nullptr, false);
    if (list.is_discarded() || !list.is_array())
        badList("no JSON array");
    return list;
}

const nlohmann::json& required(const nlohmann::json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        badList(std::string("no \"") + key + "\"");
    return *it;
}

const nlohmann::json* optional(const nlohmann::json& object, const char* key)
{
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::string text(const nlohmann::json& value, const char* key)
{
    if (!value.is_string())
        badList(std::string("\"") + key + "\" is no text");
    return value.get<std::string>();
}

std::int64_t integer(const nlohmann::json& value, const char* key)
{
    if (!value.is_number_integer())
        badList(std::string("\"") + key + "\" is no integer");
    return value.get<std::int64_t>();
}

std::optional<std::vector<std::uint8_t>> bytes(const nlohmann::json& object, const char* key)
{
    const auto* value = optional(object, key);
    if (!value)
        return std::nullopt;
    auto decoded = base64Decode(text(*value, key));
    if (!decoded)
        badList(std::string("\"") + key + "\" is no Base64");
    return std::vector<std::uint8_t>(decoded->begin(), decoded->end());
}

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

} // namespace

SavedIndexInfo SavedIndexInfo::of(const ContentIndex& index)
{
    SavedIndexInfo info{
        .displayName = index.displayName,
        .localDBFilePath = index.localDBFile.string(),
        .updatesEvery = static_cast<std::int64_t>(index.updatesEvery),
        .indexMode = static_cast<std::int64_t>(index.documentInfo.lastIndexMode),
        .targetBookmark = index.targetBookmark,
        .remoteDBBookmark = index.remoteDBBookmark,
        .uuidString = upper(index.id.toString()),
    };
    if (index.targetURL)
        info.targetURL = folderURLText(*index.targetURL);
    return info;
}

std::string SavedIndexInfo::encode(const std::vector<SavedIndexInfo>& list)
{
    auto array = nlohmann::json::array();
    for (const auto& info : list) {
        nlohmann::json object = {{"displayName", info.displayName},
                                 {"localDBFilePath", info.localDBFilePath},
                                 {"updatesEvery", info.updatesEvery},
                                 {"indexMode", info.indexMode}};
        auto base64 = [](const std::vector<std::uint8_t>& data) {
            return base64Encode(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        };
        if (info.targetURL)
            object["targetURL"] = *info.targetURL;
        if (info.targetBookmark)
            object["targetBookmark"] = base64(*info.targetBookmark);
        if (info.remoteDBBookmark)
            object["remoteDBBookmark"] = base64(*info.remoteDBBookmark);
        if (info.uuidString)
            object["uuidString"] = *info.uuidString;
        array.push_back(std::move(object));
    }
    // Invalid UTF-8 in a name is replaced instead of failing the whole list.
    return array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::vector<SavedIndexInfo> SavedIndexInfo::decode(std::string_view listText)
{
    std::vector<SavedIndexInfo> list;
    for (const auto& object : parsedArray(listText)) {
        if (!object.is_object())
            badList("a record is no object");
        SavedIndexInfo info;
        info.displayName = text(required(object, "displayName"), "displayName");
        info.localDBFilePath = text(required(object, "localDBFilePath"), "localDBFilePath");
        info.updatesEvery = integer(required(object, "updatesEvery"), "updatesEvery");
        info.indexMode = integer(required(object, "indexMode"), "indexMode");
        if (info.indexMode < 0 || info.indexMode > 2)
            badList("\"indexMode\" is no mode");
        if (const auto* url = optional(object, "targetURL"))
            info.targetURL = text(*url, "targetURL");
        info.targetBookmark = bytes(object, "targetBookmark");
        info.remoteDBBookmark = bytes(object, "remoteDBBookmark");
        if (const auto* uuid = optional(object, "uuidString"))
            info.uuidString = text(*uuid, "uuidString");
        list.push_back(std::move(info));
    }
    return list;
}

std::vector<FSCompactIndexCodable> FSCompactIndexCodable::decode(std::string_view listText)
{
    std::vector<FSCompactIndexCodable> list;
    for (const auto& object : parsedArray(listText)) {
        if (!object.is_object())
            badList("a record is no object");
        for (const char* key : {"id", "diskKey"})
            text(required(object, key), key);
        text(required(object, "diskURL"), "diskURL");
        if (!required(object, "contentIndex").is_boolean())
            badList("\"contentIndex\" is no Boolean");
        integer(required(object, "itemCount"), "itemCount");
        if (const auto* bookmark = optional(object, "cacheFileSecurityBookmark"))
            text(*bookmark, "cacheFileSecurityBookmark");
        list.push_back({.cacheFileName = text(required(object, "cacheFileName"), "cacheFileName"),
                        .rootDirectory = text(required(object, "rootDirectory"), "rootDirectory"),
                        .updatesEvery = integer(required(object, "updatesEvery"), "updatesEvery")});
    }
    return list;
}

namespace SavedCacheFiles {

std::filesystem::path openBreadcrumbURL(const std::filesystem::path& localDBFile)
{
    return localDBFile.string() + ".opening";
}

bool openCrashBreadcrumbExists(const std::filesystem::path& localDBFile)
{
    std::error_code error;
    return std::filesystem::exists(openBreadcrumbURL(localDBFile), error);
}

void setOpenCrashBreadcrumb(const std::filesystem::path& localDBFile)
{
    AtomicFile::write(openBreadcrumbURL(localDBFile), "");
}

void clearOpenCrashBreadcrumb(const std::filesystem::path& localDBFile)
{
    std::error_code ignored;
    std::filesystem::remove(openBreadcrumbURL(localDBFile), ignored);
}

bool quarantineCorruptCache(const std::filesystem::path& localDBFile)
{
    std::error_code error;
    if (!std::filesystem::exists(localDBFile, error))
        return true;
    const std::filesystem::path quarantined = localDBFile.string() + ".corrupt";
    std::filesystem::remove(quarantined, error);
    std::filesystem::rename(localDBFile, quarantined, error);
    if (!error) {
        LogFunc("Quarantined corrupt cache " + localDBFile.filename().string() + " -> " +
                quarantined.filename().string());
        return true;
    }
    LogFunc("Failed to quarantine corrupt cache " + localDBFile.string() + ": " + error.message());
    std::error_code ignored;
    return !std::filesystem::exists(localDBFile, ignored);
}

} // namespace SavedCacheFiles

void ContentIndexManager::save()
{
    std::vector<SavedIndexInfo> list;
    for (const auto& index : indexes())
        list.push_back(SavedIndexInfo::of(*index));
    list.insert(list.end(), failedRecords.begin(), failedRecords.end());
    defaults.set("SavedIndexInfoV2", SavedIndexInfo::encode(list));
    PostDidChangeNotification();
}

void ContentIndexManager::load()
{
    migrateLegacySavedIndexInfo();
    const auto text = defaults.string("SavedIndexInfoV2");
    if (!text)
        return;
    try {
        bool resave = false;
        IndexList opened;
        for (const auto& record : SavedIndexInfo::decode(*text)) {
            // A record that cannot be opened stays in the list as it was; the others still open.
            try {
                if (auto index = openSaved(record, resave))
                    opened.push_back(std::move(index));
            } catch (const std::exception& failure) {
                services->showErrorAlert(ContentIndexError::errorOf(failure));
                failedRecords.push_back(record);
            }
        }
        indexes_.access([&](IndexList& list) { list = std::move(opened); });
        if (resave)
            save();
    } catch (const std::exception& failure) {
        services->showErrorAlert(ContentIndexError::errorOf(failure));
    }
    importOldestList();
}

std::shared_ptr<ContentIndex> ContentIndexManager::openSaved(const SavedIndexInfo& record, bool& resave)
{
    if (!record.uuidString)
        resave = true;
    const std::filesystem::path local = record.localDBFilePath;
    if (SavedCacheFiles::openCrashBreadcrumbExists(local)) {
        resave = true;
        const bool movedAway = SavedCacheFiles::quarantineCorruptCache(local);
        SavedCacheFiles::clearOpenCrashBreadcrumb(local);
        if (!movedAway)
            return nullptr;
    }
    SavedCacheFiles::setOpenCrashBreadcrumb(local);
    std::shared_ptr<ContentIndex> index;
    try {
        std::optional<std::filesystem::path> target;
        if (record.targetURL)
            target = pathOfFileURL(*record.targetURL);
        index = std::make_shared<ContentIndex>(services, local, target, record.targetBookmark, std::nullopt,
                                               record.remoteDBBookmark, &record);
    } catch (...) {
        SavedCacheFiles::clearOpenCrashBreadcrumb(local);
        throw;
    }
    index->updatesEvery =
        Preferences::cachingUpdatesTag(record.updatesEvery).value_or(Preferences::CachingUpdatesTag::week);
    if (index->adoptExtensionMatchingFormat())
        resave = true;
    SavedCacheFiles::clearOpenCrashBreadcrumb(local);
    return index;
}

void ContentIndexManager::migrateLegacySavedIndexInfo()
{
    if (defaults.string("SavedIndexInfoV2"))
        return;
    const auto text = defaults.string("SavedIndexInfo");
    if (!text)
        return;
    std::vector<SavedIndexInfo> legacy;
    try {
        legacy = SavedIndexInfo::decode(*text);
    } catch (const std::exception&) {
        return;
    }
    std::vector<SavedIndexInfo> converted;
    std::vector<SavedIndexInfo> kept;
    for (const auto& record : legacy) {
        const std::filesystem::path file = record.localDBFilePath;
        std::error_code error;
        auto changed = record;
        if (!std::filesystem::exists(file, error)) {
            if (auto free = ContentIndex::availableURL(file, "tncachedb"))
                changed.localDBFilePath = free->string();
            kept.push_back(record);
        } else if (ContentIndexDB::looksLikeSQLiteFile(file)) {
            converted.push_back(record);
            continue;
        } else {
            auto copy = ContentIndex::availableURL(file, file.extension().string().substr(1));
            if (copy)
                std::filesystem::copy_file(file, *copy, error);
            if (copy && !error)
                changed.localDBFilePath = copy->string();
            else
                LogFunc("Couldn't copy " + file.filename().string() + " for 1.42, sharing it with older versions: " +
                        (copy ? error.message() : std::string("no free name")));
            kept.push_back(record);
        }
        converted.push_back(std::move(changed));
    }
    defaults.set("SavedIndexInfoV2", SavedIndexInfo::encode(converted));
    defaults.set("SavedIndexInfo", SavedIndexInfo::encode(kept));
}

void ContentIndexManager::importOldestList()
{
    const auto text = defaults.string("FSCompactIndexesManagerMetaData");
    if (!text)
        return;
    std::vector<FSCompactIndexCodable> list;
    try {
        list = FSCompactIndexCodable::decode(*text);
    } catch (const std::exception& failure) {
        LogFunc(std::string("loadLegacy(): ") + failure.what());
        return;
    }
    auto dir = AppFolders::applicationSupportDirectory();
    if (!dir)
        return;
    for (const auto& record : list) {
        try {
            const auto old = *dir / record.cacheFileName;
            std::error_code ignored;
            std::filesystem::remove(old, ignored);
            const auto local = newLocalIndex(old, false, "tncachedb");
            const auto root = pathOfFileURL(record.rootDirectory);
            if (!root)
                throw ContentIndexError("The old cache of " + record.rootDirectory + " has no folder.");
            if (auto index = newIndex(*root, local, std::nullopt))
                index->updatesEvery = Preferences::cachingUpdatesTag(record.updatesEvery)
                                          .value_or(Preferences::CachingUpdatesTag::defaultTiming);
        } catch (const std::exception& failure) {
            services->showErrorAlert(ContentIndexError::errorOf(failure));
        }
    }
    defaults.removeObject("FSCompactIndexesManagerMetaData");
}

} // namespace tarnivo
