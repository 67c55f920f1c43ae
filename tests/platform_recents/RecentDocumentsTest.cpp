/*
 * Exercises noting file uses in the desktop's recently used list with real files, processes and
 * GLib's own bookmark writer. The fixture keeps the list in a scratch data folder; tests write
 * through noteUses and read back through RecentlyUsedFiles or as raw text. Notes that could block
 * on an odd list run in a forked child with a deadline. For the merging tests, traced halts a
 * child at chosen system calls so that the parent can save the same list at that very moment, and
 * the entries of both sides are counted afterwards.
 */
#include "platform/recents/RecentDocuments.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <future>
#include <iterator>
#include <set>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/AtomicFile.h"

#include "platform/recents/RecentlyUsedFiles.h"
#include "tests/core/PlantedLocks.h"
#include "tests/core/ProcessTestSupport.h"
#include "tests/core/SafetyLimit.h"
#include "tests/core/UtilsTestSupport.h"

namespace tarnivo {
namespace {

// Reads byte for byte, white space and NULs included, so a damaged list can be compared exactly. A
// file that cannot be opened gives an empty string.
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
    // Every date of an entry is the same `when`, so the expected last use does not depend on which
    // of them is read.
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
    // Declared first because the paths below are initialised from it, in the order of declaration.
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
    // The other program's entry keeps its date: 2026-01-01T00:00:00Z is 1767225600.
    EXPECT_EQ(recent.lastUsedDate("/elsewhere/paper.pdf"), at(1767225600));
    // The list said noon and the note said midnight of the same day, so the expected date lies 12
    // * 3600 = 43200 seconds after the noted one.
    EXPECT_EQ(recent.lastUsedDate(notes), at(firstOfMarch + 12 * 3600));
    EXPECT_EQ(recent.lastUsedDate(old), at(firstOfMarch - 86400 * 30));
    EXPECT_EQ(recent.lastUsedDate(folder), at(firstOfMarch + 86400));
    const std::string text = textOf(list);
    // The other program's entries are all text/plain, so this type can only stem from the folder's
    // entry.
    EXPECT_NE(text.find("inode/directory"), std::string::npos);
    EXPECT_NE(text.find("name=\"tarnivo\""), std::string::npos);

