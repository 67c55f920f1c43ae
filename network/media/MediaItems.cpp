/*
 * Turns paths on disk into the item and container XML of a Browse listing. `urlsToContainers`
 * splits the paths into folders and files, takes an identifier for each from the collection passed
 * in, builds the items and sorts them by title. Markup characters are dealt with while an item is
 * built, because the `toXML` methods paste their fields in unchanged.
 */
#include "network/media/MediaItems.h"

#include <algorithm>
#include <sys/stat.h>

#include "core/StringUtils.h"
#include "network/media/IDToURLCollection.h"
#include "platform/types/TypeRegistry.h"

namespace tarnivo {

namespace {

const std::vector<std::pair<std::string, std::string>>& escapeTable()
{
    static const std::vector<std::pair<std::string, std::string>> table{
        {"&", "&amp;"}, {"\"", "&quot;"}, {"'", "&#x27;"}, {">", "&gt;"},
        {"<", "&lt;"},  {"(", "&#40;"},   {")", "&#41;"},
    };
    return table;
}

std::optional<struct stat> statOf(const std::filesystem::path& url)
{
    struct stat info {};
    // A link is followed, so size, date and folder flag are those of its target; a link whose
    // target is gone gives none.
    if (::stat(url.c_str(), &info) != 0)
        return std::nullopt;
    return info;
}

} // namespace

std::string xmlEscaped(std::string_view text)
{
    return simpleReplace(text, escapeTable());
}

std::string xmlStripped(std::string_view text)
{
    // Built from the escape table, so a character added there is stripped as well as escaped.
    std::vector<std::pair<std::string, std::string>> strip;
    for (const auto& [from, to] : escapeTable())
        strip.emplace_back(from, "");
    return simpleReplace(text, strip);
}

std::string lastPathComponent(const std::filesystem::path& url)
{
    std::string_view text = url.native();
    // The size check keeps the root: "/" stays "/", while "/a/b//" shrinks to "/a/b" and gives
    // "b".
    while (text.size() > 1 && text.back() == '/')
        text.remove_suffix(1);
    const auto slash = text.rfind('/');
    return std::string(slash == std::string_view::npos || text.size() == 1 ? text : text.substr(slash + 1));
}

std::optional<bool> isDirectory(const std::filesystem::path& url)
{
    const auto info = statOf(url);
    if (!info)
        return std::nullopt;
    return S_ISDIR(info->st_mode);
}

std::optional<Clock::Date> contentModificationDate(const std::filesystem::path& url)
{
    const auto info = statOf(url);
    if (!info)
        return std::nullopt;
    const auto since = std::chrono::seconds(info->st_mtim.tv_sec) + std::chrono::nanoseconds(info->st_mtim.tv_nsec);
    return Clock::Date(std::chrono::duration_cast<Clock::Date::duration>(since));
}

std::vector<std::filesystem::path> useableItemsInDirectory(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> items;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return items;
    for (const auto& entry : entries) {
        if (entry.path().filename().native().starts_with('.'))
            continue;
        // An entry whose type can't be read is skipped like a folder, so it isn't counted in a
        // `childCount` either.
        std::error_code flagError;
        const bool folderEntry = entry.is_directory(flagError);
        if (flagError || folderEntry)
            continue;
        items.push_back(entry.path());
    }
    return items;
}

FileItem::FileItem(const std::filesystem::path& url, std::string parentID, std::string id,
                   const MediaServerEnvironment& environment)
    : parentID(std::move(parentID)), id(std::move(id))
{
    const auto info = statOf(url);
    // A file that can't be examined is still listed, with size "0".
    res_size = std::to_string(info ? static_cast<std::int64_t>(info->st_size) : 0);
    title = xmlStripped(lastPathComponent(url));
    // `this->id` is needed because the parameter `id` was moved from in the initialiser list. The
    // URL carries the identifier instead of the path, so "iA" gives an ending of "/file/iA/"
    // whatever the file is called.
    this->url = "http://" + environment.idAddress + ":" + std::to_string(environment.port) + "/file/" + this->id + "/";
    res_protocolInfo = protocolInfo(url);
}

std::string FileItem::protocolInfo(const std::filesystem::path& url)
{
    const auto& types = TypeRegistry::shared();
    // `extension()` keeps its dot, so "a.mp4" gives ".mp4" and then "mp4". The empty check must
    // stay: `substr(1)` throws on an empty string.
    const std::string extension = url.extension().native().empty() ? "" : url.extension().native().substr(1);
    const auto type = types.preferredIdentifierForExtension(extension);
    // Video is the fallback: an extension without a known type, or a type that is both movie and
    // audio, is announced as video.
    if (type && !types.conformsTo(*type, "public.movie") && types.conformsTo(*type, "public.audio"))
        return "http-get:*:audio/quicktime:";
    return "http-get:*:video/quicktime:";
}

std::string FileItem::toXML() const
{
    return "<item id=\"" + id + "\" parentID=\"" + parentID + "\" restricted=\"1\">\n" + "<dc:title>" + title +
           "</dc:title>\n" + "<res size=\"" + res_size + "\" protocolInfo=\"" + res_protocolInfo + "\">" + url +
           "</res>\n" + "<upnp:class>" + upnp_class + "</upnp:class>\n" + "</item>\n";
}

std::string FolderItem::toXML() const
{
    return "<container id=\"" + id + "\" parentID=\"" + parentID + "\" restricted=\"1\" searchable=\"0\" childCount=\"" +
           std::to_string(childCount) + "\">\n" + "<dc:title>" + title + "</dc:title>\n" +
           "<upnp:class>object.container.storageFolder</upnp:class>\n" + "</container>\n";
}

const std::string& title(const MediaItemCanBeXML& item)
{
    // The spelled-out return type keeps this a reference into the item; a deduced one would copy
    // the title and leave the caller with a dangling reference.
    return std::visit([](const auto& value) -> const std::string& { return value.title; }, item);
}

std::string toXML(const MediaItemCanBeXML& item)
{
    return std::visit([](const auto& value) { return value.toXML(); }, item);
}

void sortByTitle(std::vector<MediaItemCanBeXML>& items)
{
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(items.size());
    // Titles are folded once per item and sorted with their indexes, and the items are moved only
    // afterwards. Titles "b", "A", "a" give the keys (b,0), (a,1), (a,2) and the order "A", "a",
    // "b".
    for (std::size_t i = 0; i < items.size(); ++i)
        keys.emplace_back(foldCase(title(items[i])), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<MediaItemCanBeXML> sorted;
    sorted.reserve(items.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(items[key.second]));
    items = std::move(sorted);
}

std::vector<MediaItemCanBeXML> urlsToContainers(const std::vector<std::filesystem::path>& items,
                                                const std::string& parent, IDToURLCollection& ids,
                                                const MediaServerEnvironment& environment)
{
    std::vector<MediaItemCanBeXML> listing;
    // Pointers into `items`, which stays unchanged for the whole call.
    std::vector<const std::filesystem::path*> files;
    for (const auto& url : items) {
        // A path whose folder flag can't be read is treated as a file. For a folder, `childCount`
        // covers only its visible direct files: three files and two subfolders count as 3.
        if (isDirectory(url).value_or(false))
            listing.emplace_back(FolderItem{ids.addURL(url), parent,
                                            static_cast<std::int64_t>(useableItemsInDirectory(url).size()),
                                            xmlEscaped(lastPathComponent(url))});
        else
            files.push_back(&url);
    }
    for (const auto* url : files)
        listing.emplace_back(FileItem(*url, parent, ids.addURL(*url), environment));
    // The sort mixes folders with files. Having added folders first matters only for titles equal
    // after folding, where the stable sort keeps the folder ahead.
    sortByTitle(listing);
    return listing;
}

} // namespace tarnivo
