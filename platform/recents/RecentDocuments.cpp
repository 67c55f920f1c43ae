/*
 * Records this program's file uses in the desktop's shared bookmark list. A background request
 * goes to one serial queue, which first asks the desktop setting and then runs noteUses: lock,
 * read, merge the uses through note, and commit only if the list is still the one read, starting
 * over otherwise. Uses are compared in microseconds, so noting the same one twice changes nothing.
 * waitUntilNoted relies on the queue's order, by placing a marker behind the work already queued.
 */
#include "platform/recents/RecentDocuments.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <gio/gio.h>
#include <sys/stat.h>

#include "core/AppFolders.h"
#include "core/AtomicFile.h"
#include "core/FileLock.h"
#include "core/SerialQueue.h"
#include "core/StringUtils.h"
#include "platform/desktop/DesktopSettings.h"

namespace tarnivo::RecentDocuments {

namespace {

constexpr const char* applicationName = "tarnivo";
constexpr const char* applicationExec = "tarnivo %u";

template <typename T, void (*Free)(T*)> struct Freer {
    void operator()(T* value) const { Free(value); }
};
using Bookmarks = std::unique_ptr<GBookmarkFile, Freer<GBookmarkFile, g_bookmark_file_free>>;
using Text = std::unique_ptr<gchar, Freer<void, g_free>>;
using Time = std::unique_ptr<GDateTime, Freer<GDateTime, g_date_time_unref>>;

// A file's type is guessed from its name alone; no content is read, so this also works for a file
// that is already gone. Folders are tested first, as a name does not tell them from files.
std::string mimeTypeOf(const std::string& path)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return "inode/directory";
    Text type(g_content_type_guess(path.c_str(), nullptr, 0, nullptr));
    Text mime(type ? g_content_type_get_mime_type(type.get()) : nullptr);
    return mime ? mime.get() : "application/octet-stream";
}

gint64 microsecondsOf(GDateTime* time)
{
    return g_date_time_to_unix(time) * G_USEC_PER_SEC + g_date_time_get_microsecond(time);
}

// Splits the date into whole seconds, rounded down, and a remainder from 0 to 999999; plain
// integer division would round toward zero. One microsecond before 1970 is micro -1: seconds
// becomes 0 - 1 = -1 and the remainder -1 + 1000000 = 999999. Null when GLib cannot represent the
// date.
Time timeOf(Clock::Date date)
{
    const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(date.time_since_epoch()).count();
    const gint64 seconds = micro / G_USEC_PER_SEC - (micro % G_USEC_PER_SEC < 0 ? 1 : 0);
    Time whole(g_date_time_new_from_unix_utc(seconds));
    return Time(whole ? g_date_time_add(whole.get(), micro - seconds * G_USEC_PER_SEC) : nullptr);
}

// The later of the entry's visit and change, in microseconds since 1970.
std::optional<gint64> lastUseOf(GBookmarkFile* bookmarks, const char* uri)
{
    std::optional<gint64> latest;
    // Both times belong to the bookmark file and must not be freed here; either may be null.
    for (GDateTime* time : {g_bookmark_file_get_visited_date_time(bookmarks, uri, nullptr),
                            g_bookmark_file_get_modified_date_time(bookmarks, uri, nullptr)})
        if (time)
            latest = latest ? std::max(*latest, microsecondsOf(time)) : microsecondsOf(time);
    return latest;
}

// Notes one use; false when the entry already shows a use as late.
bool note(GBookmarkFile* bookmarks, const Use& use)
{
    // Bookmarks are keyed by URI. A path that is not absolute has none, and its use is skipped.
    Text uri(g_filename_to_uri(use.path.c_str(), nullptr, nullptr));
    Time when = timeOf(use.lastUsed);
    if (!uri || !when)
        return false;
    const bool listed = g_bookmark_file_has_item(bookmarks, uri.get());
    if (listed) {
        const auto known = lastUseOf(bookmarks, uri.get());
        if (known && *known >= microsecondsOf(when.get()))
            return false;
    } else {
        g_bookmark_file_set_mime_type(bookmarks, uri.get(), mimeTypeOf(use.path).c_str());
        g_bookmark_file_set_added_date_time(bookmarks, uri.get(), when.get());
    }
    // Stays 0 when this program has no record in the entry yet, so a first use is stored as 1,
    // while a count of 4 becomes 5.
    guint count = 0;
    g_bookmark_file_get_application_info(bookmarks, uri.get(), applicationName, nullptr, &count, nullptr,
                                         nullptr);
    g_bookmark_file_set_application_info(bookmarks, uri.get(), applicationName, applicationExec, int(count + 1),
                                         when.get(), nullptr);
    g_bookmark_file_set_modified_date_time(bookmarks, uri.get(), when.get());
    g_bookmark_file_set_visited_date_time(bookmarks, uri.get(), when.get());
    return true;
}

SerialQueue& noteQueue()
{
    static SerialQueue queue("RecentDocuments");
    return queue;
}

} // namespace

