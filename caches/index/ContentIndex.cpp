#include "caches/index/ContentIndex.h"
#include "caches/index/ContentIndexServices.h"
#include "caches/index/ContentIndexManager.h"
#include "caches/index/FileURL.h"
#include "caches/index/SavedCacheList.h"

#include "caches/ContentIndexDB.h"
#include "caches/LMDBContentIndexStorage.h"
#include "caches/SQLiteContentIndexStorage.h"
#include "caches/SimpleLMDB.h"
#include "content/ScrivletCommunications.h"
#include "platform/bookmarks/Bookmark.h"
#include "platform/fs/FSUtilities.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <set>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>

namespace tarnivo {

namespace {

[[noreturn]] void unreadable(const std::string& why)
{
    throw ContentIndexError("The cache's stored information cannot be read: " + why);
}

} // namespace

std::string ContentIndex::DocumentInfo::toJSON() const
{
    nlohmann::json object = nlohmann::json::object();
    if (suggestedTarget)
        object["suggestedTarget"] = folderURLText(*suggestedTarget);
    object["lastUpdated"] = lastUpdated;
    if (numberOfFSItems)
        object["numberOfFSItems"] = *numberOfFSItems;
    object["lastIndexMode"] = static_cast<std::int64_t>(lastIndexMode);
    object["isDirty"] = isDirty;
    if (diskKey)
        object["diskKey"] = *diskKey;
    return object.dump();
}

ContentIndex::DocumentInfo ContentIndex::DocumentInfo::fromJSON(std::string_view text)
{
    const auto object = nlohmann::json::parse(text, nullptr, false);
    if (object.is_discarded() || !object.is_object())
        unreadable("no JSON object");
    auto optional = [&](const char* key) -> const nlohmann::json* {
        auto it = object.find(key);
        return it == object.end() || it->is_null() ? nullptr : &*it;
    };
    auto required = [&](const char* key) -> const nlohmann::json& {
        auto it = object.find(key);
        if (it == object.end())
            unreadable(std::string("no \"") + key + "\"");
        return *it;
    };
    DocumentInfo info;
    if (auto* target = optional("suggestedTarget")) {
        if (!target->is_string())
            unreadable("\"suggestedTarget\" is no text");
        info.suggestedTarget = pathOfFileURL(target->get<std::string>());
        if (!info.suggestedTarget)
            unreadable("\"suggestedTarget\" is no file URL");
    }
    const auto& lastUpdated = required("lastUpdated");
    if (!lastUpdated.is_number())
        unreadable("\"lastUpdated\" is no number");
    info.lastUpdated = lastUpdated.get<double>();
    if (auto* count = optional("numberOfFSItems")) {
        if (!count->is_number_integer())
            unreadable("\"numberOfFSItems\" is no integer");
        info.numberOfFSItems = count->get<std::int64_t>();
    }
    const auto& mode = required("lastIndexMode");
    if (!mode.is_number_integer() || mode.get<std::int64_t>() < 0 || mode.get<std::int64_t>() > 2)
        unreadable("\"lastIndexMode\" is no mode");
    info.lastIndexMode = static_cast<ContentIndexMode>(mode.get<std::int64_t>());
    const auto& dirty = required("isDirty");
    if (!dirty.is_boolean())
        unreadable("\"isDirty\" is no Boolean");
    info.isDirty = dirty.get<bool>();
    if (auto* key = optional("diskKey")) {
        if (!key->is_string())
            unreadable("\"diskKey\" is no text");
        info.diskKey = key->get<std::string>();
    }
    return info;
}

ContentIndex::ContentIndex(std::shared_ptr<const ContentIndexServices> services,
                           std::filesystem::path localDBFile, std::optional<std::filesystem::path> targetURL,
                           std::optional<std::vector<std::uint8_t>> targetBookmark,
                           std::optional<std::filesystem::path> remoteDBFile,
                           std::optional<std::vector<std::uint8_t>> remoteDBBookmark,
                           const SavedIndexInfo* moreInfo)
    : services(std::move(services)),
      id(moreInfo && moreInfo->uuidString ? Uuid::fromString(*moreInfo->uuidString).value_or(Uuid::random())
                                          : Uuid::random()),
      localDBFile(std::move(localDBFile)), remoteDBFile(std::move(remoteDBFile)),
      targetURL(std::move(targetURL)), targetBookmark(std::move(targetBookmark)),
      remoteDBBookmark(std::move(remoteDBBookmark)),
      remoteUnavailableActivity_(std::make_shared<Locked<std::shared_ptr<ActivityItem>>>())
{
    std::error_code error;
    if (!this->remoteDBBookmark && this->remoteDBFile && std::filesystem::exists(*this->remoteDBFile, error))
        buildRemoteDBBookmark();
    if (moreInfo) {
        updatesEvery = Preferences::cachingUpdatesTag(moreInfo->updatesEvery)
                           .value_or(Preferences::CachingUpdatesTag::defaultTiming);
        displayName = moreInfo->displayName;
    } else if (this->targetURL)
        displayName = ContentIndexManager::suggestNiceName(*this->targetURL);
    else if (this->remoteDBFile)
        displayName = this->remoteDBFile->stem().string();
    loadDocumentInfo();
}

ContentIndex::~ContentIndex()
{
    clearRemoteUnavailableSignal();
    if (storage_)
        storage_->close();
}

std::unique_ptr<ContentIndex> ContentIndex::newIndex(std::shared_ptr<const ContentIndexServices> services,
                                                     const std::optional<std::filesystem::path>& targetURL,
                                                     const std::filesystem::path& localDBFile,
                                                     const std::optional<std::filesystem::path>& remoteDBFile)
{
    auto index = std::make_unique<ContentIndex>(std::move(services), localDBFile, targetURL, std::nullopt,
                                                remoteDBFile);
    index->buildTargetBookmark();
    index->saveDocumentInfo();
    return index;
}

std::string ContentIndexManager::suggestNiceName(const std::filesystem::path& target)
{
    std::filesystem::path normal = target;
    while (normal.string().size() > 1 && normal.string().back() == '/')
        normal = normal.string().substr(0, normal.string().size() - 1);
    const std::string name = normal == "/" ? "/" : normal.stem().string();
    const auto extension = normal.extension().string();
    if (extension == ".tncachedb" || extension == ".tncache")
        return name;
    const auto volume = FSUtilities::volumeName(normal.string());
    if (name == "/")
        return volume && !volume->empty() && *volume != "/" ? *volume : "Boot Drive";
    if (!volume || *volume == name || *volume == "/")
        return name;
    return name + " on " + *volume;
}

void ContentIndex::open()
{
    folderContentsCache_.access([](auto& listings) { listings.clear(); });
    resolveRemoteIfLocalFileMissing();
    openCount_.access([&](Opened& opened) {
        if (opened.count > 0) {
            ++opened.count;
            return;
        }
        if (shouldUseSQLiteStorage(localDBFile, remoteDBFile)) {
            storage_ = std::make_unique<SQLiteContentIndexStorage>(localDBFile);
        } else {
            auto db = std::make_shared<SimpleLMDB>(services->launchDate);
            db->open(localDBFile, true);
            storage_ = std::make_unique<LMDBContentIndexStorage>(db, localDBFile);
            db_ = std::move(db);
        }
        opened.count = 1;
    });
}

void ContentIndex::close()
{
    folderContentsCache_.access([](auto& listings) { listings.clear(); });
    openCount_.access([&](Opened& opened) {
        if (!storage_)
            return;
        if (--opened.count > 0)
            return;
        storage_->close();
        if (db_)
            db_->close();
        storage_.reset();
        db_.reset();
    });
}

bool ContentIndex::isOpen() const
{
    return openCount_.read([](const Opened& opened) { return opened.count > 0; });
}

bool ContentIndex::shouldUseSQLiteStorage(const std::filesystem::path& local,
                                          const std::optional<std::filesystem::path>& remote)
{
    std::error_code error;
    if (std::filesystem::exists(local, error))
        return ContentIndexDB::looksLikeSQLiteFile(local);
    if (remote && fileHasContent(*remote))
        return ContentIndexDB::looksLikeSQLiteFile(*remote);
    return true;
}

bool ContentIndex::fileHasContent(const std::filesystem::path& url)
{
    struct stat info {};
    return ::stat(url.c_str(), &info) == 0 && info.st_size > 0;
}

bool ContentIndex::isOnLegacyLMDBFormat() const
{
    std::error_code error;
    return std::filesystem::exists(localDBFile, error) && !ContentIndexDB::looksLikeSQLiteFile(localDBFile);
}

void ContentIndex::saveDocumentInfo()
{
    open();
    documentInfo.suggestedTarget = targetURL;
    std::exception_ptr failure;
    try {
        if (storage_)
            storage_->saveDocumentInfo(documentInfo.toJSON());
    } catch (...) {
        failure = std::current_exception();
    }
    close();
    if (failure)
        std::rethrow_exception(failure);
}

void ContentIndex::loadDocumentInfo()
{
    open();
    try {
        if (storage_) {
            if (auto bytes = storage_->loadDocumentInfoJSON())
                documentInfo = DocumentInfo::fromJSON(
                    std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        }
    } catch (...) {
        close();
        throw;
    }
    close();
}

void ContentIndex::changeMode(ContentIndexMode to)
{
    if (to == documentInfo.lastIndexMode)
        return;
    documentInfo.isDirty = true;
    documentInfo.lastIndexMode = to;
    saveDocumentInfo();
}

void ContentIndex::cancel()
{
    shouldCancel = true;
    ScrivletCommunications::shared().setCancel(ScrivletCommunications::PackedCancel::Message::cancelFile,
                                               currentXPCFile.value());
}

void ContentIndex::cancel(ActivityItem&)
{
    cancel();
}

std::vector<std::string> ContentIndex::pathParts(const std::filesystem::path& url) const
{
    auto path = url.lexically_normal();
    auto it = path.begin();
    // A cache without a target answers for the target it was built from, as pathFor() does.
    if (const auto& base = targetURL ? targetURL : documentInfo.suggestedTarget) {
        // Whole components: a target "/a/b" covers "/a/b/c" but not "/a/bc".
        auto target = base->lexically_normal();
        auto t = target.begin();
        auto p = path.begin();
        for (; t != target.end() && p != path.end(); ++t, ++p)
            if (*t != *p && !t->empty())
                break;
        if (t == target.end() || (t->empty() && std::next(t) == target.end()))
            it = p;
    }
    std::vector<std::string> parts;
    for (; it != path.end(); ++it)
        if (!it->empty() && *it != "/" && *it != ".")
            parts.push_back(it->string());
    return parts;
}

namespace {

std::int32_t wholeSecondsSince2001(const statx_timestamp& stamp, bool present)
{
    return ContentIndex::dateToInt32(present ? std::optional<double>(static_cast<double>(stamp.tv_sec) +
                                                                     stamp.tv_nsec / 1e9 - referenceDateOffset)
                                             : std::nullopt);
}

} // namespace

ContentIndexFSItem ContentIndex::urlToFSItem(std::uint32_t parentID, const std::filesystem::path& target)
{
    if (!storage_)
        throw ContentIndexError("urlToFSItem: the cache is not open (-1)");
    struct statx info {};
    if (::statx(AT_FDCWD, target.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME,
                &info) != 0)
        throw std::system_error(errno, std::generic_category(), target.string());
    ContentIndexFSItem item;
    item.fsid = storage_->newFSItemID();
    item.parentID = parentID;
    const bool directory = S_ISDIR(info.stx_mode);
    item.type = directory ? ContentIndexFSItem::Types::directory : ContentIndexFSItem::Types::file;
    item.name = target.filename().string();
    item.creationDate = wholeSecondsSince2001(info.stx_btime, info.stx_mask & STATX_BTIME);
    item.modificationDate = wholeSecondsSince2001(info.stx_mtime, info.stx_mask & STATX_MTIME);
    item.version = 1;
    item.size = directory || !(info.stx_mask & STATX_SIZE) ? 0 : static_cast<std::int64_t>(info.stx_size);
    return item;
}

void ContentIndex::write(const ContentIndexFSItem& item)
{
    if (item.isDirectory())
        dropListing(item.parentID);
    if (storage_)
        storage_->writeFSItem(item);
}

std::string ContentIndex::pathFor(std::uint32_t id)
{
    std::string relative;
    std::set<std::uint32_t> visited;
    for (std::uint32_t current = id; visited.insert(current).second && storage_;) {
        auto item = storage_->loadFSItem(current);
        if (!item)
            break;
        relative = relative.empty() ? item->name : item->name + "/" + relative;
        current = item->parentID;
    }
    std::string base;
    if (targetURL)
        base = targetURL->string();
    else if (documentInfo.suggestedTarget)
        base = documentInfo.suggestedTarget->string();
    else if (!displayName.empty())
        base = "/Volumes/" + displayName;
    const std::string joined = base.ends_with('/') ? base + relative : base + "/" + relative;
    return FSUtilities::correctRootBasedPath(joined);
}

bool ContentIndex::badNames(const std::filesystem::path& url)
{
    return url.string().find_first_of("\r\n:") == std::string::npos;
}

} // namespace tarnivo
