#include "caches/index/ContentIndex.h"
#include "caches/index/ContentIndexManager.h"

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

// The absolute text of a folder's file URL: "file://" and the path, percent-encoded, ending in "/".
std::string folderURLText(const std::filesystem::path& path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text = "file://";
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || std::string_view("/-._~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos)
            text += static_cast<char>(c);
        else {
            text += '%';
            text += hex[c >> 4];
            text += hex[c & 15];
        }
    }
    if (text.back() != '/')
        text += '/';
    return text;
}

std::optional<std::filesystem::path> pathOfFileURL(std::string_view text)
{
    constexpr std::string_view scheme = "file://";
    if (!text.starts_with(scheme))
        return std::nullopt;
    text.remove_prefix(scheme.size());
    if (text.starts_with("localhost/"))
        text.remove_prefix(9);
    if (!text.starts_with('/'))
        return std::nullopt;
    std::string path;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            path += text[i];
            continue;
        }
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return std::nullopt;
        path += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    if (path.find('\0') != std::string::npos)
        return std::nullopt;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return std::filesystem::path(path);
}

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

ContentIndex::ContentIndex(std::filesystem::path localDBFile, std::optional<std::filesystem::path> targetURL,
                           std::optional<std::vector<std::uint8_t>> targetBookmark,
                           std::optional<std::filesystem::path> remoteDBFile,
                           std::optional<std::vector<std::uint8_t>> remoteDBBookmark)
    : id(Uuid::random()), localDBFile(std::move(localDBFile)), remoteDBFile(std::move(remoteDBFile)),
      targetURL(std::move(targetURL)), targetBookmark(std::move(targetBookmark)),
      remoteDBBookmark(std::move(remoteDBBookmark))
{
    if (this->targetURL)
        displayName = ContentIndexManager::suggestNiceName(*this->targetURL);
    else if (this->remoteDBFile)
        displayName = this->remoteDBFile->stem().string();
    loadDocumentInfo();
}

ContentIndex::~ContentIndex()
{
    if (storage_)
        storage_->close();
}

std::unique_ptr<ContentIndex> ContentIndex::newIndex(const std::optional<std::filesystem::path>& targetURL,
                                                     const std::filesystem::path& localDBFile,
                                                     const std::optional<std::filesystem::path>& remoteDBFile)
{
    auto index = std::make_unique<ContentIndex>(localDBFile, targetURL, std::nullopt, remoteDBFile);
    if (targetURL) {
        index->targetBookmark = Bookmark::bookmarkData(*targetURL);
        if (!index->targetBookmark)
            throw ContentIndexError("No bookmark can be made for " + targetURL->string());
    }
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
    openCount_.access([&](Opened& opened) {
        if (opened.count > 0) {
            ++opened.count;
            return;
        }
        if (shouldUseSQLiteStorage(localDBFile, remoteDBFile)) {
            storage_ = std::make_unique<SQLiteContentIndexStorage>(localDBFile);
        } else {
            auto db = std::make_shared<SimpleLMDB>();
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
    if (targetURL) {
        // Whole components: a target "/a/b" covers "/a/b/c" but not "/a/bc".
        auto target = targetURL->lexically_normal();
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
