#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

namespace tarnivo {

// The file resource values asked for one at a time; the order is the ordinal.
enum class URLValues {
    customIconKey,
    effectiveIconKey,
    isDirectoryKey,
    isHiddenKey,
    isPackageKey,
    isVolumeKey,
    isWritableKey,
    localizedNameKey,
    parentDirectoryURLKey,
    volumeIsLocalKey,
    volumeIsReadOnlyKey,
    volumeLocalizedFormatDescriptionKey,
    volumeURLKey,
};

// A flag, a text or a path (the URL kinds of the keys).
using URLResourceValue = std::variant<bool, std::string, std::filesystem::path>;

// One resource value of a file path, read with statx (symbolic links not followed) and the mount
// table: absent when the item can't be read or the value does not exist. The two icon keys are
// always absent here: icons come from the UI layer.
std::optional<URLResourceValue> resourceValue(const std::filesystem::path& url, URLValues key);

// The value as T (bool, std::string or std::filesystem::path); absent when missing or of another type.
template <typename T> std::optional<T> value(const std::filesystem::path& url, URLValues key)
{
    auto v = resourceValue(url, key);
    if (!v || !std::holds_alternative<T>(*v))
        return std::nullopt;
    return std::get<T>(*v);
}

// The mount point of the volume that holds the item.
std::optional<std::filesystem::path> volume(const std::filesystem::path& url);
// The name as shown: the localized name, else the last path component.
std::string displayName(const std::filesystem::path& url);
// The path as shown: a leading "/Volumes" component is dropped ("/Volumes/Backup/Photos" shows as
// "/Backup/Photos"; "/Volumes" as "").
std::string displayPath(const std::filesystem::path& url);
// Whether the item can be reached; false on any error.
bool isReachable(const std::filesystem::path& url);

} // namespace tarnivo
