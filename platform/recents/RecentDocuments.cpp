#include "platform/recents/RecentDocuments.h"

#include <memory>

#include <gio/gio.h>

#include "core/AppFolders.h"

namespace tarnivo::RecentDocuments {

namespace {

constexpr const char* applicationName = "tarnivo";
constexpr const char* applicationExec = "tarnivo %u";

template <typename T, void (*Free)(T*)> struct Freer {
    void operator()(T* value) const { Free(value); }
};
using Bookmarks = std::unique_ptr<GBookmarkFile, Freer<GBookmarkFile, g_bookmark_file_free>>;
using Text = std::unique_ptr<gchar, Freer<void, g_free>>;

std::string mimeTypeOf(const std::string& path)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return "inode/directory";
    Text type(g_content_type_guess(path.c_str(), nullptr, 0, nullptr));
    Text mime(type ? g_content_type_get_mime_type(type.get()) : nullptr);
    return mime ? mime.get() : "application/octet-stream";
}

} // namespace

std::optional<std::filesystem::path> listFile()
{
    auto data = AppFolders::dataHome();
    if (!data)
        return std::nullopt;
    return *data / "recently-used.xbel";
}

bool noteNewRecentDocuments(const std::vector<std::string>& paths)
{
    const auto file = listFile();
    if (!file)
        return false;
    Bookmarks bookmarks(g_bookmark_file_new());
    GError* error = nullptr;
    if (!g_bookmark_file_load_from_file(bookmarks.get(), file->c_str(), &error)) {
        // A list not made yet starts empty; one that can't be read is not overwritten.
        const bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
        g_error_free(error);
        if (!missing)
            return false;
    }
    GDateTime* now = g_date_time_new_now_utc();
    for (const auto& path : paths) {
        Text uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
        if (!uri)
            continue;
        if (!g_bookmark_file_has_item(bookmarks.get(), uri.get()))
            g_bookmark_file_set_mime_type(bookmarks.get(), uri.get(), mimeTypeOf(path).c_str());
        g_bookmark_file_set_modified_date_time(bookmarks.get(), uri.get(), now);
        g_bookmark_file_set_visited_date_time(bookmarks.get(), uri.get(), now);
        g_bookmark_file_add_application(bookmarks.get(), uri.get(), applicationName, applicationExec);
    }
    g_date_time_unref(now);
    std::error_code made;
    std::filesystem::create_directories(file->parent_path(), made);
    // Written to a temporary file and renamed over the list.
    const bool written = g_bookmark_file_to_file(bookmarks.get(), file->c_str(), &error);
    if (!written)
        g_error_free(error);
    return written;
}

} // namespace tarnivo::RecentDocuments
