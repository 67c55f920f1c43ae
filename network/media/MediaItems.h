#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/Clock.h"

namespace tarnivo {

class IDToURLCollection;

// Where the media server is reachable: every item URL is built from it.
struct MediaServerEnvironment {
    std::string idAddress;
    std::int64_t port = 0;
};

// A container of a Browse listing: a folder or a catalogue view.
struct FolderItem {
    std::string id;
    std::string parentID;
    std::int64_t childCount = 0;
    // Already escaped for XML.
    std::string title;
    std::string toXML() const;
};

// A file of a Browse listing, streamed from "/file/<id>/".
struct FileItem {
    FileItem(const std::filesystem::path& url, std::string parentID, std::string id,
             const MediaServerEnvironment& environment);
    std::string parentID;
    std::string id;
    std::string title;
    std::string res_size;
    std::string res_protocolInfo;
    std::string url;
    std::string upnp_class = "object.item.videoItem";
    static std::string protocolInfo(const std::filesystem::path& url);
    std::string toXML() const;
};

using MediaItemCanBeXML = std::variant<FolderItem, FileItem>;

const std::string& title(const MediaItemCanBeXML& item);
std::string toXML(const MediaItemCanBeXML& item);
// Stable, ascending, letter case ignored character by character (digits are not numbers).
void sortByTitle(std::vector<MediaItemCanBeXML>& items);

// The seven replacements, "&" first.
std::string xmlEscaped(std::string_view text);
// The same seven characters removed.
std::string xmlStripped(std::string_view text);

// The last component of a path, a trailing slash ignored ("/a/b/" gives "b").
std::string lastPathComponent(const std::filesystem::path& url);
// None when the flag cannot be read; symbolic links are followed.
std::optional<bool> isDirectory(const std::filesystem::path& url);
std::optional<Clock::Date> contentModificationDate(const std::filesystem::path& url);

// The visible entries of a folder that are not folders, in listing order; empty when it cannot be
// listed. No descent.
std::vector<std::filesystem::path> useableItemsInDirectory(const std::filesystem::path& folder);

// Folders first, then files, each given its identifier from `ids`, sorted by title.
std::vector<MediaItemCanBeXML> urlsToContainers(const std::vector<std::filesystem::path>& items,
                                                const std::string& parent, IDToURLCollection& ids,
                                                const MediaServerEnvironment& environment);

} // namespace tarnivo
