/*
 * Turns the flat entry list of a container into folder listings, and passes browsing and
 * extraction on to a plugged-in set of readers. normalised() brings stored paths into the one form
 * that children() compares against: pieces joined by single slashes, none at the ends. The
 * ContainerBrowsers calls take hold of the current reader set first and answer false, null, empty
 * or an error when what they need is not plugged in.
 */
#include "protocol/ContainerBrowser.h"

#include "core/Locked.h"
#include "core/StringUtils.h"

#include <algorithm>
#include <unordered_map>

namespace tarnivo {

namespace {

// The pieces between "/", empty ones dropped.
std::vector<std::string_view> components(std::string_view path)
{
    // The pieces are views into the caller's text, which must outlive them unchanged. "a//b/"
    // gives "a" and "b".
    std::vector<std::string_view> pieces;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const auto piece = path.substr(0, slash);
        if (!piece.empty())
            pieces.push_back(piece);
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return pieces;
}

// The set is replaced as a whole, never edited, so a call under way keeps the readers it started
// with.
Locked<std::shared_ptr<const ContainerBrowsers::Readers>>& readers()
{
    static Locked<std::shared_ptr<const ContainerBrowsers::Readers>> shared;
    return shared;
}

std::shared_ptr<const ContainerBrowsers::Readers> currentReaders()
{
    return readers().value();
}

} // namespace

std::string ContainerTree::trimmedSlashes(std::string_view text)
{
    const auto first = text.find_first_not_of('/');
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of('/') - first + 1));
}

std::optional<ContainerFlatEntry> ContainerTree::normalised(std::string_view storedPath, bool isDirectory,
                                                            std::uint64_t size, std::int64_t modified)
{
    std::string path(storedPath);
    // The trailing slash marks a folder and is tested now, because splitting into pieces loses it.
    isDirectory = isDirectory || path.ends_with('/');
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.starts_with("./"))
        path.erase(0, 2);
    const auto pieces = components(path);
    // Refuses paths with nothing left, "._" companion files of macOS and any path with a ".."
    // piece, which could lead out of the container. "./a//b/" becomes the folder "a/b", while
    // "a/../b" is absent.
    if (pieces.empty() || pieces.back().starts_with("._") ||
        std::any_of(pieces.begin(), pieces.end(), [](std::string_view piece) { return piece == ".."; }))
        return std::nullopt;
    std::string joined;
    for (const auto piece : pieces) {
        if (!joined.empty())
            joined += '/';
        joined += piece;
    }
    return ContainerFlatEntry{std::move(joined), isDirectory, size, modified};
}

std::vector<ContainerEntryNode> ContainerTree::children(std::string_view internalPath,
                                                        const std::vector<ContainerFlatEntry>& entries)
{
    const std::string base = trimmedSlashes(internalPath);
    // The slash at the end keeps "docs2/x" out of the listing of "docs". At the top level the
    // prefix is empty and matches all paths.
    const std::string prefix = base.empty() ? std::string() : base + "/";
    struct Accumulator {
        bool isDirectory = false;
        std::uint64_t fileSize = 0;
        std::int64_t fileModified = 0;
        std::int64_t dirModified = 0;
    };
    std::vector<std::pair<std::string, Accumulator>> names; // in first-seen order
    // Maps a name to its position in `names`; positions stay right when the vector grows and moves
    // its elements.
    std::unordered_map<std::string, std::size_t> indexOf;
    for (const auto& entry : entries) {
        if (entry.path == base || !std::string_view(entry.path).starts_with(prefix))
            continue;
        const auto rest = components(std::string_view(entry.path).substr(prefix.size()));
        if (rest.empty())
            continue;
        const std::string name(rest.front());
        auto [at, isNew] = indexOf.try_emplace(name, names.size());
        if (isNew)
            names.emplace_back(name, Accumulator{});
        Accumulator& accumulator = names[at->second].second;
        // A deeper path proves a folder even if the container has no entry for it: in the listing
        // of "docs", "docs/a/b.txt" yields the folder "a", with modification time 0 unless its own
        // entry turns up.
        if (rest.size() > 1) {
            accumulator.isDirectory = true;
        } else if (entry.isDirectory) {
            accumulator.isDirectory = true;
            accumulator.dirModified = entry.modified;
        } else {
            // When a file path occurs twice, the later entry's size and time win.
            accumulator.fileSize = entry.size;
            accumulator.fileModified = entry.modified;
        }
    }
    std::vector<ContainerEntryNode> nodes;
    nodes.reserve(names.size());
    // A name met both as a file and as a folder is listed once, as a folder of size 0 with the
    // folder's time.
    for (const auto& [name, a] : names)
        nodes.push_back(a.isDirectory ? ContainerEntryNode{name, prefix + name, true, 0, a.dirModified}
                                      : ContainerEntryNode{name, prefix + name, false, a.fileSize, a.fileModified});
    // Folders come first, then names in localized order; names that compare equal stay as first
    // seen.
    std::stable_sort(nodes.begin(), nodes.end(), [](const ContainerEntryNode& a, const ContainerEntryNode& b) {
        if (a.isDirectory != b.isDirectory)
            return a.isDirectory;
        return localizedCompare(a.name, b.name) < 0;
    });
    return nodes;
}

void ContainerBrowsers::setReaders(Readers plugged)
{
    readers().access([&](auto& current) { current = std::make_shared<const Readers>(std::move(plugged)); });
}

bool ContainerBrowsers::canBrowse(const std::string& path)
{
    const auto plugged = currentReaders();
    // Covers both no set at all and a set without this function, since calling an empty
    // std::function throws.
    return plugged && plugged->canBrowse && plugged->canBrowse(path);
}

std::unique_ptr<ContainerBrowser> ContainerBrowsers::browser(const std::string& path)
{
    const auto plugged = currentReaders();
    return plugged && plugged->browser ? plugged->browser(path) : nullptr;
}

std::vector<std::string> ContainerBrowsers::browsableContentTypes()
{
    const auto plugged = currentReaders();
    return plugged ? plugged->browsableContentTypes : std::vector<std::string>{};
}

Result<std::string> ContainerBrowsers::extractToTemporaryFolder(const std::string& archive, const std::string& entryPath,
                                                                ContainerExtractionFolder folder,
                                                                const ContentProgress& progress)
{
    const auto plugged = currentReaders();
    if (!plugged || !plugged->extractToTemporaryFolder)
        return Error{"Archive", 0, "no archive reader"};
    return plugged->extractToTemporaryFolder(archive, entryPath, folder, progress);
}

std::shared_ptr<const CurrentContainer> CurrentContainer::open(const std::string& containerURL)
{
    // A CurrentContainer is made only around a browser; a path no reader opens gives null.
    auto browser = ContainerBrowsers::browser(containerURL);
    if (!browser)
        return nullptr;
    return std::make_shared<const CurrentContainer>(containerURL, std::move(browser));
}

} // namespace tarnivo
