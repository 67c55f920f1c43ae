/*
 * Keeps the list of shared folders and builds from it the catalogue that players browse: index
 * letters, recent items and series. Changing the list, starting, or a report from the folder
 * watcher queues a build on buildQueue, which prepares its results aside and then swaps them in
 * under locks. Browsing goes through processDefaultItem(), which answers from the last finished
 * catalogue and queues a check for changes the watcher did not report. Queued work uses a plain
 * this pointer, so the destructor has to wait for it.
 */
#include "network/media/MediaSourcesManager.h"

#include <algorithm>
#include <ctime>
#include <deque>
#include <map>

#include "core/OperationQueue.h"
#include "core/StringUtils.h"
#include "core/Uuid.h"
#include "network/media/MediaNames.h"
#include "network/media/QVHTTPMessage.h"

namespace tarnivo {

namespace {

// The first character, composed, so that equal characters compare equal byte by byte.
std::string firstCharacter(std::string_view text)
{
    const auto bounds = graphemeBoundaries(text);
    // Boundaries come in pairs around a character, so fewer than two means the text is empty. An
    // "e" followed by a combining acute accent is one character and comes back composed, as C3 A9.
    if (bounds.size() < 2)
        return {};
    return nfc(text.substr(0, bounds[1]));
}

// The catalogue id's pieces between colons, empty ones dropped; the first two only.
std::vector<std::string> idPieces(const std::string& id)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // "index:12:x" gives "index" and "12", and "::a" gives just "a". When no colon is left, colon
    // equals the length and start ends up one past it, which stops the loop.
    while (start <= id.size() && pieces.size() < 2) {
        const auto colon = std::min(id.find(':', start), id.size());
        if (colon > start)
            pieces.push_back(id.substr(start, colon - start));
        start = colon + 1;
    }
    return pieces;
}

// Compares local calendar days, not a span of 24 hours. At 00:30 on 10 March, 00:00 on 9 March
// counts as yesterday and 23:59 on 8 March does not. A date from tomorrow on gives false.
bool isTodayOrYesterday(Clock::Date date, Clock::Date now)
{
    const auto dayOf = [](Clock::Date moment) {
        const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
        std::tm local{};
        localtime_r(&seconds, &local);
        local.tm_hour = local.tm_min = local.tm_sec = 0;
        local.tm_isdst = -1;
        return std::mktime(&local);
    };
    const std::time_t today = dayOf(now);
    std::tm yesterday{};
    localtime_r(&today, &yesterday);
    // Stepping the day of the month instead of subtracting 86400 seconds stays right on days of 23
    // or 25 hours. On the first of a month this gives day 0, which mktime turns into the last day
    // of the month before.
    yesterday.tm_mday -= 1;
    yesterday.tm_isdst = -1;
    const std::time_t day = dayOf(date);
    return day == today || day == std::mktime(&yesterday);
}

std::string trimmed(std::string_view text)
{
    return trimmingCharactersIn(text, CharacterSet::whitespacesAndNewlines);
}

} // namespace

std::shared_ptr<MediaSourcesManager> MediaSourcesManager::make()
{
    return make(Environment{});
}

std::shared_ptr<MediaSourcesManager> MediaSourcesManager::make(Environment environment)
{
    return std::shared_ptr<MediaSourcesManager>(new MediaSourcesManager(std::move(environment)));
}

MediaSourcesManager::MediaSourcesManager(Environment environment)
    : environment(std::move(environment)), buildQueue(std::make_unique<OperationQueue>(1, "Media catalogue"))
{
    // Only the folder list is loaded here. The catalogue stays empty until start() or a change to
    // the list calls for a build.
    loadPreferences();
}

MediaSourcesManager::~MediaSourcesManager()
{
    // The watcher stops first so that it cannot queue another build; then the queue is drained,
    // since its operations still use this object.
    if (fsWatcher)
        fsWatcher->stop();
    buildQueue->waitUntilAllOperationsAreFinished();
}

