/*
 * Answers last-use questions from a map built out of the desktop's bookmark list. Each lookup
 * takes the mutex, compares the list's modification time with the one last loaded and rebuilds the
 * map only on a difference, so lookups in an unchanged list do not read it again.
 */
#include "platform/recents/RecentlyUsedFiles.h"

#include <glib.h>

#include <memory>

#include "core/AtomicFile.h"

namespace tarnivo {

RecentlyUsedFiles::RecentlyUsedFiles(std::filesystem::path list) : list(std::move(list)) {}

std::optional<Clock::Date> RecentlyUsedFiles::lastUsedDate(const std::filesystem::path& file)
{
    std::lock_guard lock(mutex);
    reloadIfChanged();
    // The path is compared as text with the one decoded from the URI: "/a/../b" does not find an
    // entry for "/b".
    const auto found = dates.find(file.string());
    if (found == dates.end())
        return std::nullopt;
    return found->second;
}

// The caller must hold the mutex, as this rewrites dates and loadedVersion.
void RecentlyUsedFiles::reloadIfChanged()
{
    std::error_code ec;
    const auto version = std::filesystem::last_write_time(list, ec);
    if (ec) {
        dates.clear();
        loadedVersion.reset();
        return;
    }
    if (loadedVersion == version)
        return;
    // Recorded before the read, so a damaged list leaves the map empty and is not parsed again
    // until its time changes, and a save during the read can still show as a newer version.
    loadedVersion = version;
    dates.clear();
    std::unique_ptr<GBookmarkFile, decltype(&g_bookmark_file_free)> bookmarks(g_bookmark_file_new(),
                                                                              &g_bookmark_file_free);
    // Only a regular file, and one of a size a list has: a FIFO or a device is not read.
    const auto read = AtomicFile::readRegular(list, RecentDocuments::maxListSize);
    if (read.outcome != AtomicFile::ReadOutcome::read ||
        !g_bookmark_file_load_from_data(bookmarks.get(), read.text.data(), read.text.size(), nullptr))
        return;
    gsize count = 0;
    std::unique_ptr<gchar*, decltype(&g_strfreev)> uris(g_bookmark_file_get_uris(bookmarks.get(), &count),
                                                        &g_strfreev);
    for (gsize i = 0; i < count; ++i) {
        const char* uri = uris.get()[i];
        std::unique_ptr<gchar, decltype(&g_free)> path(g_filename_from_uri(uri, nullptr, nullptr), &g_free);
        if (!path)
            continue; // not a local file
        // Owned by the bookmark file, so neither time is freed; each is null when the entry lacks
        // it.
        GDateTime* visited = g_bookmark_file_get_visited_date_time(bookmarks.get(), uri, nullptr);
        GDateTime* modified = g_bookmark_file_get_modified_date_time(bookmarks.get(), uri, nullptr);
        std::optional<gint64> latest;
        for (GDateTime* time : {visited, modified})
            if (time) {
                const gint64 micro =
                    g_date_time_to_unix(time) * G_USEC_PER_SEC + g_date_time_get_microsecond(time);
                latest = latest ? std::max(*latest, micro) : micro;
            }
        if (latest)
            dates[path.get()] = Clock::Date(std::chrono::microseconds(*latest));
    }
}

} // namespace tarnivo
