#include "platform/recents/RecentDocuments.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/recents/RecentlyUsedFiles.h"
#include "tests/core/ProcessTestSupport.h"
#include "tests/core/SafetyLimit.h"
#include "tests/core/UtilsTestSupport.h"

namespace tarnivo {
namespace {

std::string textOf(const std::filesystem::path& file)
{
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Clock::Date at(std::int64_t secondsSince1970)
{
    return Clock::Date(std::chrono::seconds(secondsSince1970));
}

constexpr std::int64_t firstOfMarch = 1772323200; // 2026-03-01T00:00:00Z

// A list another program wrote: one file of its own, and the notes file, used on 1 March at noon.
std::string otherProgramsList(const std::filesystem::path& notes)
{
    const auto entry = [](const std::string& href, const char* when) {
        return "  <bookmark href=\"" + href + "\" added=\"" + when + "\" modified=\"" + when + "\" visited=\"" +
               when + "\">\n    <info><metadata owner=\"http://freedesktop.org\"><mime:mime-type type=\"text/plain\"/>\n"
               "      <bookmark:applications><bookmark:application name=\"viewer\" exec=\"viewer %u\" modified=\"" +
               when + "\" count=\"1\"/></bookmark:applications></metadata></info>\n  </bookmark>\n";
    };
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\" "
           "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
           "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n" +
           entry("file:///elsewhere/paper.pdf", "2026-01-01T00:00:00Z") +
           entry("file://" + notes.string(), "2026-03-01T12:00:00Z") + "</xbel>\n";
}

class RecentDocumentsTest : public ::testing::Test {
  protected:
    RecentDocumentsTest()
    {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "notes.txt") << "x";
        std::ofstream(folder / "old.txt") << "x";
    }
    test::ScopedXdg xdg;
    const std::filesystem::path list = xdg.dir("data") / "recently-used.xbel";
    const std::filesystem::path folder = xdg.dir("data") / "Reports";
    const std::filesystem::path notes = folder / "notes.txt";
};

TEST_F(RecentDocumentsTest, EachUseKeepsItsOwnDateBesideWhatOtherProgramsListed)
{
    ASSERT_EQ(RecentDocuments::listFile(), list);
    std::ofstream(list) << otherProgramsList(notes);
    const auto old = folder / "old.txt";
    // The notes file was used here before the other program used it: it keeps the later date.
    ASSERT_TRUE(RecentDocuments::noteUses(list, {{notes.string(), at(firstOfMarch)},
                                                 {old.string(), at(firstOfMarch - 86400 * 30)},
                                                 {folder.string(), at(firstOfMarch + 86400)}}));
    RecentlyUsedFiles recent(list);
    EXPECT_EQ(recent.lastUsedDate("/elsewhere/paper.pdf"), at(1767225600));
    EXPECT_EQ(recent.lastUsedDate(notes), at(firstOfMarch + 12 * 3600));
    EXPECT_EQ(recent.lastUsedDate(old), at(firstOfMarch - 86400 * 30));
    EXPECT_EQ(recent.lastUsedDate(folder), at(firstOfMarch + 86400));
    const std::string text = textOf(list);
    EXPECT_NE(text.find("inode/directory"), std::string::npos);
    EXPECT_NE(text.find("name=\"tarnivo\""), std::string::npos);

    // Noting the same uses again changes nothing, so the list is not written.
    struct stat before {};
    ASSERT_EQ(::stat(list.c_str(), &before), 0);
    ASSERT_TRUE(RecentDocuments::noteUses(list, {{old.string(), at(firstOfMarch - 86400 * 30)}}));
    struct stat after {};
    ASSERT_EQ(::stat(list.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);

    // A later use moves the date on.
    ASSERT_TRUE(RecentDocuments::noteUses(list, {{notes.string(), at(firstOfMarch + 86400 * 2)}}));
    EXPECT_EQ(RecentlyUsedFiles(list).lastUsedDate(notes), at(firstOfMarch + 86400 * 2));
}

TEST_F(RecentDocumentsTest, AListThatIsNoPlainWritableFileIsLeftAsItIs)
{
    const std::string damaged = "not a bookmark file";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::function<bool()> unchanged;
    };
    const auto textStays = [&](std::string text) { return [this, text] { return textOf(list) == text; }; };
    const auto fifo = xdg.dir("data") / "fifo";
    const Case cases[] = {
        {"damaged", [&] { std::ofstream(list) << damaged; }, textStays(damaged)},
        {"read-only",
         [&] {
             std::ofstream(list) << otherProgramsList(notes);
             std::filesystem::permissions(list, std::filesystem::perms(0444));
         },
         [&] {
             return textOf(list) == otherProgramsList(notes) &&
                    std::filesystem::status(list).permissions() == std::filesystem::perms(0444);
         }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0); },
         [&] { return std::filesystem::is_fifo(list); }},
        {"a link to a FIFO",
         [&] {
             ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
             std::filesystem::create_symlink(fifo, list);
         },
         [&] { return std::filesystem::is_symlink(list) && std::filesystem::is_fifo(fifo); }},
        {"a link to a device", [&] { std::filesystem::create_symlink("/dev/zero", list); },
         [&] { return std::filesystem::is_symlink(list); }},
        {"too large to read",
         [&] {
             std::ofstream(list) << otherProgramsList(notes);
             std::filesystem::resize_file(list, RecentDocuments::maxListSize + 1);
         },
         [&] { return std::filesystem::file_size(list) == RecentDocuments::maxListSize + 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(list);
        std::filesystem::remove(fifo);
        c.make();
        // A reader stuck on a FIFO is let go by a writer, so a failure ends the test instead of hanging it.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            _exit(RecentDocuments::noteUses(list, {{notes.string(), at(firstOfMarch)}}) ? 1 : 0);
        int status = -1;
        const auto deadline = std::chrono::steady_clock::now() + test::safetyLimit;
        while (::waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
            ::usleep(10'000);
        if (!WIFEXITED(status)) {
            ADD_FAILURE() << "the note waits on the list";
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        EXPECT_EQ(status, 0) << "the note answered that it wrote";
        EXPECT_TRUE(c.unchanged());
    }
}

TEST_F(RecentDocumentsTest, AListThatIsALinkIsWrittenThroughIt)
{
    const auto real = xdg.dir("data") / "synced" / "recent.xbel";
    std::filesystem::create_directories(real.parent_path());
    std::ofstream(real) << otherProgramsList(notes);
    std::filesystem::permissions(real, std::filesystem::perms(0640));
    std::filesystem::create_symlink("synced/recent.xbel", list);
    ASSERT_TRUE(RecentDocuments::noteUses(list, {{folder.string(), at(firstOfMarch)}}));
    EXPECT_TRUE(std::filesystem::is_symlink(list));
    EXPECT_EQ(RecentlyUsedFiles(real).lastUsedDate(folder), at(firstOfMarch));
    EXPECT_EQ(RecentlyUsedFiles(real).lastUsedDate("/elsewhere/paper.pdf"), at(1767225600));
    EXPECT_EQ(std::filesystem::status(real).permissions(), std::filesystem::perms(0640));
}

TEST_F(RecentDocumentsTest, TwoProgramsNotingAtOnceKeepEveryEntry)
{
    constexpr int notesEach = 100;
    const auto noteMany = [&](const char* prefix) {
        for (int i = 0; i < notesEach; ++i)
            RecentDocuments::noteUses(list, {{"/notes/" + std::string(prefix) + std::to_string(i), at(firstOfMarch + i)}});
    };
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        noteMany("child");
        _exit(0);
    }
    noteMany("parent");
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    RecentlyUsedFiles recent(list);
    int listed = 0;
    for (const char* prefix : {"child", "parent"})
        for (int i = 0; i < notesEach; ++i)
            listed += recent.lastUsedDate("/notes/" + std::string(prefix) + std::to_string(i)).has_value();
    EXPECT_EQ(listed, 2 * notesEach);
}

TEST_F(RecentDocumentsTest, TheDesktopsPrivacySettingDecidesWhetherItRemembers)
{
    if (!test::onPath("glib-compile-schemas"))
        GTEST_SKIP() << "glib-compile-schemas is not installed";
    const auto schemas = [&](const char* name, const char* rememberDefault) {
        const auto dir = xdg.dir("data") / name;
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "org.gnome.desktop.privacy.gschema.xml")
            << "<schemalist><schema id=\"org.gnome.desktop.privacy\" path=\"/org/gnome/desktop/privacy/\">"
               "<key name=\"remember-recent-files\" type=\"b\"><default>"
            << rememberDefault << "</default></key></schema></schemalist>\n";
        const pid_t compiler = test::spawn({"glib-compile-schemas", dir.string()});
        int status = -1;
        ::waitpid(compiler, &status, 0);
        EXPECT_EQ(status, 0);
        return dir;
    };
    EXPECT_FALSE(RecentDocuments::desktopRemembersRecentFiles(schemas("off", "false")));
    EXPECT_TRUE(RecentDocuments::desktopRemembersRecentFiles(schemas("on", "true")));
    const auto none = xdg.dir("data") / "none";
    std::filesystem::create_directories(none);
    EXPECT_TRUE(RecentDocuments::desktopRemembersRecentFiles(none)); // not installed: remembers
}

TEST_F(RecentDocumentsTest, BackgroundNotesReachTheDesktopsList)
{
    RecentDocuments::noteUsesInBackground({{notes.string(), at(firstOfMarch)}});
    ASSERT_TRUE(RecentDocuments::waitUntilNoted(test::safetyLimit));
    EXPECT_EQ(RecentlyUsedFiles(list).lastUsedDate(notes), at(firstOfMarch));
}

TEST_F(RecentDocumentsTest, ALockHeldOrPlantedDelaysANoteOnlyBriefly)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& lockFile)> plant;
    };
    int holder = -1; // another program's hold on the lock
    const Case cases[] = {
        {"held by another program",
         [&](const std::filesystem::path& lockFile) {
             holder = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
             ASSERT_EQ(::flock(holder, LOCK_EX), 0);
         }},
        {"a dangling link",
         [](const std::filesystem::path& lockFile) {
             std::filesystem::create_symlink("made-by-lock", lockFile);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(list);
        auto lockFile = list;
        lockFile += ".lock";
        std::filesystem::remove(lockFile);
        ASSERT_NO_FATAL_FAILURE(c.plant(lockFile));
        std::atomic<bool> done{false};
        std::thread noter([&] {
            EXPECT_TRUE(RecentDocuments::noteUses(list, {{notes.string(), at(firstOfMarch)}}));
            done = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + test::safetyLimit;
        while (!done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(done) << "the note waits for the lock";
        if (holder >= 0)
            ::close(std::exchange(holder, -1)); // lets a stuck note go, so a failure ends
        noter.join();
        EXPECT_EQ(RecentlyUsedFiles(list).lastUsedDate(notes), at(firstOfMarch));
        EXPECT_FALSE(std::filesystem::exists(list.parent_path() / "made-by-lock"));
    }
}

} // namespace
} // namespace tarnivo