DefaultsStore& MediaSourcesManager::defaults() const
{
    return environment.defaults ? *environment.defaults : DefaultsStore::standard();
}

void MediaSourcesManager::loadPreferences()
{
    const auto stored = defaults().array(sourceFoldersKey);
    if (!stored)
        return;
    std::vector<MediaSource> sources;
    for (const auto& path : *stored) {
        // All or nothing: a single entry that is not a string leaves the current list untouched.
        if (!path.is_string())
            return;
        std::string folder = path.get<std::string>();
        // In memory a loaded folder ends in a slash, so "/media/films" becomes "/media/films/";
        // savePreferences() strips it again.
        if (!folder.ends_with('/'))
            folder += '/';
        sources.push_back({Uuid::random().toString(), folder});
    }
    mediaSources.access([&](auto& list) { list = std::move(sources); });
}

void MediaSourcesManager::savePreferences()
{
    auto paths = DefaultsValue::array();
    for (const auto& url : sourceURLs()) {
        std::string path = url.native();
        // The length test keeps the root folder "/" from being stripped down to an empty string.
        while (path.size() > 1 && path.ends_with('/'))
            path.pop_back();
        paths.push_back(path);
    }
    defaults().set(sourceFoldersKey, paths);
}

std::vector<std::filesystem::path> MediaSourcesManager::sourceURLs() const
{
    // Hands out a copy, so callers can walk the disk for as long as they need without holding the
    // lock.
    return mediaSources.read([](const auto& list) {
        std::vector<std::filesystem::path> urls;
        for (const auto& source : list)
            urls.push_back(source.url);
        return urls;
    });
}

std::vector<std::filesystem::path> MediaSourcesManager::folders() const
{
    return sourceURLs();
}

void MediaSourcesManager::add(const std::vector<std::filesystem::path>& urls)
{
    mediaSources.access([&](auto& list) {
        for (const auto& url : urls) {
            // Paths are compared as spelled, without asking the disk. The list grows during the
            // loop, so a folder given twice in one call is also added once.
            const bool known = std::any_of(list.begin(), list.end(),
                                           [&](const MediaSource& source) { return source.url == url; });
            if (!known)
                list.push_back({Uuid::random().toString(), url});
        }
    });
    // Saving and refreshing happen after the lock is released, because both read the list again
    // through sourceURLs().
    savePreferences();
    refresh();
}

void MediaSourcesManager::remove(const std::vector<std::filesystem::path>& urls)
{
    mediaSources.access([&](auto& list) {
        std::erase_if(list, [&](const MediaSource& source) {
            // A folder must be spelled as it is in the list to be removed. Identifiers already
            // given out for its files are not withdrawn; isWithinSources() is what refuses them
            // from now on.
            return std::find(urls.begin(), urls.end(), source.url) != urls.end();
        });
    });
    savePreferences();
    refresh();
}

void MediaSourcesManager::start()
{
    refresh();
}

void MediaSourcesManager::stop()
{
    // Ends the watching only. Builds already queued still run, and the catalogue keeps its
    // content.
    if (fsWatcher)
        fsWatcher->stop();
    fsWatcher.reset();
}

// Makes a new watcher each time, because the set of folders may have changed. It needs a
// shared_ptr to own this object already, for weak_from_this(), so it cannot be called from the
// constructor.
void MediaSourcesManager::refresh()
{
    stop();
    fsWatcher = FSEventsWatcher::make(environment.watcherLatency);
    fsWatcher->setDelegate(weak_from_this());
    std::vector<std::string> paths;
    for (const auto& url : sourceURLs())
        paths.push_back(url.native());
    fsWatcher->setPaths(std::move(paths));
    // Building comes after the watcher has its paths, so a file that changes during the build can
    // still be reported and lead to another one.
    buildCatalog();
}

void MediaSourcesManager::didChange()
{
    buildCatalog();
}

