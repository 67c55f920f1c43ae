/*
 * Exercises the copying of a cache file between its local place and a shared one, first with bare
 * files handed to mirror, then with ContentIndex objects that know the shared copy by path or by
 * bookmark. A mirror lets the newer file win by modification date, subject to checks for recent
 * writes, format and open use, so the tests date their files by hand once they are written.
 * Outcomes are read from results, log lines, file bytes and inodes, since a finished copy is
 * renamed over its destination and gives the name a new inode.
 */
#include "caches/LMDBEnvironment.h"
#include "caches/SQLite.h"
#include "caches/index/ContentIndex.h"
#include "core/ActivityController.h"
#include "core/RunLoop.h"
#include "platform/bookmarks/Bookmark.h"
#include "tests/caches_index/CacheRegistryTestSupport.h"

#include <cmath>
#include <functional>
#include <future>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>

namespace tarnivo {
namespace {

using testing::CacheRegistryFixture;
using Result = ContentIndex::MirrorResult;

// What make puts under a name: missing writes nothing, empty a file of no bytes, sqlite the SQLite
// header with filler behind it, and legacy the filler alone, so that the first bytes tell the two
// apart.
enum class Kind { missing, sqlite, legacy, empty };

struct ContentIndexMirrorTest : CacheRegistryFixture {
    // A whole second well before now, so that files dated from it are outside the busy window.
    double base = std::floor(durationToSeconds(run.clock->now().time_since_epoch())) - 1000;

