/*
 * Checks how the last use of a file is looked up in a recently used list. Small lists are written
 * by hand and queried through one reader that lives across several rewrites, so rereading is
 * tested along with parsing. Links to a FIFO and a device are tried in a child process that is
 * killed if it does not end.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/recents/RecentlyUsedFiles.h"
#include "tests/core/SafetyLimit.h"
#include "tests/core/TempFolder.h"

using namespace tarnivo;

namespace {

// The added date is fixed before the others used here, so it is never the latest.
std::string bookmark(const std::string& href, const std::string& modified, const std::string& visited)
{
    return "<bookmark href=\"" + href + "\" added=\"2026-01-01T10:00:00Z\" modified=\"" + modified +
           "\" visited=\"" + visited + "\"/>\n";
}

void write(const std::filesystem::path& list, const std::string& bookmarks)
{
    std::ofstream(list) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n"
                        << bookmarks << "</xbel>\n";
}

Clock::Date at(std::int64_t secondsSince1970)
{
    return Clock::Date(std::chrono::seconds(secondsSince1970));
}

} // namespace

// The latest of an entry's visit and change, by its local path; the list is read again once it changes.
TEST(RecentlyUsedFilesTest, GivesTheLastUseOfEachListedFile)
{
    test::TempFolder folder;
    const auto list = folder.path / "recently-used.xbel";
    RecentlyUsedFiles recent(list);
    EXPECT_EQ(recent.lastUsedDate("/media/film.mp4"), std::nullopt); // no list yet

    // The film's visit on 5 March is later than its change, and the song's change on 7 March is
    // later than its visit. The song's %20 has to become a space, and the web address has no local
    // path to be asked for.
    write(list, bookmark("file:///media/film.mp4", "2026-03-01T10:00:00Z", "2026-03-05T10:00:00Z") +
                    bookmark("file:///media/My%20Song.mp3", "2026-03-07T08:00:00Z", "2026-03-02T10:00:00Z") +
                    bookmark("https://example.com/x.mp4", "2026-03-07T08:00:00Z", "2026-03-07T08:00:00Z"));
    EXPECT_EQ(recent.lastUsedDate("/media/film.mp4"), at(1772704800));
    EXPECT_EQ(recent.lastUsedDate("/media/My Song.mp3"), at(1772870400));
    EXPECT_EQ(recent.lastUsedDate("/media/other.mp4"), std::nullopt);

    write(list, bookmark("file:///media/other.mp4", "2026-03-01T10:00:00Z", "2026-03-01T10:00:00Z"));
    // Two writes can fall into one tick of the file system's clock, so the time is moved on to
    // make the change visible.
    std::filesystem::last_write_time(list, std::filesystem::last_write_time(list) + std::chrono::seconds(5));
    EXPECT_EQ(recent.lastUsedDate("/media/film.mp4"), std::nullopt);
    EXPECT_EQ(recent.lastUsedDate("/media/other.mp4"), at(1772359200));

    std::ofstream(list) << "not a list";
    // Ten seconds, to land clear of the time that was moved by five above.
    std::filesystem::last_write_time(list, std::filesystem::last_write_time(list) + std::chrono::seconds(10));
    EXPECT_EQ(recent.lastUsedDate("/media/other.mp4"), std::nullopt);
}

// Only a regular file is read: a FIFO would wait for a writer, a device would never end.
TEST(RecentlyUsedFilesTest, AListThatIsNoRegularFileListsNothing)
{
    test::TempFolder folder;
    const auto list = folder.path / "recently-used.xbel";
    const auto fifo = folder.path / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& target : {fifo, std::filesystem::path("/dev/zero")}) {
        SCOPED_TRACE(target);
        std::filesystem::remove(list);
        // The list itself is a link, so the type that counts is that of its target.
        std::filesystem::create_symlink(target, list);
        // In a child, so a read that never ends fails the test instead of hanging it.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // Status 0 means that no date was found.
        if (child == 0)
            _exit(RecentlyUsedFiles(list).lastUsedDate("/media/film.mp4") ? 1 : 0);
        // WIFEXITED(-1) is false, so a child that outlasts the deadline is treated as stuck.
        int status = -1;
        const auto deadline = std::chrono::steady_clock::now() + test::safetyLimit;
        while (::waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
            ::usleep(10'000);
        if (!WIFEXITED(status)) {
            ADD_FAILURE() << "reading the list does not end";
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        EXPECT_EQ(status, 0);
    }
}
