#include "platform/thumbnails/ThumbnailFolder.h"

#include "platform/crypto/Digest.h"

#include <gio/gio.h>

#include <cstdlib>
#include <memory>

namespace tarnivo {

namespace {

std::string cacheHome()
{
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.cache";
}

} // namespace

ThumbnailFolder::ThumbnailFolder() : root_(cacheHome() + "/thumbnails") {}

const ThumbnailFolder::Size& ThumbnailFolder::sizeFor(int pixels)
{
    for (const Size& size : sizes)
        if (pixels <= size.pixels)
            return size;
    return sizes[std::size(sizes) - 1];
}

std::string ThumbnailFolder::path(const std::string& uri, const Size& size) const
{
    return root_ + "/" + size.folder + "/" + Digest::md5Hex(uri) + ".png";
}

std::vector<std::string> ThumbnailFolder::candidates(const std::string& uri, int pixels) const
{
    std::vector<std::string> paths;
    for (const Size& size : sizes)
        if (size.pixels >= sizeFor(pixels).pixels)
            paths.push_back(path(uri, size));
    return paths;
}

std::string ThumbnailFolder::failPath(const std::string& uri) const
{
    return root_ + "/fail/" + failFolder + "/" + Digest::md5Hex(uri) + ".png";
}

bool ThumbnailFolder::describes(const std::optional<std::string>& thumbURI,
                                const std::optional<std::string>& thumbMTime, const std::string& uri,
                                std::int64_t mtime)
{
    return thumbURI == uri && thumbMTime == std::to_string(mtime);
}

std::string fileURI(const std::string& path)
{
    std::unique_ptr<gchar, decltype(&g_free)> uri(g_filename_to_uri(path.c_str(), nullptr, nullptr), g_free);
    return uri ? uri.get() : "";
}

std::string mimeTypeOfFile(const std::string& path)
{
    std::unique_ptr<GFile, decltype(&g_object_unref)> file(g_file_new_for_path(path.c_str()), g_object_unref);
    std::unique_ptr<GFileInfo, decltype(&g_object_unref)> info(
        g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr,
                          nullptr),
        g_object_unref);
    const char* type = info ? g_file_info_get_content_type(info.get()) : nullptr;
    if (!type)
        return {};
    std::unique_ptr<gchar, decltype(&g_free)> mime(g_content_type_get_mime_type(type), g_free);
    return mime ? mime.get() : "";
}

} // namespace tarnivo