    // Noting the same uses again changes nothing, so the list is not written.
    struct stat before {};
    // A list replaced by renaming a new file over it gets another inode, so an equal inode number
    // shows that no such write took place, even within one tick of the clock.
    ASSERT_EQ(::stat(list.c_str(), &before), 0);
    ASSERT_TRUE(RecentDocuments::noteUses(list, {{old.string(), at(firstOfMarch - 86400 * 30)}}));
    struct stat after {};
    ASSERT_EQ(::stat(list.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);

    // A later use moves the date on.
    ASSERT_TRUE(RecentDocuments::noteUses(list, {{notes.string(), at(firstOfMarch + 86400 * 2)}}));
    // A new reader, so the answer comes from the file as it is now and not from what `recent` read
    // earlier.
    EXPECT_EQ(RecentlyUsedFiles(list).lastUsedDate(notes), at(firstOfMarch + 86400 * 2));
}

TEST_F(RecentDocumentsTest, AListThatIsNoPlainWritableFileIsLeftAsItIs)
{
    const std::string damaged = "not a bookmark file";
    // `make` puts the list in place, and `unchanged` is asked in the parent after the child has
    // tried to note a use.
    struct Case {
        const char* name;
        std::function<void()> make;
        std::function<bool()> unchanged;
    };
    // The inner lambda copies the text, as it outlives the parameter it is made from.
    const auto textStays = [&](std::string text) { return [this, text] { return textOf(list) == text; }; };
    const auto fifo = xdg.dir("data") / "fifo";
    // The title goes before the first <info>, into the entry for paper.pdf. The rest stays a
    // well-formed list, so the title alone is the reason to refuse it.
    const auto titled = [&](const std::string& title) {
        std::string text = otherProgramsList(notes);
        text.insert(text.find("<info>"), "<title>" + title + "</title>");
        return text;
    };
    const Case cases[] = {
        {"damaged", [&] { std::ofstream(list) << damaged; }, textStays(damaged)},
        // Another program's title, which the parser would cut at the NUL, and a byte that is no UTF-8.
        {"holding a NUL", [&] { std::ofstream(list) << titled(std::string("Quar\0terly report", 18)); },
         textStays(titled(std::string("Quar\0terly report", 18)))},
        {"not UTF-8", [&] { std::ofstream(list) << titled("Quarterly \xff report"); },
         textStays(titled("Quarterly \xff report"))},
        {"read-only",
         [&] {
             std::ofstream(list) << otherProgramsList(notes);
             std::filesystem::permissions(list, std::filesystem::perms(0444));
         },
         [&] {
             // Renaming a new file over the list needs write permission on the folder, not on the
             // list, so mode 0444 would not by itself prevent a replacement. Hence both the text
             // and the mode are compared.
             return textOf(list) == otherProgramsList(notes) &&
                    std::filesystem::status(list).permissions() == std::filesystem::perms(0444);
         }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0); },
         [&] { return std::filesystem::is_fifo(list); }},
        {"a link to a FIFO",
         [&] {
             // The FIFO lies beside the list, so the check can tell a link that was replaced by a
             // file from one that still leads to the FIFO.
             ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
             std::filesystem::create_symlink(fifo, list);
         },
         [&] { return std::filesystem::is_symlink(list) && std::filesystem::is_fifo(fifo); }},
        {"a link to a device", [&] { std::filesystem::create_symlink("/dev/zero", list); },
         [&] { return std::filesystem::is_symlink(list); }},
        {"too large to read",
         [&] {
             std::ofstream(list) << otherProgramsList(notes);
             // Pads a valid list with zero bytes to one byte over the limit, the smallest size
             // that has to be refused.
             std::filesystem::resize_file(list, RecentDocuments::maxListSize + 1);
         },
         [&] { return std::filesystem::file_size(list) == RecentDocuments::maxListSize + 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a link leaves its target alone, so the FIFO is removed separately; otherwise
        // mkfifo would fail on the existing name in the next case that makes it.
        std::filesystem::remove(list);
        std::filesystem::remove(fifo);
        c.make();
        // A reader stuck on a FIFO is let go by a writer, so a failure ends the test instead of hanging it.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        // The exit status is turned round: 0 means that noteUses declined. _exit skips
        // destructors, so the child does not clear away the fixture's folder under the parent.
        if (child == 0)
            _exit(RecentDocuments::noteUses(list, {{notes.string(), at(firstOfMarch)}}) ? 1 : 0);
        // WIFEXITED(-1) is false, so a child still running at the deadline counts as stuck below
        // and is killed and reaped.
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
    // A relative target is resolved from the link's folder, here to data/synced/recent.xbel,
    // whatever the working directory.
    std::filesystem::create_symlink("synced/recent.xbel", list);
    ASSERT_TRUE(RecentDocuments::noteUses(list, {{folder.string(), at(firstOfMarch)}}));
    // A rename onto the link's own name would have put a regular file in its place.
    EXPECT_TRUE(std::filesystem::is_symlink(list));
    EXPECT_EQ(RecentlyUsedFiles(real).lastUsedDate(folder), at(firstOfMarch));
    EXPECT_EQ(RecentlyUsedFiles(real).lastUsedDate("/elsewhere/paper.pdf"), at(1767225600));
    // The list is replaced by a new file, so the mode has to be carried over for 0640 to survive.
    EXPECT_EQ(std::filesystem::status(real).permissions(), std::filesystem::perms(0640));
}

TEST_F(RecentDocumentsTest, TwoProgramsNotingAtOnceKeepEveryEntry)
{
    constexpr int notesEach = 100;
    // The prefixes keep the paths of the two processes apart, so 100 + 100 = 200 entries must be
    // listed. If both read the same list and wrote in turn, the second would drop the first one's
    // entry.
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
    // Runs before the waitpid, so that both processes note at the same time.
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

// A note killed before its rename leaves its temporary file (of megabytes, for a long list); the next
// note removes it, but not the one of a note still writing.
TEST_F(RecentDocumentsTest, ANoteRemovesTheTemporariesOfNotesKilledMidWrite)
{
    std::ofstream(list) << otherProgramsList(notes);
    const auto dead = xdg.dir("data") / ".recently-used.xbel.Ab3xYz";
    std::ofstream(dead) << std::string(1 << 20, 'x');
    // This writer lives to the end of the test, so its temporary file stands for a note still in
    // progress.
    auto writing = AtomicFile::Writer::create(list, 0600);
    ASSERT_TRUE(writing);
    std::set<std::string> temporaries;
    // The lock file, recently-used.xbel.lock, has no leading dot and so is not counted.
    const auto temporariesNow = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(xdg.dir("data")))
            if (entry.path().filename().string().starts_with(".recently-used.xbel."))
                names.insert(entry.path().filename().string());
        return names;
    };
    const auto before = temporariesNow();
    // The planted file and the live writer's own: this proves that both match the name pattern
    // before the note runs.
    ASSERT_EQ(before.size(), 2u);
    ASSERT_TRUE(RecentDocuments::noteUses(list, {{folder.string(), at(firstOfMarch)}}));
    const auto after = temporariesNow();
    EXPECT_FALSE(after.contains(dead.filename().string()));
    // One is left, the live writer's; the note's own temporary must be gone as well, having become
    // the list.
    EXPECT_EQ(after.size(), 1u) << "the live note's temporary went";
    EXPECT_EQ(RecentlyUsedFiles(list).lastUsedDate(folder), at(firstOfMarch));
}

// Another program saving the list with GLib's bookmark file, which takes no lock, while a note is between
// its read and its rename: the note reads and merges again, so neither loses an entry. The other program
// saves exactly there, as this test traces the note's process and saves while it makes its temporary
// file durable.
class OtherProgramSavesTest : public RecentDocumentsTest {
  protected:
    // The other program's save of one entry of its own.
    void otherProgramSaves(int index)
    {
        GBookmarkFile* bookmarks = g_bookmark_file_new();
        g_bookmark_file_load_from_file(bookmarks, list.c_str(), nullptr); // none at first
        const std::string uri = "file:///elsewhere/theirs-" + std::to_string(index);
        // Setting the type creates the entry if the URI is not listed yet; what was loaded stays
        // beside it.
        g_bookmark_file_set_mime_type(bookmarks, uri.c_str(), "text/plain");
        g_bookmark_file_add_application(bookmarks, uri.c_str(), "viewer", "viewer %u");
        GError* error = nullptr;
        EXPECT_TRUE(g_bookmark_file_to_file(bookmarks, list.c_str(), &error)) << (error ? error->message : "");
        g_clear_error(&error);
        g_bookmark_file_free(bookmarks);
        // The tests pass this counter as the next index, so the entries are theirs-0, theirs-1 and
        // so on without gaps.
        ++saves;
    }

