/*
 * Keeps the list of caches: creates, opens, finds and removes them, and asks the user where a new
 * one should be saved. Folders and cache files enter through userDropped or the calls behind it,
 * get a free local file name from newLocalIndex and end in append, which also saves the list. The
 * launch has to set the shift test and the services before the first call of shared(), which reads
 * both once and then wires the build hooks back to the manager.
 */
#include "caches/index/ContentIndexManager.h"

#include "caches/ContentIndexDB.h"
#include "caches/index/ContentIndex.h"
#include "caches/index/ContentIndexPrompts.h"
#include "caches/index/ContentIndexServices.h"
#include "core/AppFolders.h"
#include "core/DefaultsStore.h"
#include "core/MainQueue.h"
#include "core/OperationQueue.h"
#include "core/Preferences.h"
#include "platform/fs/PathText.h"
#include "platform/volumes/DiskInfoManager.h"

#include <algorithm>
#include <cerrno>

namespace tarnivo {

namespace {

constexpr const char* savedListKey = "SavedIndexInfoV2";

Locked<std::function<bool()>>& shiftHeldTest()
{
    // A static inside a function is built on first use, so the setters work however early they are
    // called.
    static Locked<std::function<bool()>> test;
    return test;
}

Locked<std::shared_ptr<ContentIndexServices>>& sharedServices()
{
    static Locked<std::shared_ptr<ContentIndexServices>> services;
    return services;
}

bool isCacheExtension(const std::filesystem::path& url)
{
    // The comparison is exact, so an extension in capitals is not recognised.
    const auto extension = url.extension().string();
    return extension == ".tncache" || extension == ".tncachedb";
}


// The registry's alerts answer true or false for their first two buttons, none for Cancel.
std::optional<bool> firstTwoButtons(const ContentIndexPrompts::AlertAnswer& answer, bool firstMeans)
{
    // With firstMeans false, button 0 gives false and button 1 gives true; with firstMeans true it
    // is the other way round. Any other button, or no answer, falls through to none.
    if (answer.button == 0u || answer.button == 1u)
        return (answer.button == 0u) == firstMeans;
    return std::nullopt;
}

} // namespace

void ContentIndexManager::setShiftHeldTest(std::function<bool()> isShiftHeld)
{
    shiftHeldTest().access([&](auto& test) { test = std::move(isShiftHeld); });
}

void ContentIndexManager::setSharedServices(std::shared_ptr<ContentIndexServices> services)
{
    sharedServices().access([&](auto& given) { given = std::move(services); });
}

ContentIndexManager& ContentIndexManager::shared()
{
    // The initializer runs once, on the first call. The hooks set below call shared() themselves,
    // so they must not fire until it has finished: entering a static's initializer again from
    // within it is undefined.
    static ContentIndexManager& manager = [] () -> ContentIndexManager& {
        auto test = shiftHeldTest().value();
        // Before the launch gives its services (a program that never launches), the inert ones.
        auto services = sharedServices().value();
        if (!services)
            services = std::make_shared<ContentIndexServices>(ContentIndexServices::real());
        // A build saves the list when it ends and hands the timed pass on to the next cache.
        services->cacheListChanged = [] { shared().save(); };
        services->buildOperationEnded = [] { shared().performNextTimedIndexRefresh(); };
        static ContentIndexManager made(services, test && test(), DefaultsStore::standard());
        return made;
    }();
    return manager;
}

ContentIndexManager::ContentIndexManager(std::shared_ptr<const ContentIndexServices> services, bool shiftHeld,
                                         DefaultsStore& defaults)
    : services(std::move(services)), startRefresh([](ContentIndex& index) { index.refresh(false); }),
      defaults(defaults)
{
    // Holding shift starts with an empty list and overwrites the saved one; the cache files
    // themselves are not touched here. In this body, services names the parameter that was moved
    // from and is now null, so the member needs this->services.
    if (shiftHeld)
        defaults.set(savedListKey, "[]");
    else
        load();
}

bool ContentIndexManager::isIndexing() const
{
    // A cache that is still waiting for its turn in the build queue counts as indexing as well.
    return std::ranges::any_of(indexes(), [](const auto& index) {
        return index->state() != ContentIndex::ContentIndexLMDBState::none;
    });
}

bool ContentIndexManager::isIndexing(const std::filesystem::path& diskURL) const
{
    return std::ranges::any_of(indexes(), [&](const auto& index) {
        // The paths must be equal, so a cache of a parent folder does not match, and a cache
        // without a target matches no path.
        return index->targetURL == diskURL && index->state() != ContentIndex::ContentIndexLMDBState::none;
    });
}

std::shared_ptr<ContentIndex> ContentIndexManager::cacheWithID(const Uuid& id) const
{
    for (const auto& index : indexes())
        if (index->id == id)
            return index;
    return nullptr;
}

std::vector<std::filesystem::path> ContentIndexManager::loadChildrenFromCache(const std::filesystem::path& directory) const
{
    for (const auto& index : indexes()) {
        // A cache whose target is not known can still answer for the folder its document suggests.
        const auto& base = index->targetURL ? index->targetURL : index->documentInfo.suggestedTarget;
        if (!base || !pathIsInside(base->string(), directory.string()))
            continue;
        try {
            return index->loadChildren(directory);
        } catch (const std::exception&) {
            // The first cache that covers the folder decides: when it cannot be read the answer is
            // empty, and later caches are not tried.
            return {};
        }
    }
    return {};
}

void ContentIndexManager::append(std::shared_ptr<ContentIndex> index)
{
    indexes_.access([&](IndexList& list) { list.push_back(std::move(index)); });
    save();
}

std::shared_ptr<ContentIndex> ContentIndexManager::newIndex(const std::filesystem::path& targetURL,
                                                            const std::filesystem::path& localDBFile,
                                                            const std::optional<std::filesystem::path>& remoteDBFile)
{
    std::shared_ptr<ContentIndex> index =
        ContentIndex::newIndex(services, targetURL, localDBFile, remoteDBFile);
    append(index);
    return index;
}

std::shared_ptr<ContentIndex> ContentIndexManager::openExistingIndexFile(const std::filesystem::path& dbfile)
{
    // The extension follows what the file holds and not how it is named, so a renamed cache still
    // gets a fitting local name.
    const auto local = newLocalIndex(dbfile, false, ContentIndex::fileExtension(ContentIndexDB::looksLikeSQLiteFile(dbfile)));
    ContentIndex::mirror(*services, local, dbfile, true);
    auto index = std::make_shared<ContentIndex>(services, local, std::nullopt, std::nullopt, dbfile);
    // An opened cache starts with timed updates off, which makes scheduleRefreshIfNeeded return
    // early for it.
    index->updatesEvery = Preferences::CachingUpdatesTag::never;
    return index;
}

void ContentIndexManager::addExistingIndex(const std::filesystem::path& dbfile)
{
    auto queue = std::make_shared<OperationQueue>(1, "addExistingIndex", __FILE__, __LINE__);
    // The operation holds its own queue, which keeps the queue alive after this function returns.
    // Both exits reset that pointer to break the cycle, and a new exit must do the same.
    queue->addOperation([this, dbfile, queue]() mutable {
        std::shared_ptr<ContentIndex> index;
        try {
            index = openExistingIndexFile(dbfile);
        } catch (const std::exception& failure) {
            // The error is made and copied now, because the caught exception is gone by the time
            // the main queue runs this.
            MainQueue::post([services = services, error = ContentIndexError::errorOf(failure)] {
                services->showErrorAlert(error);
            });
            queue.reset();
            return;
        }
        // Waiting for the main queue is what allows the capture by reference, since index is a
        // local of this operation.
        MainQueue::sync([&] {
            if (index->ensureTargetAccess(*ContentIndexPrompts::shared())) {
                append(index);
                MainQueue::post([] { DiskInfoManager::postRebuildLocationPopupNotification(); });
            } else {
                std::error_code ignored;
                // Without an entry in the list nothing would refer to the local copy any more, so
                // it is deleted.
                std::filesystem::remove(index->localDBFile, ignored);
            }
        });
        queue.reset();
    });
}

void ContentIndexManager::userDropped(const std::vector<std::filesystem::path>& targets)
{
    // One try covers the whole loop, so the first exception ends the drop and the remaining
    // targets are skipped.
    try {
        for (const auto& target : targets) {
            std::error_code error;
            // status follows links, so a link to a folder is treated as that folder.
            const auto status = std::filesystem::status(target, error);
            if (!std::filesystem::exists(status))
                continue;
            if (std::filesystem::is_directory(status))
                newCacheForFolder(target);
            else if (isCacheExtension(target))
                addExistingIndex(target);
        }
    } catch (const std::exception& failure) {
        services->showErrorAlert(ContentIndexError::errorOf(failure));
    }
}

void ContentIndexManager::newCacheForFolder(const std::filesystem::path& folder)
{
    // The name is chosen before the question because pickDBLocation proposes its stem. No file is
    // created by this, so cancelling leaves nothing behind.
    const auto local = newLocalIndex(folder, false, "tncachedb");
    const auto custom = showAlertAskingCustomLocation();
    if (!custom)
        return;
    std::optional<std::filesystem::path> shared;
    // Three answers are possible: none is Cancel, false keeps the cache in the home folder alone,
    // and true asks for a second, shared location.
    if (*custom) {
        shared = pickDBLocation(local);
        if (!shared)
            return;
    }
    if (auto index = newIndex(folder, local, shared))
        startRefresh(*index);
}

void ContentIndexManager::remove(const std::shared_ptr<ContentIndex>& index)
{
    std::error_code ignored;
    // A failed delete is ignored, so a cache whose file is already missing can still be taken off
    // the list. Just the local file is deleted here, not a shared copy.
    std::filesystem::remove(index->localDBFile, ignored);
    indexes_.access([&](IndexList& list) { std::erase_if(list, [&](const auto& each) { return *each == *index; }); });
    save();
    MainQueue::post([] { DiskInfoManager::postRebuildLocationPopupNotification(); });
}

std::vector<std::shared_ptr<ContentIndex>> ContentIndexManager::cachesNeedingManualSQLiteRebuild() const
{
    std::vector<std::shared_ptr<ContentIndex>> list;
    for (const auto& index : indexes())
        if (index->isOnLegacyLMDBFormat() && index->hasTextContent() && !index->isShared())
            list.push_back(index);
    return list;
}

std::string ContentIndexManager::fileNameComponent(std::string name)
{
    for (auto& c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20)
            c = '-';
    constexpr std::size_t longest = 200;
    if (name.size() > longest) {
        std::size_t cut = longest;
        // name[cut] is the first byte to go. While it is a UTF-8 continuation byte, the cut would
        // split a character, so it moves back. With a three-byte character at bytes 199 to 201,
        // cut goes from 200 to 199 and the whole character is dropped.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    // These names would give no usable file name of their own, so a fixed one replaces them.
    if (name.empty() || name == "." || name == "..")
        name = "Cache";
    return name;
}

std::filesystem::path ContentIndexManager::newLocalIndex(const std::filesystem::path& target, bool testingDoNoIncrement,
                                                         const std::string& fileExtension)
{
    auto dir = AppFolders::applicationSupportDirectory();
    if (!dir)
        throw ContentIndexError(dir.error());
    const auto base = fileNameComponent(suggestNiceName(target));
    // For a base of Photos the names tried are Photos, Photos-1 and so on up to Photos-98; after
    // these 99 the call throws.
    for (int n = 0; n < 99; ++n) {
        auto candidate = *dir / (base + (n == 0 ? "" : "-" + std::to_string(n)) + "." + fileExtension);
        std::error_code error;
        // symlink_status does not follow links, so a dangling link also counts as taken. The name
        // is not reserved, so the caller should create the file soon.
        if (testingDoNoIncrement || !std::filesystem::exists(std::filesystem::symlink_status(candidate, error)))
            return candidate;
    }
    throw ContentIndexError(Error{"POSIX", EEXIST, "Every name for a cache of " + base + " is taken."});
}

std::optional<std::filesystem::path> ContentIndexManager::pickDBLocation(const std::filesystem::path& localDBFileURL)
{
    return ContentIndexPrompts::shared()->chooseNewFile(localDBFileURL.stem().string(), "tncachedb");
}

void ContentIndexManager::PostDidChangeNotification()
{
    Preferences::PostDidChangeNotification();
}

void ContentIndexManager::DidChangeNotification(std::function<void()> handler)
{
    Preferences::PreferencesDidChangeNotification(std::move(handler));
}

std::optional<bool> ContentIndexManager::showAlertAskingCustomLocation()
{
    // True means that the user wants to choose a location, which is the second button, hence the
    // false at the end.
    return firstTwoButtons(ContentIndexPrompts::shared()->runAlert({
        .message = "Where would you like to save the cache?",
        .informativeText = "By default, the cache will be saved within your home folder. However, if you wish to "
                           "share the cache with other users, you may prefer to choose a location.",
        .buttons = {"Home Folder", "Choose Location...", "Cancel"},
    }), false);
}

std::optional<bool> ContentIndexManager::showAlertAskingWhetherToUpdateOrRecreate()
{
    // True means update and false means rebuild.
    return firstTwoButtons(ContentIndexPrompts::shared()->runAlert({
        .message = "Would you like to update the cache or rebuild it?",
        .informativeText = "Updating the cache updates it to reflect any changed files, whereas rebuilding the "
                           "cache deletes and recreates it.",
        .buttons = {"Update", "Rebuild (Slower)", "Cancel"},
    }), true);
}

void ContentIndexManager::showLegacyContentCacheAlertIfNeeded()
{
    constexpr const char* suppressedKey = "legacyContentCacheAlertSuppressed";
    if (defaults.boolValue(suppressedKey))
        return;
    const auto list = cachesNeedingManualSQLiteRebuild();
    if (list.empty())
        return;
    std::string names;
    for (const auto& index : list)
        names += (names.empty() ? "" : "\n") + index->displayName;
    const auto prompts = ContentIndexPrompts::shared();
    const auto answer = prompts->runAlert({
        .message = "Some caches need to be rebuilt",
        .informativeText = "The following caches include file content and haven't been upgraded to "
                           "Tarnivo's newer cache format:\n\n" +
                           names +
                           "\n\nRebuild them in Settings \u2192 Caching (select the cache, click Refresh, then "
                           "choose Rebuild). These caches will be automatically rebuilt in a future version "
                           "of Tarnivo.",
        .buttons = {"OK", "Open Cache Settings"},
        .showsSuppressionButton = true,
    });
    if (answer.button == 1u)
        prompts->openCacheSettings();
    // The checkbox counts whichever button was pressed, so the alert can be silenced while opening
    // the settings.
    if (answer.suppressionChecked)
        defaults.set(suppressedKey, true);
}

} // namespace tarnivo