    // Returns the bytes it wrote, so that a case can compare both sides afterwards. For missing
    // and empty these are the same, and only the existence of the file tells them apart.
    std::vector<std::uint8_t> make(const std::filesystem::path& file, Kind kind, double secondsSince1970,
                                   char fill)
    {
        std::vector<std::uint8_t> bytes;
        if (kind == Kind::sqlite) {
            // The length is given because the header ends in a zero byte, which a conversion from
            // the plain literal would cut off.
            const std::string header("SQLite format 3\0", 16);
            bytes.assign(header.begin(), header.end());
        }
        // More than 3 MiB, so that a copy has progress to report on its way. The total size is
        // odd, so no even block size divides it and a copy in such blocks ends with a short one.
        // The fill letter tells the local file from the remote one.
        if (kind == Kind::sqlite || kind == Kind::legacy)
            bytes.resize(bytes.size() + 3 * 1024 * 1024 + 17, static_cast<std::uint8_t>(fill));
        if (kind == Kind::missing)
            return bytes;
        testing::writeBytes(file, bytes);
        // The helper takes an offset from the clock's present, so the absolute date is turned into
        // one.
        setModifiedFromNow(file, secondsSince1970 - durationToSeconds(run.clock->now().time_since_epoch()));
        return bytes;
    }
};

TEST_F(ContentIndexMirrorTest, TheNewerCopyReplacesTheOlderOne)
{
    const double now = durationToSeconds(run.clock->now().time_since_epoch());
    // A missing local file is filled even from a copy 10 seconds old. With both present, a remote
    // dated 119 seconds back or 60 ahead counts as busy unless alwaysSync is set. Dates compare in
    // whole seconds: base + 0.1 and base + 0.5 are equal, even with alwaysSync. A newer sqlite
    // file does not overwrite a legacy remote, though it does overwrite an empty one, and a newer
    // legacy remote does replace a sqlite local.
    struct Case {
        Kind local;
        double localDate;
        Kind remote;
        double remoteDate;
        bool alwaysSync;
        Result result;
        const char* logLine;
    } cases[] = {
        {Kind::missing, 0, Kind::missing, 0, false, Result::nothingCopied, "Mirror: no sync required."},
        {Kind::missing, 0, Kind::sqlite, now - 10, false, Result::remoteCopiedToLocal, "Mirror: Remote "},
        {Kind::sqlite, base, Kind::sqlite, now - 119, false, Result::nothingCopied, "DB file appears busy: "},
        {Kind::sqlite, base, Kind::sqlite, now + 60, false, Result::nothingCopied, "DB file appears busy: "},
        {Kind::sqlite, base, Kind::sqlite, now - 119, true, Result::remoteCopiedToLocal, "Mirror: Remote "},
        {Kind::sqlite, base + 0.1, Kind::sqlite, base + 0.5, false, Result::nothingCopied, "Mirror: no sync required."},
        {Kind::sqlite, base + 0.5, Kind::sqlite, base + 0.1, true, Result::nothingCopied, "Mirror: no sync required."},
        {Kind::sqlite, base, Kind::legacy, base - 100, false, Result::nothingCopied, "with a different cache format."},
        {Kind::sqlite, base, Kind::empty, base - 100, false, Result::localCopiedToRemote, "Mirror: Local "},
        {Kind::sqlite, base - 100, Kind::legacy, base, false, Result::remoteCopiedToLocal, "Mirror: Remote "},
        {Kind::legacy, base, Kind::missing, 0, false, Result::localCopiedToRemote, "Mirror: Local "},
    };
    int n = 0;
    for (const auto& c : cases) {
        // New names for each case keep the files of one out of the next. n goes up on the
        // following line, so failure messages show one more than the number in the file names.
        const auto local = folder.path / ("local" + std::to_string(n));
        const auto remote = folder.path / ("remote" + std::to_string(n++));
        const auto localBytes = make(local, c.local, c.localDate, 'l');
        const auto remoteBytes = make(remote, c.remote, c.remoteDate, 'r');
        // Several cases expect the same text, so each one compares with the count before its own
        // call.
        const int before = logged(c.logLine);
        EXPECT_EQ(ContentIndex::mirror(*services.scripted, local, remote, c.alwaysSync), c.result) << n;
        EXPECT_EQ(logged(c.logLine), before + 1) << n << " " << c.logLine;
        // After a copy both sides hold the winner's bytes. With nothing copied each side keeps its
        // own.
        const auto& expectedLocal = c.result == Result::remoteCopiedToLocal ? remoteBytes : localBytes;
        const auto& expectedRemote = c.result == Result::localCopiedToRemote ? localBytes : remoteBytes;
        // Checked besides the bytes, which are empty for a missing file as well as for an empty
        // one.
        EXPECT_EQ(std::filesystem::exists(local), c.local != Kind::missing || c.result == Result::remoteCopiedToLocal);
        EXPECT_EQ(testing::readBytes(local), expectedLocal) << n;
        EXPECT_EQ(testing::readBytes(remote), expectedRemote) << n;
    }
    EXPECT_EQ(logged("Mirror Error"), 0);
}

// Runs what other threads post only once the main thread has run it, so a test can act between two
// progress reports of a copy.
class StepByStepMainQueue final : public MainQueueBackend {
  public:
    explicit StepByStepMainQueue(std::shared_ptr<RunLoop> loop) : loop(std::move(loop)) {}
    void post(std::function<void()> work) override
    {
        // Work posted by the main thread is only queued. Waiting for it here would block the very
        // thread that has to run it.
        if (loop->isMainThread())
            return loop->post(std::move(work));
        std::promise<void> done;
        auto ran = done.get_future();
        // The capture by reference relies on the posting thread waiting below until the work has
        // run. afterEach comes before set_value, so what it does, such as a cancel, is in place
        // before the poster goes on.
        loop->post([&] {
            work();
            afterEach();
            done.set_value();
        });
        ran.wait();
    }
    void postAfter(Clock::Duration delay, std::function<void()> work) override
    {
        // Delayed work is not waited for and does not trigger afterEach.
        loop->postAfter(delay, std::move(work));
    }
    bool isMainThread() const override { return loop->isMainThread(); }

    // Called on the main thread after each piece of work posted by another thread. The default
    // does nothing, so it can be called without a check.
    std::function<void()> afterEach = [] {};

