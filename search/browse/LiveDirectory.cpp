/*
 * Turns a typed path into a folder to list, a completion and a set of matching entries. The text
 * is first mapped to a real path through the mounted volumes, then shortened from the end until
 * something on disk answers; the last part cut off becomes the search text for the level below.
 * Resolving is static and works only on its arguments and the disk, while process adds the
 * instance's volume list and moves the watch. Paths go back to the short volume form only for
 * display, and the real path is kept beside it.
 */
#include "search/browse/LiveDirectory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "core/StringUtils.h"
#include "platform/fs/PathText.h"
#include "platform/volumes/DiskInfoManager.h"

namespace tarnivo {

namespace {

// A symbolic link whose target is missing fails here as well, since stat follows links.
bool isReachable(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

bool isDirectory(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// One level of the folder, in the order read; a folder that can't be read lists as empty.
std::vector<std::string> buildSnapshotOfDirectory(const std::string& folder, bool includeHiddenItems)
{
    std::vector<std::string> entries;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return entries;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        // These three names are left out even when hidden items are wanted.
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || std::strcmp(name, ".nofollow") == 0)
            continue;
        if (name[0] == '.' && !includeHiddenItems)
            continue;
        entries.push_back(appendingPathComponent(folder, name));
    }
    closedir(dir);
    return entries;
}

// By name in the localized standard order, equal names in the order given.
std::vector<std::string> sortedByName(std::vector<std::string> urls)
{
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(urls.size());
    // The key is worked out once per entry rather than in each comparison. std::move is only a
    // cast here, so the name is still readable while the key is made; the pair takes the string
    // over afterwards.
    for (auto& url : urls)
        keyed.emplace_back(collationKey(lastPathComponent(url)), std::move(url));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    urls.clear();
    for (auto& [key, url] : keyed)
        urls.push_back(std::move(url));
    return urls;
}

// Those whose folded name begins with the folded search text, then those that only contain it, each
// in the order given; an empty search text takes every entry.
std::vector<std::string> findAndOrderMatches(const std::string& searchString, const std::vector<std::string>& input)
{
    const std::string search = foldCase(searchString);
    std::vector<std::string> beginning, containing;
    for (const auto& url : input) {
        const std::string name = foldCase(lastPathComponent(url));
        if (name.starts_with(search))
            beginning.push_back(url);
        else if (name.find(search) != std::string::npos)
            containing.push_back(url);
    }
    beginning.insert(beginning.end(), containing.begin(), containing.end());
    return beginning;
}

} // namespace

// Keeps what the user typed and appends the rest of the suggestion: "/us" against "/Users/" gives
// "/us" and "ers/", so "/users/". When the suggestion doesn't begin with the typed text, it is
// returned unchanged.
std::string LiveDirectory::Matchable::getDisplayStringMatchedWithUserInputCase(const std::string& typed) const
{
    if (!foldCase(displayString).starts_with(foldCase(typed)))
        return displayString;
    // The cut is counted in graphemes, not bytes, because two spellings that fold alike can differ
    // in byte length and a byte offset could split a character.
    const auto boundaries = graphemeBoundaries(displayString);
    const std::size_t typedCharacters = graphemeCount(typed);
    if (typedCharacters >= boundaries.size())
        return typed;
    return typed + displayString.substr(boundaries[typedCharacters]);
}

std::string LiveDirectory::Result::displaySuggestionMatchingInputCase() const
{
    return suggestion ? suggestion->getDisplayStringMatchedWithUserInputCase(input) : std::string();
}

std::string LiveDirectory::Result::displaySuggestion() const
{
    return suggestion ? suggestion->displayString : std::string();
}

LiveDirectory::LiveDirectory(Environment environment) : environment(std::move(environment)) {}

// directoryWatcher() hands out shared ownership, so the watcher may outlive this object; it is
// stopped explicitly instead of relying on its destruction.
LiveDirectory::~LiveDirectory() { _directoryWatcher->stop(); }

void LiveDirectory::setCurrentDirectory(const std::string& url)
{
    _currentDirectory = url;
    _directoryWatcher->watch(url);
}

// currentDirectory() keeps its last value; only the watch ends.
void LiveDirectory::stopWatching() { _directoryWatcher->watch(std::nullopt); }

std::string LiveDirectory::addSlashIfDirectory(const std::string& text, const std::string& url)
{
    // The test of the text comes first and spares a disk access when the slash is there already.
    if (text.ends_with('/') || !isDirectory(url))
        return text;
    return text + "/";
}

// Volumes whose short form differs from their path: mounted below the root's own folders.
std::vector<std::string> LiveDirectory::mountedVolumes() const
{
    std::vector<std::string> paths;
    if (environment.volumes) {
        paths = environment.volumes();
    } else {
        for (const auto& disk : DiskInfoManager::shared().volumes())
            paths.push_back(disk.url);
    }
    // A mount at "/" has no components and one at "/data" has one, so both are dropped;
    // "/media/me/Backup" has three and stays.
    std::erase_if(paths, [](const std::string& path) { return pathComponents(path).size() < 2; });
    return paths;
}

std::string LiveDirectory::dropVolumes(const std::string& path) const { return dropVolumes(path, mountedVolumes()); }

std::string LiveDirectory::dropVolumes(const std::string& path, const std::vector<std::string>& volumes)
{
    std::string best;
    // The longest mount point wins, so a path inside a volume mounted within another volume is
    // shortened by the inner one.
    for (const auto& volume : volumes)
        if (pathIsInside(volume, path) && volume.size() > best.size())
            best = volume;
    if (best.empty())
        return path;
    // For /media/me/Backup/Photos the mount point takes 16 characters, and what follows,
    // "/Photos", is put behind "/Backup".
    return "/" + lastPathComponent(best) + path.substr(withoutTrailingSlashes(best).size());
}

LiveDirectory::Matchable LiveDirectory::matchable(const std::string& url) const
{
    return matchable(url, mountedVolumes());
}

LiveDirectory::Matchable LiveDirectory::matchable(const std::string& url, const std::vector<std::string>& volumes)
{
    std::string display = dropVolumes(url, volumes);
    // The root already ends in its slash and must not become "//".
    if (display != "/" && isDirectory(url))
        display += "/";
    return {std::move(display), url};
}

// The way back from dropVolumes: a first component that names a volume, in any letter case, is
// replaced by that volume's mount point. The volume is taken without looking for a folder of the
// same name at the root, and among volumes of equal name the first in the list wins.
std::string LiveDirectory::makeURL(const std::string& input, const std::vector<std::string>& volumes)
{
    const std::string path(withoutTrailingSlashes(input));
    const auto components = pathComponents(path);
    if (components.empty())
        return "/";
    const std::string first = foldCase(components.front());
    for (const auto& volume : volumes) {
        if (foldCase(lastPathComponent(volume)) != first)
            continue;
        // The component is a view into path, so the distance between the two data pointers is its
        // offset. In "/backup/Photos" it starts at 1 and is 6 long, which leaves "/Photos" from 7
        // on. This needs path to stay alive and unchanged while components is in use.
        const std::size_t afterFirst =
            static_cast<std::size_t>(components.front().data() - path.data()) + components.front().size();
        return std::string(withoutTrailingSlashes(volume)) + path.substr(afterFirst);
    }
    return path;
}

std::vector<std::string> LiveDirectory::listing(const std::string& folder, bool showHiddenItems,
                                               const std::vector<std::string>& volumes,
                                               const std::string& searchString)
{
    // Entries whose names can't match are dropped before the sort: the order of the others is the same.
    const std::string search = foldCase(searchString);
    auto sortedMatching = [&](std::vector<std::string> urls) {
        if (!search.empty())
            std::erase_if(urls, [&](const std::string& url) {
                return foldCase(lastPathComponent(url)).find(search) == std::string::npos;
            });
        return sortedByName(std::move(urls));
    };
    std::vector<std::string> entries = sortedMatching(buildSnapshotOfDirectory(folder, showHiddenItems));
    // At the root the volumes are sorted among themselves and placed before the folder's own
    // entries, not mixed in with them.
    if (folder == "/") {
        auto volumeEntries = sortedMatching(volumes);
        entries.insert(entries.begin(), volumeEntries.begin(), volumeEntries.end());
    }
    return entries;
}

std::optional<LiveDirectory::Result> LiveDirectory::process(const std::string& input, bool showHiddenItems)
{
    auto result = resolve(input, showHiddenItems, mountedVolumes());
    // The watch moves only when the text names an existing item whole. While a name is half typed,
    // or when nothing matches, the earlier watch stays.
    if (result && result->folderToWatch)
        setCurrentDirectory(*result->folderToWatch);
    return result;
}

std::optional<LiveDirectory::Result> LiveDirectory::resolve(const std::string& input, bool showHiddenItems,
                                                            const std::vector<std::string>& volumes)
{
    const std::string url = makeURL(input, volumes);
    std::string lastValid = url;
    std::string searchString;
    // Each turn cuts one component off the end, so the search text ends as the one directly below
    // the deepest existing folder. "/Users/an" searches for "an" in "/Users"; "/nope/x" ends at
    // the root with "nope", and "x" plays no part. The loop stops at the root even if that can't
    // be reached.
    while (!pathComponents(lastValid).empty() && !isReachable(lastValid)) {
        searchString = lastPathComponent(lastValid);
        lastValid = deletingLastPathComponent(lastValid);
    }

    Result result;
    result.input = input;
    // The loop cut nothing off, so the typed path exists as it stands.
    if (searchString.empty() && lastValid == url) {
        result.lastValid = url;
        result.suggestion = matchable(url, volumes);
        if (isDirectory(url)) {
            result.folderToWatch = url;
            // The root needs its entries spelled out because the volumes are added to them; for
            // other folders an empty list already stands for the whole folder.
            if (url == "/")
                result.displayItems = listing(url, showHiddenItems, volumes, "");
        } else {
            // A typed file is shown alone, with the watch on the folder that holds it.
            result.folderToWatch = deletingLastPathComponent(url);
            result.lastValidIsDirectory = false;
            result.displayItems = {url};
        }
        return result;
    }

    const auto matches = findAndOrderMatches(searchString, listing(lastValid, showHiddenItems, volumes, searchString));
    if (matches.empty())
        return std::nullopt;
    // Taken from the first match, not from the folder searched, since a volume lies elsewhere:
    // "/Bac" is searched at the root, but a match on /media/me/Backup gives "/media/me".
    result.lastValid = deletingLastPathComponent(matches.front());
    result.suggestion = matchable(matches.front(), volumes);
    result.displayItems = matches;
    result.displayWordsToHighlight = {foldCase(searchString)};
    return result;
}

} // namespace tarnivo
