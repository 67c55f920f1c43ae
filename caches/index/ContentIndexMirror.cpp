/*
 * Keeps a cache's local file and its shared copy alike by copying the newer one over the older.
 * mirrorIfNeeded skips an open cache, lets mirror choose the direction from the two modification
 * dates, and reloads the document information when the local file was replaced.
 * discardLocalAndRestoreSharedCopy ignores the dates and takes the shared copy once the cache is
 * closed. Both copy through mirrorCopy, which shows progress, allows cancelling and reports
 * failures to the user, so callers get only a result.
 */
#include "caches/index/ContentIndex.h"
#include "caches/index/ContentIndexServices.h"

#include "caches/ContentIndexDB.h"
#include "caches/DataConvertible.h"
#include "core/ActivityItem.h"
#include "core/Clock.h"
#include "core/GuruMeditation.h"
#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "platform/fs/DarwinCopyFile.h"

#include <charconv>
#include <cmath>
#include <sys/stat.h>
#include <system_error>

namespace tarnivo {

namespace {

// The modification date in seconds since 2001; distant past for a file that is not there.
double modificationDate(const std::filesystem::path& url)
{
    struct stat info {};
    if (::stat(url.c_str(), &info) != 0) {
        // Only a file that is truly absent counts as distant past. Other errors are thrown,
        // because a shared file that merely cannot be read would otherwise look older than the
        // local one and be chosen for replacement.
        if (errno == ENOENT || errno == ENOTDIR)
            return ContentIndex::distantPast;
        throw std::system_error(errno, std::generic_category(), url.string());
    }
    return static_cast<double>(info.st_mtim.tv_sec) + info.st_mtim.tv_nsec / 1e9 - referenceDateOffset;
}

// A number of seconds as it prints by default: 10.0, 10.5.
std::string secondsText(double seconds)
{
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, seconds);
    std::string text = ec == std::errc() ? std::string(buffer, end) : std::string("0");
    // to_chars writes 10.0 as "10", which gets ".0" added. Text with a point or an exponent stays
    // as it is, and the "n" keeps "inf" and "nan" unchanged.
    if (text.find_first_of(".en") == std::string::npos)
        text += ".0";
    return text;
}

// Gives 0 when the file cannot be read; mirrorCopy then shows no percentage.
std::int64_t fileSize(const std::filesystem::path& url)
{
    struct stat info {};
    return ::stat(url.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

} // namespace

// Returns true only for a finished copy; cancelling and failing both give false, but only a
// failure is shown in an alert.
bool ContentIndex::mirrorCopy(const ContentIndexServices& services, const std::filesystem::path& from,
                              const std::filesystem::path& to)
{
    // Shared with the blocks on the main queue and with the activity's cancel function, which can
    // outlive this call.
    auto cancelRequested = std::make_shared<Locked<bool>>(false);
    auto activity = ActivityItem::create(std::nullopt, "Mirroring Cache File. Please Wait...", "Mirrored", "",
                                         ActivityItem::Image::cache, true, {}, services.activities);
    try {
        const std::int64_t total = fileSize(from);
        MainQueue::post([activity, cancelRequested, to, total] {
            activity->setCurrentItemTarget(to);
            activity->setCurrentItemPercentage(total >= 1 ? std::optional<float>(0) : std::nullopt);
            activity->setCancelFunc([cancelRequested](ActivityItem&) { cancelRequested->access([](bool& c) { c = true; }); });
        });
        DarwinCopyFile().copyItem(from, to, [&](std::int64_t copied) {
            if (cancelRequested->value())
                return false;
            if (total >= 1) {
                // Copying 50 of 200 bytes gives 25. The cap matters when the file grows after its
                // size was taken, and the test of total avoids a division by zero.
                const float percentage = std::min(static_cast<float>(copied) / static_cast<float>(total) * 100, 100.0f);
                MainQueue::post([activity, percentage] {
                    activity->setCurrentItemPercentage(percentage);
                    activity->save();
                });
            }
            return true;
        });
        MainQueue::post([activity] { activity->remove(); });
        return true;
    } catch (const std::exception& failure) {
        MainQueue::post([activity] { activity->remove(); });
        // The flag, not the exception, tells a cancel from a failure, so a stop the user asked for
        // raises no alert.
        if (cancelRequested->value()) {
            LogFunc("Mirror cancelled by user.");
            return false;
        }
        const auto error = ContentIndexError::errorOf(failure);
        LogFunc("Mirror Error: " + GuruMeditation::errorDescription(error));
        services.showErrorAlert(error);
        return false;
    }
}

// Compares dates in whole seconds and copies at most one way. nothingCopied covers equal dates, a
// refused copy, a cancel and a failure alike.
ContentIndex::MirrorResult ContentIndex::mirror(const ContentIndexServices& services,
                                                const std::filesystem::path& local,
                                                const std::filesystem::path& remote, bool alwaysSync)
{
    double localDate = distantPast;
    double remoteDate = distantPast;
    try {
        localDate = modificationDate(local);
        remoteDate = modificationDate(remote);
    } catch (const std::exception& failure) {
        const auto error = ContentIndexError::errorOf(failure);
        LogFunc("Mirror Error: " + GuruMeditation::errorDescription(error));
        services.showErrorAlert(error);
        return MirrorResult::nothingCopied;
    }
    const double now = durationToSeconds(services.clock->now().time_since_epoch()) - referenceDateOffset;
    // A shared file dated within two minutes of now, before or after, is taken to be still in use
    // by someone. One written 60 seconds ago is left alone, unless alwaysSync is set or there is
    // no local file to fall back on.
    if (!alwaysSync && localDate != distantPast && std::abs(remoteDate - now) < 120) {
        LogFunc("DB file appears busy: " + remote.string());
        return MirrorResult::nothingCopied;
    }
    // Fractions are dropped so that 100.2 and 100.9 count as equal and cause no copy. Two absent
    // files are equal as well, both being distant past.
    const double l = std::floor(localDate);
    const double r = std::floor(remoteDate);
    if (l < r) {
        LogFunc("Mirror: Remote " + remote.string() + " to Local " + local.string());
        return mirrorCopy(services, remote, local) ? MirrorResult::remoteCopiedToLocal
                                                   : MirrorResult::nothingCopied;
    }
    if (l == r) {
        LogFunc("Mirror: no sync required.");
        return MirrorResult::nothingCopied;
    }
    // Here the local file is newer. A shared file that has content is not overwritten by one of
    // the other format, while an absent or empty one may be.
    if (remoteDate != distantPast && fileHasContent(remote) &&
        ContentIndexDB::looksLikeSQLiteFile(local) != ContentIndexDB::looksLikeSQLiteFile(remote)) {
        LogFunc("Mirror: not replacing " + remote.string() + " with a different cache format.");
        return MirrorResult::nothingCopied;
    }
    LogFunc("Mirror: Local " + local.string() + " to remote " + remote.string());
    return mirrorCopy(services, local, remote) ? MirrorResult::localCopiedToRemote
                                               : MirrorResult::nothingCopied;
}

void ContentIndex::mirrorIfNeeded(bool alwaysSync)
{
    const bool hadBookmark = remoteDBBookmark.has_value();
    if (hadBookmark)
        resolveRemoteDBBookmark();
    if (!remoteDBFile)
        return;
    // An open engine would keep working on a replaced file, and a copy taken out of an open file
    // can miss what its write-ahead log still holds.
    if (isOpen())
        LogFunc("Mirror: " + localDBFile.filename().string() + " is open, not mirrored.");
    else if (mirror(*services, localDBFile, *remoteDBFile, alwaysSync) == MirrorResult::remoteCopiedToLocal)
        adoptCopiedInFile();
    // Built after the mirroring, since that copy may be what first puts a file at the shared path.
    if (!hadBookmark)
        buildRemoteDBBookmark();
}

// Runs after the local file was replaced, when the information held in memory still describes the
// old one. A failure to load is shown, and the copied file stays in place.
void ContentIndex::adoptCopiedInFile()
{
    try {
        loadDocumentInfo();
        MainQueue::post([] { Preferences::PostDidChangeNotification(); });
    } catch (const std::exception& failure) {
        services->showErrorAlert(ContentIndexError::errorOf(failure));
    }
}

// Replaces the local file even when it is newer than the shared copy. True means the file was
// copied; trouble reading it afterwards is only shown by adoptCopiedInFile.
bool ContentIndex::discardLocalAndRestoreSharedCopy(double waitingUpTo)
{
    if (!remoteDBFile)
        return false;
    if (!waitUntilClosed(waitingUpTo)) {
        LogFunc("Not restoring " + localDBFile.filename().string() + ": still open after " +
                secondsText(waitingUpTo) + "s.");
        return false;
    }
    // The shared copy replaces the local file in one step, so a missing or failing shared copy
    // leaves the local file as it was.
    std::error_code error;
    if (!std::filesystem::exists(*remoteDBFile, error)) {
        LogFunc("Not restoring " + localDBFile.filename().string() + ": no shared copy at " + remoteDBFile->string());
        return false;
    }
    if (!mirrorCopy(*services, *remoteDBFile, localDBFile))
        return false;
    adoptCopiedInFile();
    return true;
}

} // namespace tarnivo