std::optional<std::filesystem::path> listFile()
{
    auto data = AppFolders::dataHome();
    if (!data)
        return std::nullopt;
    return *data / "recently-used.xbel";
}

bool desktopRemembersRecentFiles(const std::filesystem::path& schemaFolder)
{
    return desktopBooleanSetting("org.gnome.desktop.privacy", "remember-recent-files", schemaFolder).value_or(true);
}

bool noteUses(const std::filesystem::path& list, const std::vector<Use>& uses)
{
    const auto target = AtomicFile::linkTarget(list);
    if (AtomicFile::makeFolders(target.parent_path()))
        return false;
    auto lockFile = target;
    // The lock is a file of its own because a save replaces the list by a rename, and a lock on
    // the replaced file would not hold off a process that opens the new one. It is named after the
    // link's target, so notes through the link and directly to the file share it.
    lockFile += ".lock";
    FileLock lock(lockFile);
    AtomicFile::removeAbandonedTemporaries(target, AtomicFile::EarlierNames::remove); // of notes killed mid-write
    // Other programs take no lock: a list saved since it was read is read and merged again.
    for (int round = 0; round < maxWriteRounds; ++round) {
        // Taken before the read: a save that falls between the two makes this version outdated,
        // and the commit refuses. Taken after it, such a save would go unnoticed and be
        // overwritten.
        const auto version = AtomicFile::versionOf(target);
        const auto read = AtomicFile::readRegular(target, maxListSize);
        mode_t mode = 0600;
        Bookmarks bookmarks(g_bookmark_file_new());
        if (read.outcome == AtomicFile::ReadOutcome::read) {
            struct stat st {};
            if (::stat(target.c_str(), &st) != 0 || !(st.st_mode & S_IWUSR))
                return false; // read-only: the user keeps the list as it is
            mode = st.st_mode & 07777;
            // The parser takes a NUL for the end of a text and would cut the entry there.
            if (read.text.find('\0') != std::string::npos || !isUTF8(read.text) ||
                !g_bookmark_file_load_from_data(bookmarks.get(), read.text.data(), read.text.size(), nullptr))
                return false; // damaged: not overwritten
        } else if (read.outcome != AtomicFile::ReadOutcome::missing) {
            return false;
        }
        bool changed = false;
        // note stands first in the expression so that it runs for every use; the other way round,
        // || would skip it once something had changed.
        for (const auto& use : uses)
            changed = note(bookmarks.get(), use) || changed;
        if (!changed)
            return true;
        gsize length = 0;
        Text text(g_bookmark_file_to_data(bookmarks.get(), &length, nullptr));
        if (!text)
            return false;
        auto writer = AtomicFile::Writer::create(target, mode);
        if (!writer)
            return false;
        AtomicFile::Writer file = std::move(writer).value();
        file.append(std::string_view(text.get(), length));
        const auto error = file.commitIfUnchanged(version);
        if (!error)
            return true;
        if (error->code != AtomicFile::Writer::changedMeanwhile)
            return false;
    }
    return false; // the list kept changing: this note is left out rather than another program's save
}

void noteUsesInBackground(std::vector<Use> uses)
{
    auto list = listFile();
    if (!list)
        return;
    noteQueue().addOperation([list = std::move(*list), uses = std::move(uses)] {
        if (desktopRemembersRecentFiles())
            noteUses(list, uses);
    });
}

bool waitUntilNoted(std::chrono::milliseconds limit)
{
    struct Signal {
        std::mutex mutex;
        std::condition_variable condition;
        bool done = false;
    };
    // Shared ownership keeps the signal alive for the queued operation when the wait runs out
    // first and this function has returned.
    auto signal = std::make_shared<Signal>();
    noteQueue().addOperation([signal] {
        std::lock_guard lock(signal->mutex);
        signal->done = true;
        signal->condition.notify_all();
    });
    std::unique_lock lock(signal->mutex);
    return signal->condition.wait_for(lock, limit, [&] { return signal->done; });
}

} // namespace tarnivo::RecentDocuments