  private:
    std::shared_ptr<RunLoop> loop;
};

TEST_F(ContentIndexMirrorTest, AStopDuringTheCopyLeavesTheDestinationAsItWas)
{
    const auto local = folder.path / "local.tncachedb";
    const auto remote = folder.path / "remote.tncachedb";
    const auto localBytes = make(local, Kind::sqlite, base, 'l');
    // Older than the local file, so the copy goes outward and there is something under the
    // destination name that it could damage.
    make(remote, Kind::sqlite, base - 100, 'r');
    const auto remoteBefore = testing::readBytes(remote);

    auto stepwise = std::make_shared<StepByStepMainQueue>(run.loop);
    std::shared_ptr<ActivityItem> stopped;
    stepwise->afterEach = [&] {
        // The cancel waits for a percentage above zero, so that the copy is under way and not
        // merely announced. stopped makes it happen once and shows later that it did happen.
        for (const auto& item : services.activities->items())
            if (!stopped && item->displayTitle() == "Mirroring Cache File. Please Wait..." && item->canCancel() &&
                item->currentItemPercentage().value_or(0) > 0) {
                stopped = item;
                EXPECT_EQ(item->currentItemTarget(), remote);
                item->cancel();
            }
    };
    MainQueue::bind(stepwise);
    // mirror runs on a second thread because the stepwise queue waits only for posts from other
    // threads. The main thread meanwhile turns the loop in runUntil; a plain get() here would
    // leave each thread waiting for the other.
    auto result = std::async(std::launch::async,
                             [&] { return ContentIndex::mirror(*services.scripted, local, remote, false); });
    ASSERT_TRUE(run.loop->runUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    // The hook refers to locals of this test, so the plain loop is bound again before they go.
    MainQueue::bind(run.loop);
    // A cancel is answered like a mirror that had nothing to do, not as an error.
    EXPECT_EQ(result.get(), Result::nothingCopied);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(testing::readBytes(remote), remoteBefore);
    EXPECT_EQ(logged("Mirror cancelled by user."), 1);
    EXPECT_EQ(logged("Mirror Error"), 0);
    EXPECT_TRUE(services.alerts.empty());
    EXPECT_TRUE(std::ranges::none_of(services.activities->items(),
                                     [](const auto& item) { return item->displayTitle().starts_with("Mirroring"); }));
    // An unfinished copy is not yet under its final name, so a leftover is looked for among the
    // hidden files of the folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}

struct MirrorCacheTest : ContentIndexMirrorTest {
    // A real cache file whose stored information counts `items`.
    void cacheFile(const std::filesystem::path& file, std::int64_t items, double secondsSince1970)
    {
        {
            // The object ends with this block, before the file is dated, so that nothing it writes
            // can move the date afterwards.
            ContentIndex index(services, file);
            index.documentInfo.numberOfFSItems = items;
            index.saveDocumentInfo();
        }
        setModifiedFromNow(file, secondsSince1970 - durationToSeconds(run.clock->now().time_since_epoch()));
    }
};

TEST_F(MirrorCacheTest, AnOpenCacheIsNeverMirroredAndASharedURLGetsItsBookmark)
{
    const auto local = folder.path / "local.tncachedb";
    const auto remote = folder.path / "remote.tncachedb";
    cacheFile(local, 1, base - 100);
    ContentIndex index(services, local, std::nullopt, std::nullopt, remote); // the copy is not there yet
    // With no file at the shared path there is nothing to make a bookmark from.
    EXPECT_FALSE(index.remoteDBBookmark);
    // 100 seconds newer than the local copy, so a mirror would replace the local file. The
    // unchanged inode below shows that it did not.
    cacheFile(remote, 2, base);
    // A copy replaces the file by a rename: a new inode.
    struct stat before {}, after {};
    ASSERT_EQ(::stat(local.c_str(), &before), 0);

    index.open();
    index.mirrorIfNeeded(true);
    index.close();
    ASSERT_EQ(::stat(local.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(logged("is open, not mirrored."), 1);
    // The bookmark is made even though the open cache kept the copy from being mirrored.
    ASSERT_TRUE(index.remoteDBBookmark);
    EXPECT_EQ(*Bookmark::resolve(*index.remoteDBBookmark), remote);

    // Closed now, so the shared copy comes in, and the same object holds the new information: 2
    // where it had 1.
    index.mirrorIfNeeded(false);
    EXPECT_EQ(index.documentInfo.numberOfFSItems, 2);
}

// Every mirror out writes the shared copy anew (another inode): the next launch's cache object, made
// with the saved bookmark, still finds its copy, renews the bookmark and mirrors to it.
TEST_F(MirrorCacheTest, ACopyWrittenOutTwiceIsFoundAgainAfterARestart)
{
    const auto local = folder.path / "local.tncachedb";
    const auto remote = folder.path / "remote.tncachedb";
    cacheFile(remote, 1, base - 300);
    // The local dates rise through the test (base - 200, base - 100, base - 50), so the local file
    // is the newer side each time and the copy goes outward.
    cacheFile(local, 2, base - 200);
    // Each earlier copy keeps its inode in use, so that no new copy is given an old inode number again.
    int kept = 0;
    const auto keepCopy = [&] { std::filesystem::create_hard_link(remote, folder.path / std::to_string(++kept)); };
    std::optional<std::vector<std::uint8_t>> saved;
    {
        keepCopy();
        ContentIndex index(services, local, std::nullopt, std::nullopt, remote);
        index.mirrorIfNeeded(true);
        keepCopy();
        cacheFile(local, 3, base - 100);
        index.mirrorIfNeeded(true);
        saved = index.remoteDBBookmark;
    }
    ASSERT_TRUE(saved);
    // No path is passed, only the bookmark, so the shared file has to be found through it.
    ContentIndex restarted(services, local, std::nullopt, std::nullopt, std::nullopt, saved);
    restarted.resolveRemoteDBBookmark();
    EXPECT_EQ(restarted.remoteDBFile, remote);
    EXPECT_EQ(logged("Failed to resolve remote DB bookmark"), 0);
    ASSERT_TRUE(restarted.remoteDBBookmark);
    EXPECT_EQ(*Bookmark::resolve(*restarted.remoteDBBookmark), remote); // renewed: it names this very file
    cacheFile(local, 4, base - 50);
    restarted.mirrorIfNeeded(true);
    // A new object on the shared file reads what is stored there, not what restarted holds in
    // memory.
    EXPECT_EQ(ContentIndex(services, remote).documentInfo.numberOfFSItems, 4);
}

// What lies under a shared copy's name, as far as a mirror could change it: its kind, inode, size and
// date, the text of a link and the bytes of a file (through a link too).
struct Standing {
    mode_t type = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;
    std::string linkText;
    std::vector<std::uint8_t> bytes;
    bool operator==(const Standing&) const = default;
};

Standing standing(const std::filesystem::path& path)
{
    Standing s;
    struct stat info {};
    // lstat looks at a link itself, not at what it leads to. With nothing under the name the
    // default value is returned, so two absent states compare equal.
    if (::lstat(path.c_str(), &info) != 0)
        return s;
    // The date is one number of nanoseconds, so a rewrite within the same second shows too.
    // linkText and bytes stay empty here and are filled below where they apply.
    s = {info.st_mode & S_IFMT, info.st_ino, info.st_size, info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec};
    if (S_ISLNK(info.st_mode))
        s.linkText = std::filesystem::read_symlink(path).string();
    // The test follows links, so the bytes kept for a link are those of its target. It leaves out
    // a FIFO, which would hold up a reader until somebody wrote to it.
    if (std::filesystem::is_regular_file(path))
        s.bytes = testing::readBytes(path);
    return s;
}

// A copy that is mirrored out is renamed over the old one, so a cache object finds another inode under
// the name at its next launch. It takes that as its shared copy only when it is a cache file it opens as
// its own; everything else there is "replaced": never written, truncated or replaced, and the local copy
// is left as it was, whichever of the two is newer.
TEST_F(MirrorCacheTest, OnlyACacheFileOfOursUnderTheNameIsTakenForTheSharedCopy)
{
    const auto local = folder.path / "local.tncachedb";
    const auto shared = folder.path / "Team.tncachedb";
    const auto elsewhere = folder.path / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    // Three blocks of 4096 filler bytes with the magic at the given offset: enough to pass a look
    // at the first bytes, but not to be opened as a cache.
    const auto lookAlike = [](const std::string& magic, std::size_t at) {
        std::vector<std::uint8_t> bytes(3 * 4096, 0x5a);
        std::copy(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return bytes;
    };
    const auto otherProgramsDatabase = [](const std::filesystem::path& file) {
        SQLite db;
        db.open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        db.execute("CREATE TABLE notes (body TEXT);");
        db.execute("INSERT INTO notes VALUES ('keep me');");
        db.close();
    };
    const auto otherProgramsStore = [](const std::filesystem::path& file) {
        // noSubDir makes the path the data file itself instead of a folder, and noLock keeps a
        // lock file from appearing beside it.
        auto environment = lmdb::Environment::make(file.string(),
                                                   lmdb::Environment::Flags::noSubDir | lmdb::Environment::Flags::noLock,
                                                   4, std::nullopt, 1 << 20);
        environment->openDatabase(std::string("Other"), lmdb::Database::Flags::create)
            ->put(std::string("keep me"), std::string("k"), lmdb::Database::PutFlags::none);
    };
    // mirroredOut and taken both mean that the file was accepted as the shared copy, and for
    // mirroredOut the item count is checked as well. replaced means that it was refused and must
    // stand untouched.
    enum class Outcome { mirroredOut, taken, replaced };
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make; // makes the thing under the name
        Outcome outcome;
    } cases[] = {
        {"a cache file of ours", [&](const auto& at) { cacheFile(at, 7, base - 300); }, Outcome::mirroredOut},
        {"a legacy cache file of ours", [&](const auto& at) { legacyFile(at); }, Outcome::taken},
        {"the SQLite header, then garbage",
         [&](const auto& at) { testing::writeBytes(at, lookAlike(std::string("SQLite format 3\0", 16), 0)); },
         Outcome::replaced},
        {"an LMDB meta page's magic, then garbage",
         [&](const auto& at) { testing::writeBytes(at, lookAlike(std::string("\xde\xc0\xef\xbe", 4), 16)); },
         Outcome::replaced},
        {"another program's SQLite database", [&](const auto& at) { otherProgramsDatabase(at); }, Outcome::replaced},
        {"another program's LMDB file", [&](const auto& at) { otherProgramsStore(at); }, Outcome::replaced},
        {"a link to another program's SQLite database",
         [&](const auto& at) {
             otherProgramsDatabase(elsewhere / "notes.db");
             std::filesystem::create_symlink(elsewhere / "notes.db", at);
         },
         Outcome::replaced},
        {"a link to a cache file of ours elsewhere",
         [&](const auto& at) {
             // The file behind the link would open as one of our caches, and still the link is
             // refused: what counts is the thing under the name, not where it leads.
             cacheFile(elsewhere / "other.tncachedb", 9, base - 300);
             std::filesystem::create_symlink(elsewhere / "other.tncachedb", at);
         },
         Outcome::replaced},
        {"a FIFO", [&](const auto& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, Outcome::replaced},
        {"a folder", [&](const auto& at) { std::filesystem::create_directory(at); }, Outcome::replaced},
    };
    // Log lines add up over the rounds, so the expected number of refusals is carried along with
    // them.
    int replaced = 0;
    int made = 0;
    for (const auto& c : cases)
        for (const bool plantedIsNewer : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (plantedIsNewer ? ", newer than the local copy" : ", older"));
            std::filesystem::remove_all(elsewhere / "");
            std::filesystem::create_directory(elsewhere);
            // The local date, base - 200, lies between the two dates given to the planted thing,
            // base - 300 and base - 100, so each kind is tried as the older and as the newer side.
            cacheFile(local, 2, base - 200);
            cacheFile(shared, 1, base - 300);
            // Made from the file that is removed just below, so the index will find something else
            // under the bookmarked path.
            const auto bookmark = *Bookmark::bookmarkData(shared);
            // The bookmarked file's inode stays in use, so nothing made under the name is given it again.
            const auto kept = folder.path / ("kept" + std::to_string(++made));
            std::filesystem::create_hard_link(shared, kept);
            std::filesystem::remove(shared);
            // A failed ASSERT inside a maker leaves only its lambda. The macro turns that into an
            // end of the whole test.
            ASSERT_NO_FATAL_FAILURE(c.make(shared));
            // Dated after it is made, since making it sets a date of its own, and before the
            // snapshots, which include the date.
            setModifiedFromNow(shared, (plantedIsNewer ? base - 100 : base - 300) -
                                           durationToSeconds(run.clock->now().time_since_epoch()));
            const Standing planted = standing(shared);
            // For anything but a link the text is empty and no file is found, so both snapshots
            // are the default and compare equal.
            const Standing linkedTo = standing(planted.linkText);
            const Standing localBefore = standing(local);

            ContentIndex index(services, local, std::nullopt, std::nullopt, std::nullopt, bookmark);
            index.mirrorIfNeeded(true);
            run.loop->runUntilIdle();

            if (c.outcome == Outcome::replaced) {
                ++replaced;
                EXPECT_EQ(standing(shared), planted);
                EXPECT_EQ(standing(planted.linkText), linkedTo); // a link's file, if any
                EXPECT_EQ(standing(local), localBefore);
                // A refusal leaves the shared path unset and the old bookmark as it was.
                EXPECT_FALSE(index.remoteDBFile);
                EXPECT_EQ(index.remoteDBBookmark, bookmark);
                EXPECT_EQ(logged("bookmarked file was replaced"), replaced);
            } else {
                EXPECT_EQ(index.remoteDBFile, shared);
                EXPECT_NE(index.remoteDBBookmark, bookmark) << "the bookmark was made again";
            }
            if (c.outcome == Outcome::mirroredOut) {
                // An older planted file (7 items) is overwritten with the local 2 items. A newer
                // one is the source of the copy and keeps its 7.
                EXPECT_EQ(ContentIndex(services, shared).documentInfo.numberOfFSItems, plantedIsNewer ? 7 : 2);
            }
            // remove_all clears a file, a link or a folder alike and does not follow a link.
            // Removing kept then lets go of the inode it held.
            std::filesystem::remove_all(shared);
            std::filesystem::remove(kept);
        }
    EXPECT_EQ(logged("Mirror Error"), 0);
}

TEST_F(MirrorCacheTest, DiscardingTheLocalCopyNeedsTheSharedOneInPlace)
{
    const auto local = folder.path / "local.tncachedb";
    const auto remote = folder.path / "remote.tncachedb";
    cacheFile(local, 1, base);
    {
        // In a block of its own, so that this object is gone before another is made for the same
        // file. Without a shared place there is nothing to restore from, so the call refuses.
        ContentIndex unshared(services, local);
        EXPECT_FALSE(unshared.discardLocalAndRestoreSharedCopy(10));
    }
    ContentIndex index(services, local, std::nullopt, std::nullopt, remote);
    EXPECT_FALSE(index.discardLocalAndRestoreSharedCopy(10)); // no shared copy: the local file stays
    EXPECT_EQ(index.documentInfo.numberOfFSItems, 1);
    EXPECT_TRUE(std::filesystem::exists(local));

    cacheFile(remote, 2, base - 100); // older, and still it replaces the local copy
    index.open();
    // The argument is how many seconds to wait for the cache to be closed. With 0 and the index
    // still open the call gives up at once.
    EXPECT_FALSE(index.discardLocalAndRestoreSharedCopy(0));
    EXPECT_EQ(logged("Not restoring local.tncachedb: still open after 0.0s."), 1);
    index.close();
    // The object's own information is read anew with the file: 2 items where it had 1.
    EXPECT_TRUE(index.discardLocalAndRestoreSharedCopy(10));
    EXPECT_EQ(index.documentInfo.numberOfFSItems, 2);
}

} // namespace
} // namespace tarnivo