    // Differs from the 0 and 1 that the tests' own children return.
    static constexpr int untraceable = 77;

    // Where the traced note stands: making its temporary file durable, or about to give it the list's name.
    enum class Step { fsync, rename };

    // Runs `notes` in a traced child; at each fsync of a note's temporary file and at the first rename
    // after it, `at` is given the step and the round of the note (from 1). The child's exit status,
    // `untraceable` where tracing is not permitted.
    int traced(const std::function<int()>& notes, const std::function<void(Step, int)>& at)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            // The child asks to be traced and then stops itself, which lets the parent set the
            // options before the first note makes a system call.
            if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
                ::_exit(untraceable);
            ::raise(SIGSTOP);
            ::_exit(notes());
        }
        EXPECT_GT(child, 0);
        // A note that waits for ever ends the test instead of hanging it.
        std::promise<void> ended;
        // ptrace requests must come from the thread that traces, so the loop stays on the calling
        // thread, and this one merely kills. A killed child is no longer reported as stopped,
        // which ends the loop.
        std::thread watchdog([child, done = ended.get_future()] {
            if (done.wait_for(test::safetyLimit) == std::future_status::timeout)
                ::kill(child, SIGKILL);
        });
        int status = -1;
        int fsyncsOfNote = 0;
        bool renamed = false;
        bool started = false;
        // The child stands still from one waitpid to the PTRACE_SYSCALL at the end of the turn, so
        // whatever `at` does happens entirely between two steps of the note.
        while (::waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
            int signal = 0;
            if (!started) {
                // This first stop is the child's own SIGSTOP, which is not passed on. TRACESYSGOOD
                // adds 0x80 to system call stops, to tell them from a real SIGTRAP, and EXITKILL
                // ends the child if the tracer dies.
                started = true;
                ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
            } else if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
                __ptrace_syscall_info info {};
                // A system call stops the child on entry and again on exit. Taking the entry alone
                // counts each call once and runs `at` before the call has any effect.
                if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) > 0 &&
                    info.op == PTRACE_SYSCALL_INFO_ENTRY) {
                    // The first argument is a descriptor, and its link under /proc names the file.
                    // A note that needs two rounds counts 1, 2; the fsync of the folder then sets
                    // 0, so the next note starts at 1 again.
                    if (info.entry.nr == SYS_fsync) {
                        std::error_code ec;
                        const auto file = std::filesystem::read_symlink(
                            "/proc/" + std::to_string(child) + "/fd/" + std::to_string(info.entry.args[0]), ec);
                        if (file.filename().string().starts_with(".recently-used.xbel.")) {
                            renamed = false;
                            at(Step::fsync, ++fsyncsOfNote);
                        } else if (std::filesystem::is_directory(file, ec)) {
                            fsyncsOfNote = 0; // renamed: the note is done
                        }
                    } else if ((info.entry.nr == SYS_rename || info.entry.nr == SYS_renameat ||
                                info.entry.nr == SYS_renameat2) &&
                               fsyncsOfNote > 0 && !std::exchange(renamed, true)) {
                        // A round may rename more than once, for instance to put a displaced file
                        // back, but only the first rename after the fsync is reported. A count of
                        // 0 leaves out renames before a note's first fsync.
                        at(Step::rename, fsyncsOfNote);
                    }
                }
            } else {
                // A real signal is handed back to the child on resuming. System call stops leave
                // 0, or the child would be sent a SIGTRAP it never had.
                signal = WSTOPSIG(status);
            }
            ::ptrace(PTRACE_SYSCALL, child, nullptr, signal);
        }
        // Has to come before the join, which would otherwise last until the safety limit.
        ended.set_value();
        watchdog.join();
        EXPECT_TRUE(WIFEXITED(status)) << "the traced notes did not end: " << status;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Asks once for each index from 0 to count - 1, so an entry listed twice cannot make up for a
    // lost one.
    int listedOf(const char* prefix, int count)
    {
        RecentlyUsedFiles recent(list);
        int listed = 0;
        for (int i = 0; i < count; ++i)
            listed += recent.lastUsedDate(prefix + std::to_string(i)).has_value();
        return listed;
    }

    int saves = 0;
};

