/*
 * Tracks which folders have a bookmark and which are in use by this process, with the bookmarks
 * themselves kept in the defaults store. Startup resolves the stored bookmarks into the first
 * list, which later searches rely on, so it belongs before other calls. Folders from the open
 * panel go into use at once and are stored only when no bookmarked folder holds them. Starting
 * access searches the same list for holders and takes the first one the process can enter.
 */
#include "platform/bookmarks/Security.h"

#include "platform/bookmarks/Bookmark.h"
#include "platform/fs/PathText.h"

#include "core/LogFunc.h"

#include <algorithm>
#include <unistd.h>

namespace tarnivo {

namespace {

// Two passes put an exact match ahead of an enclosing folder that was bookmarked earlier: for
// "/home/u", the candidates "/home" and "/home/u" yield "/home/u" first.
void appendHolders(std::vector<std::string>& out, const std::vector<std::string>& candidates, const std::string& path)
{
    for (const std::string& c : candidates)
        if (withoutTrailingSlashes(c) == withoutTrailingSlashes(path))
            out.push_back(c);
    // Whole components: a bookmark of "/home/u/Doc" holds nothing of "/home/u/Documents".
    for (const std::string& c : candidates)
        if (pathIsInside(c, path))
            out.push_back(c);
}

} // namespace

Security& Security::shared()
{
    static Security security(DefaultsStore::standard());
    return security;
}

// The store is held by reference and must outlive this object; the profile is its own copy.
Security::Security(DefaultsStore& store, PathProfile profile) : store(store), profile(std::move(profile)) {}

void Security::startup(bool shiftKeyDown)
{
    if (shiftKeyDown) {
        LogFunc("");
        store.removeObject(defaultsKey);
    }
    // Startup replaces this list instead of adding to it, while the folders already in use stay
    // listed.
    bookmarked.clear();
    for (auto& [path, data] : loadBookmarksDictionary())
        bookmarked.push_back(path);
    startAccessKnownLocation("/");
}

std::vector<std::pair<std::string, DefaultsData>> Security::loadBookmarksDictionary()
{
    const DefaultsValue stored = store.array(defaultsKey).value_or(DefaultsValue::array());
    std::vector<std::pair<std::string, DefaultsData>> resolved;
    std::vector<DefaultsData> stale;
    for (const DefaultsValue& item : stored) {
        if (!item.is_binary())
            continue;
        const DefaultsData& data = item.get_binary();
        auto path = Bookmark::resolve(data);
        if (!path) {
            // Gone or another file now: stale. Bytes we can't read stay stored.
            if (path.error().code != Bookmark::malformed)
                stale.push_back(data);
            continue;
        }
        // Two bookmarks that resolve to one path share an entry: it keeps the place of the first
        // and takes the bytes of the last.
        auto same = std::find_if(resolved.begin(), resolved.end(), [&](const auto& e) { return e.first == *path; });
        if (same != resolved.end())
            same->second = data;
        else
            resolved.emplace_back(path->string(), data);
    }
    if (!stale.empty()) {
        DefaultsValue kept = DefaultsValue::array();
        // Stale bookmarks are matched by their bytes, so identical copies go together. Items that
        // aren't binary stay, and the order is kept.
        for (const DefaultsValue& item : stored)
            if (!item.is_binary() || std::find(stale.begin(), stale.end(), static_cast<const DefaultsData&>(item.get_binary())) == stale.end())
                kept.push_back(item);
        store.set(defaultsKey, std::move(kept));
    }
    return resolved;
}

void Security::addScopedURLsSuppliedByOpenPanel(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        scoped.push_back(path);
        // Each save extends the list searched here, so order matters: "/a" then "/a/b" stores only
        // "/a", while "/a/b" then "/a" stores both.
        if (searchURLs(bookmarked, path, profile).empty())
            saveBookmark(path);
    }
}

void Security::saveBookmark(const std::string& path)
{
    auto data = Bookmark::bookmarkData(path);
    // A path that can't be bookmarked changes neither the store nor the bookmarked list, though
    // the open panel's call has already put it in use.
    if (!data)
        return;
    DefaultsValue stored = store.array(defaultsKey).value_or(DefaultsValue::array());
    stored.push_back(DefaultsValue::binary(std::move(*data)));
    store.set(defaultsKey, std::move(stored));
    bookmarked.push_back(path);
}

std::vector<std::string> Security::searchURLs(const std::vector<std::string>& bookmarked, const std::string& path,
                                              const PathProfile& profile)
{
    std::vector<std::string> out;
    appendHolders(out, bookmarked, path);
    // Without a named boot volume (Linux) a path has no second form.
    if (profile.bootVolumeURL()) {
        std::vector<std::string> forms;
        for (const std::string& b : bookmarked)
            forms.push_back(profile.correctRootBasedPath(b));
        appendHolders(out, forms, path);
    }
    return out;
}

bool Security::startAccessKnownLocation(const std::string& path)
{
    for (const std::string& candidate : searchURLs(bookmarked, path, profile)) {
        // For a folder, execute permission means it may be searched. A holder that fails is logged
        // and the next one is tried.
        if (::access(candidate.c_str(), R_OK | X_OK) == 0) {
            scoped.push_back(candidate);
            return true;
        }
        LogFunc("FAILED.");
    }
    return false;
}

} // namespace tarnivo