void MediaSourcesManager::buildCatalog()
{
    // Marked as running from the moment of queuing, so the progress shows a build even while it
    // waits its turn.
    progress.access([](BuildProgress& p) { p.running = true; });
    buildQueue->addOperation([this] { build(); });
}

void MediaSourcesManager::build()
{
    // One copy of the list serves the whole build. A folder added or removed meanwhile gets a
    // build of its own through refresh().
    const auto sources = sourceURLs();
    progress.access([&](BuildProgress& p) {
        p.running = true;
        p.foldersListed = p.itemsFound = 0;
        p.folderCount = sources.size();
    });
    std::vector<std::filesystem::path> all;
    for (const auto& folder : sources) {
        auto items = useableItemsInDirectory(folder);
        all.insert(all.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
        progress.access([&](BuildProgress& p) {
            p.foldersListed++;
            p.itemsFound = all.size();
        });
    }
    // Filled aside and moved in as a whole further down. Readers therefore see either the old
    // catalogue or the new one, never new titles with old items.
    Catalog built;
    built.recentItems = calculateRecentItems(all, environment);
    built.indexFolderTitles = buildIndex(all);
    built.items.reserve(all.size());
    for (const auto& url : all) {
        const std::string name = nameLowercased(lastPathComponent(url));
        // Uses the same lowercasing and composing as buildIndex(), so the characters can be
        // compared with the index titles byte by byte.
        IndexedItem item{url, firstCharacter(name), {}};
        const std::string plain = trimmed(name);
        // "The Matrix.mkv" gets the first character "t" and, past the article, "m", so it can be
        // found under both letters. A name of just "the" leaves an empty rest and no second
        // letter.
        if (plain.starts_with("the"))
            item.afterThe = firstCharacter(trimmed(std::string_view(plain).substr(3)));
        built.items.push_back(std::move(item));
    }
    catalog.access([&](Catalog& c) { c = std::move(built); });

    // The catalogue is already published, so index and recent items can be browsed during the
    // grouping. While the flag is set, series are shown as empty.
    grouping = true;
    auto series = URLGroupingMagic(all).group();
    groups.access([&](auto& g) { g = std::move(series); });
    // Cleared only after the new series are stored, so a reader who sees false does not get the
    // previous list.
    grouping = false;

    // Kept as the reference for didFoldersChangedBehindOurBack(), which walks the folders again
    // and compares.
    const auto newest = newestContentModificationDate(sources);
    newestDate.access([&](auto& date) { date = newest; });
    progress.access([](BuildProgress& p) {
        p.running = false;
        p.buildsFinished++;
    });
}

MediaSourcesManager::BuildProgress MediaSourcesManager::buildProgress() const
{
    return progress.value();
}

void MediaSourcesManager::didFoldersChangedBehindOurBack()
{
    // The walk visits whole trees: it runs beside the builds, never on the main thread, and one
    // pending check serves every request that comes meanwhile.
    if (changeCheckPending.exchange(true))
        return;
    buildQueue->addOperation([this] {
        // Cleared before the walk, not after it. A request that arrives while the walk is under
        // way then queues a further check instead of being lost.
        changeCheckPending = false;
        // Tests for a different date, not a later one: deleting the newest file can make the
        // newest date older. build() is called directly because this already runs on the queue.
        if (newestContentModificationDate(sourceURLs()) != newestDate.value())
            build();
    });
}

Clock::Date MediaSourcesManager::newestContentModificationDate(const std::vector<std::filesystem::path>& folders)
{
    // With no folders, or none that can be read, this lowest date is the result. Two such walks
    // compare equal and cause no rebuild.
    Clock::Date newest = Clock::Date::min();
    std::deque<std::filesystem::path> queue(folders.begin(), folders.end());
    const auto consider = [&](const std::filesystem::path& url) {
        const auto date = contentModificationDate(url);
        if (date && *date > newest)
            newest = *date;
    };
    while (!queue.empty()) {
        const auto url = std::move(queue.front());
        queue.pop_front();
        // The folder's own date counts too, since adding or removing an entry changes the
        // directory and not the files that remain.
        consider(url);
        std::error_code error;
        // With the error_code a folder that is missing or cannot be opened is passed over instead
        // of throwing, and the walk goes on.
        std::filesystem::directory_iterator entries(url, error);
        if (error)
            continue;
        for (const auto& entry : entries) {
            // Names that begin with a dot are left out, and with them everything below such a
            // folder.
            if (entry.path().filename().native().starts_with('.'))
                continue;
            consider(entry.path());
            std::error_code flagError;
            // Links are not followed, so a loop of links cannot keep the walk going.
            if (entry.is_directory(flagError) && !entry.is_symlink(flagError))
                queue.push_back(entry.path());
        }
    }
    return newest;
}

bool MediaSourcesManager::isWithinSources(const std::filesystem::path& url) const
{
    std::error_code error;
    // Resolves links and ".." before comparing, so a link inside a shared folder that leads
    // elsewhere is judged by where it ends. A path that does not exist is an error and counts as
    // outside.
    const auto target = std::filesystem::canonical(url, error);
    if (error)
        return false;
    for (const auto& folder : sourceURLs()) {
        const auto root = std::filesystem::canonical(folder, error);
        // A shared folder that is currently missing is passed over, so the others can still match.
        if (error)
            continue;
        // Compares whole path components instead of text. With the root "/media/films",
        // "/media/films/a.mkv" matches to the root's end, while "/media/films2/a.mkv" differs at
        // the second name. The folder itself counts as inside.
        const auto [rootEnd, targetAt] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
        if (rootEnd == root.end())
            return true;
    }
    return false;
}

std::vector<MediaItemCanBeXML> MediaSourcesManager::folderItems()
{
    std::vector<MediaItemCanBeXML> items;
    // Counts the children on disk at each call, so the numbers do not wait for a build. Titles are
    // escaped here because FolderItem takes text ready for XML.
    for (const auto& url : sourceURLs())
        items.emplace_back(FolderItem{urlToID(url), "0", static_cast<std::int64_t>(useableItemsInDirectory(url).size()),
                                      xmlEscaped(lastPathComponent(url))});
    return items;
}

std::vector<std::filesystem::path> MediaSourcesManager::allItems() const
{
    return catalog.read([](const Catalog& c) {
        std::vector<std::filesystem::path> urls;
        urls.reserve(c.items.size());
        for (const auto& item : c.items)
            urls.push_back(item.url);
        return urls;
    });
}

// Position 0 is the folder for everything else and the letters follow in order, so a position
// doubles as the number in "index:1". For "Alien.mkv", "300.mkv" and "The Matrix.mkv" the result
// is the other title, "a", "t". The letter after an article makes no folder by itself: "m" appears
// only if another name begins with it.
std::vector<std::string> MediaSourcesManager::buildIndex(const std::vector<std::filesystem::path>& items)
{
    std::vector<std::string> characters;
    for (const auto& url : items) {
        const std::string first = firstCharacter(nameLowercased(lastPathComponent(url)));
        if (!first.empty() && !startsWithDecimalDigit(first) && !startsWithPunctuation(first))
            characters.push_back(first);
    }
    // Composed UTF-8 in byte order is the order of the composed scalar values.
    std::sort(characters.begin(), characters.end());
    // unique drops only neighbours that are equal, so the sort has to come first.
    characters.erase(std::unique(characters.begin(), characters.end()), characters.end());
    // Inserted after sorting to stay in front. itemsIn() searches from the second entry on and
    // relies on that part being sorted.
    characters.insert(characters.begin(), std::string(indexOtherTitle));
    return characters;
}

std::vector<std::filesystem::path> MediaSourcesManager::calculateRecentItems(
    const std::vector<std::filesystem::path>& items, const Environment& environment)
{
    using Pair = std::pair<const std::filesystem::path*, Clock::Date>;
    // The pairs point into the items passed in, which must stay unchanged until the result has
    // been copied out.
    std::vector<Pair> used, modified;
    for (const auto& url : items) {
        const auto date = contentModificationDate(url);
        // A file without a readable modification date is left out altogether, even if it was used
        // lately.
        if (!date)
            continue;
        modified.emplace_back(&url, *date);
        std::optional<Clock::Date> last;
        // Several sources may know when a file was last used; the latest date wins.
        for (const auto& lastUsedDate : environment.lastUsedDates)
            if (const auto known = lastUsedDate(url); known && (!last || *known > *last))
                last = known;
        if (last)
            used.emplace_back(&url, *last);
    }
    const auto newestFirst = [](const Pair& a, const Pair& b) { return a.second > b.second; };
    std::stable_sort(used.begin(), used.end(), newestFirst);
    std::stable_sort(modified.begin(), modified.end(), newestFirst);

    const auto now = environment.clock->now();
    // Keyed by path, so a file that was both used and modified appears once, with the date from
    // the last write that chose it.
    std::map<std::string, Pair> chosen;
    const auto write = [&](const std::vector<Pair>& pairs, bool recentOnly, std::size_t limit) {
        for (std::size_t i = 0; i < pairs.size() && i < limit; ++i)
            if (!recentOnly || isTodayOrYesterday(pairs[i].second, now))
                chosen[pairs[i].first->native()] = pairs[i];
    };
    // Takes everything from today and yesterday, then the ten newest of each kind whatever their
    // age. With 14 files modified today and none used the list has 14 entries; with only 3 files,
    // all from last year, it has those 3.
    write(used, true, used.size());
    write(modified, true, modified.size());
    write(used, false, 10);
    write(modified, false, 10);

    std::vector<Pair> ordered;
    for (const auto& [path, pair] : chosen)
        ordered.push_back(pair);
    // The map yields its entries in path order, and a stable sort keeps that order among equal
    // dates.
    std::stable_sort(ordered.begin(), ordered.end(), newestFirst);
    std::vector<std::filesystem::path> result;
    for (const auto& pair : ordered)
        result.push_back(*pair.first);
    return result;
}

std::vector<std::filesystem::path> MediaSourcesManager::itemsIn(const std::vector<IndexedItem>& items,
                                                                std::size_t folder,
                                                                const std::vector<std::string>& titles)
{
    std::vector<std::filesystem::path> urls;
    // Also covers an empty title list, so the search below may start at begin() + 1.
    if (folder >= titles.size())
        return urls;
    if (folder == 0) {
        for (const auto& item : items)
            if (item.first.empty() || !std::binary_search(titles.begin() + 1, titles.end(), item.first))
                urls.push_back(item.url);
        return urls;
    }
    const auto& title = titles[folder];
    for (const auto& item : items)
        if (item.first == title || item.afterThe == title)
            urls.push_back(item.url);
    return urls;
}

std::vector<std::filesystem::path> MediaSourcesManager::itemsStartingWith(std::size_t folder) const
{
    // Items and titles are read under one lock, so the number is matched with the titles of the
    // same build.
    return catalog.read([&](const Catalog& c) { return itemsIn(c.items, folder, c.indexFolderTitles); });
}

std::vector<std::string> MediaSourcesManager::indexFoldersForDisplay() const
{
    auto titles = catalog.read([](const Catalog& c) { return c.indexFolderTitles; });
    for (auto& title : titles)
        title = nameUppercased(title);
    return titles;
}

std::vector<MediaItemCanBeXML> MediaSourcesManager::defaultRootItems() const
{
    // Takes both sizes in one read, so they belong to the same build.
    const auto [titles, recent] = catalog.read([](const Catalog& c) {
        return std::pair(c.indexFolderTitles.size(), c.recentItems.size());
    });
    const std::size_t series = grouping ? 0 : groups.read([](const auto& g) { return g.size(); });
    return {
        FolderItem{"index", "0", static_cast<std::int64_t>(titles), " Index"},
        FolderItem{"recent", "0", static_cast<std::int64_t>(recent), " Recent"},
        FolderItem{"group", "0", static_cast<std::int64_t>(series), " Series"},
    };
}

std::vector<MediaItemCanBeXML> MediaSourcesManager::recentItems(const MediaServerEnvironment& ev)
{
    std::vector<MediaItemCanBeXML> items;
    // The list is copied out first, so the lock is not held while the items are made.
    for (const auto& url : catalog.read([](const Catalog& c) { return c.recentItems; }))
        items.emplace_back(FileItem(url, "recent", urlToID(url), ev));
    return items;
}

std::vector<MediaItemCanBeXML> MediaSourcesManager::groupItems(const MediaServerEnvironment&) const
{
    std::vector<MediaItemCanBeXML> items;
    if (grouping)
        return items;
    groups.read([&](const auto& list) {
        for (std::size_t n = 0; n < list.size(); ++n)
            // Series titles are words of file names, which may hold "<" or ">".
            items.emplace_back(FolderItem{"group:" + std::to_string(n), "group",
                                          static_cast<std::int64_t>(list[n].contents.size()),
                                          xmlEscaped(list[n].title)});
    });
    return items;
}

std::optional<std::vector<MediaItemCanBeXML>> MediaSourcesManager::processDefaultItem(
    const std::string& id, const MediaServerEnvironment& ev)
{
    // An empty optional means the identifier is not one of the catalogue's, and processRequest()
    // goes on to look for a file or folder. An empty list is an answer: the folder exists but
    // holds nothing.
    const auto pieces = idPieces(id);
    if (pieces.empty())
        return std::nullopt;
    // Only queues the check. This request is answered from the catalogue as it stands, and a
    // rebuild shows in a later one.
    didFoldersChangedBehindOurBack();
    const auto number = [&]() -> std::optional<std::int64_t> {
        // Gives nothing for a missing second piece as well as for one that is not a whole number.
        return pieces.size() < 2 ? std::nullopt : QVHTTPMessage::decimalInteger(pieces[1]);
    };
    if (pieces[0] == "index") {
        // Index titles may be symbols such as "<": escaped like every other container title.
        if (pieces.size() < 2) {
            std::vector<MediaItemCanBeXML> folders;
            // The counts come from the same lock as the titles, through the same itemsIn() that
            // later lists the folder.
            catalog.read([&](const Catalog& c) {
                for (std::size_t n = 0; n < c.indexFolderTitles.size(); ++n)
                    folders.emplace_back(FolderItem{"index:" + std::to_string(n), "index",
                                                    static_cast<std::int64_t>(itemsIn(c.items, n, c.indexFolderTitles).size()),
                                                    xmlEscaped(nameUppercased(c.indexFolderTitles[n]))});
            });
            return folders;
        }
        const auto n = number();
        const auto count = catalog.read([](const Catalog& c) { return c.indexFolderTitles.size(); });
        // The sign is tested before the conversion to an unsigned type. With 5 titles, "index:4"
        // is the last valid identifier, and "index:5" gives nothing.
        if (!n || *n < 0 || static_cast<std::size_t>(*n) >= count)
            return std::nullopt;
        return urlsToContainers(itemsStartingWith(static_cast<std::size_t>(*n)), id, idCollection, ev);
    }
    if (pieces[0] == "recent")
        return recentItems(ev);
    if (pieces[0] == "group") {
        if (pieces.size() < 2)
            return groupItems(ev);
        if (grouping)
            return std::vector<MediaItemCanBeXML>{};
        const auto n = number();
        std::vector<std::filesystem::path> members;
        groups.read([&](const auto& list) {
            // Unlike the index, a missing or out-of-range number here ends in an empty listing.
            if (n && *n >= 0 && static_cast<std::size_t>(*n) < list.size())
                for (const auto& file : list[static_cast<std::size_t>(*n)].contents)
                    members.push_back(file.url);
        });
        // Works on the paths copied above, after the lock on the series is released.
        return urlsToContainers(members, id, idCollection, ev);
    }
    return std::nullopt;
}

} // namespace tarnivo