TEST_F(OtherProgramSavesTest, ASaveBetweenTheReadAndTheRenameIsMergedNotLost)
{
    constexpr int notesMade = 50;
    // The first lambda runs in the child, whose variables the parent never sees, so its result
    // travels as the exit status. The second runs in the parent, where `saves` is counted.
    const int status = traced(
        [&] {
            int noted = 0;
            for (int i = 0; i < notesMade; ++i)
                noted += RecentDocuments::noteUses(list, {{"/notes/ours-" + std::to_string(i), at(firstOfMarch + i)}});
            return noted == notesMade ? 0 : 1;
        },
        [&](Step step, int round) {
            // Saving in later rounds too would keep the list changing under the note; after one
            // save the second round can finish.
            if (step == Step::fsync && round == 1) // the first round of each note
                otherProgramSaves(saves);
        });
    if (status == untraceable)
        GTEST_SKIP() << "processes may not be traced here";
    EXPECT_EQ(status, 0) << "a note failed";
    // Shows that each of the 50 notes really was interrupted once, without which the counts below
    // would prove little.
    EXPECT_EQ(saves, notesMade);
    EXPECT_EQ(listedOf("/elsewhere/theirs-", saves), saves);
    EXPECT_EQ(listedOf("/notes/ours-", notesMade), notesMade);
}

// The other program's save lands after the note's last look, as its rename begins: the file that rename
// displaced is seen, put back and merged.
TEST_F(OtherProgramSavesTest, ASaveAtTheRenameItselfIsPutBackAndMerged)
{
    constexpr int notesMade = 20;
    const int status = traced(
        [&] {
            int noted = 0;
            for (int i = 0; i < notesMade; ++i)
                noted += RecentDocuments::noteUses(list, {{"/notes/ours-" + std::to_string(i), at(firstOfMarch + i)}});
            return noted == notesMade ? 0 : 1;
        },
        [&](Step step, int round) {
            // At the entry of the rename the note has made its checks, but the list's name still
            // leads to the old file.
            if (step == Step::rename && round == 1)
                otherProgramSaves(saves);
        });
    if (status == untraceable)
        GTEST_SKIP() << "processes may not be traced here";
    EXPECT_EQ(status, 0) << "a note failed";
    EXPECT_EQ(saves, notesMade);
    EXPECT_EQ(listedOf("/elsewhere/theirs-", saves), saves);
    EXPECT_EQ(listedOf("/notes/ours-", notesMade), notesMade);
    // Neither the note's own file nor the list it displaced may stay behind under a temporary
    // name.
    for (const auto& entry : std::filesystem::directory_iterator(xdg.dir("data")))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".recently-used.xbel.")) << entry.path();
}

TEST_F(OtherProgramSavesTest, AListSavedAtEveryRoundStopsTheNoteAfterABoundedNumber)
{
    int rounds = 0;
    // Success is status 0 here as well, but it means that noteUses gave up and returned false.
    const int status = traced(
        [&] { return RecentDocuments::noteUses(list, {{notes.string(), at(firstOfMarch)}}) ? 1 : 0; },
        [&](Step step, int round) {
            if (step == Step::fsync) {
                // Keeps the number of the latest round. A save meets every round, so this ends at
                // the limit.
                rounds = round;
                otherProgramSaves(saves);
            }
        });
    if (status == untraceable)
        GTEST_SKIP() << "processes may not be traced here";
    EXPECT_EQ(status, 0) << "the note answered that it wrote";
    EXPECT_EQ(rounds, RecentDocuments::maxWriteRounds);
    EXPECT_EQ(listedOf("/elsewhere/theirs-", saves), saves);
    // Giving up leaves the note out altogether; the other program's entries are all kept.
    EXPECT_FALSE(RecentlyUsedFiles(list).lastUsedDate(notes));
    for (const auto& entry : std::filesystem::directory_iterator(xdg.dir("data")))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".recently-used.xbel.")) << entry.path();
}

TEST_F(RecentDocumentsTest, TheDesktopsPrivacySettingDecidesWhetherItRemembers)
{
    if (!test::onPath("glib-compile-schemas"))
        GTEST_SKIP() << "glib-compile-schemas is not installed";
    // Compiles a schema whose default plays the part of the user's choice, so each answer needs
    // just a folder of its own. The compiler must have ended before the folder is used.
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
    // g_settings_new ends the program if a schema is not installed, so an empty folder also shows
    // that the lookup copes with a missing one.
    const auto none = xdg.dir("data") / "none";
    std::filesystem::create_directories(none);
    EXPECT_TRUE(RecentDocuments::desktopRemembersRecentFiles(none)); // not installed: remembers
}

TEST_F(RecentDocumentsTest, BackgroundNotesReachTheDesktopsList)
{
    RecentDocuments::noteUsesInBackground({{notes.string(), at(firstOfMarch)}});
    // The write happens in the background, so reading the list before this returns could find no
    // entry yet.
    ASSERT_TRUE(RecentDocuments::waitUntilNoted(test::safetyLimit));
    EXPECT_EQ(RecentlyUsedFiles(list).lastUsedDate(notes), at(firstOfMarch));
}

TEST_F(RecentDocumentsTest, ALockHeldOrPlantedDelaysANoteOnlyBriefly)
{
    for (const auto& way : test::PlantedLock::ways()) {
        SCOPED_TRACE(way.name);
        // The list of the previous turn goes too, or its entry with the same date would pass for
        // this turn's.
        std::filesystem::remove(list);
        auto lockFile = list;
        lockFile += ".lock";
        std::filesystem::remove(lockFile);
        test::PlantedLock planted(way, lockFile);
        // A fatal failure inside a helper leaves that helper alone, so the test has to ask before
        // it goes on.
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(planted.endsWhileItStands([&] {
            // The note must still be written and answer true: a lock that cannot be had delays it
            // but does not make it fail.
            EXPECT_TRUE(RecentDocuments::noteUses(list, {{notes.string(), at(firstOfMarch)}}));
        })) << "the note waits for the lock";
        EXPECT_EQ(RecentlyUsedFiles(list).lastUsedDate(notes), at(firstOfMarch));
        EXPECT_FALSE(std::filesystem::exists(list.parent_path() / test::madeByLock));
    }
}

} // namespace
} // namespace tarnivo
