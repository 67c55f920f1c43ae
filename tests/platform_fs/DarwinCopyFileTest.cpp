/*
 * Checks file copies on real files: what is carried over, what is left after a stopped, failed or
 * killed copy, and what happens when the source changes meanwhile. The tests steer the copier
 * through its progress callback, which gets the number of bytes copied so far and returns whether
 * to go on; in it they stop the copy, end the process, hold it or rewrite the source. Until a copy
 * is complete its data is in a hidden file beside the destination, with ".copying-" in its name,
 * and helpers look for such files.
 */
#include "platform/fs/DarwinCopyFile.h"
#include "core/Uuid.h"
#include "tests/core/SafetyLimit.h"
#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace tarnivo {
namespace {

std::string contents(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void put(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The iterator reports hidden files too, so a partial copy left behind makes this false.
bool onlyNamesIn(const std::filesystem::path& folder, std::set<std::string> names)
{
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        found.insert(entry.path().filename().string());
    return found == names;
}

// The hidden partial copies in `folder`, by name, with their bytes.
std::map<std::string, std::string> partialCopies(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (const auto name = entry.path().filename().string(); name.find(".copying-") != std::string::npos)
            found[name] = contents(entry.path());
    return found;
}

// Waits until the file system's clock (it moves in ticks of a few milliseconds) has passed `file`'s
// change time, so a change made now shows in that time.
void waitForTheClockToPass(const std::filesystem::path& file, const std::filesystem::path& probe)
{
    struct stat changed {};
    struct stat now {};
    ASSERT_EQ(::stat(file.c_str(), &changed), 0);
    const auto deadline = std::chrono::steady_clock::now() + test::safetyLimit;
    // Goes round until the probe's stamp is later than the file's. An equal stamp isn't enough: a
    // change made then could leave the file's change time as it was.
    do {
        put(probe, "");
        // With no times given, the probe is stamped with the current time, which also renews the
        // change time read below.
        ASSERT_EQ(::utimensat(AT_FDCWD, probe.c_str(), nullptr, 0), 0);
        ASSERT_EQ(::stat(probe.c_str(), &now), 0);
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    } while (now.st_ctim.tv_sec == changed.st_ctim.tv_sec && now.st_ctim.tv_nsec <= changed.st_ctim.tv_nsec);
}

TEST(DarwinCopyFileTest, CopiesDataModeTimesAndUserAttributes)
{
    test::TempFolder temp;
    const auto source = temp.path / "src";
    // Two whole chunks and 17 bytes, so the copy also has to deal with a short last piece.
    const std::string data(DarwinCopyFile::chunkSize * 2 + 17, 'x');
    put(source, data);
    ::chmod(source.c_str(), 0640);
    // Set after the data has been written, since writing moves the modification time on. The 500
    // nanoseconds show whether the copy keeps more than whole seconds.
    const timespec times[2] = {{1000, 0}, {2000, 500}};
    ::utimensat(AT_FDCWD, source.c_str(), times, 0);
    // Not every file system takes user attributes; where this one doesn't, the check below is left
    // out.
    const bool withAttribute = ::setxattr(source.c_str(), "user.tag", "v", 1, 0) == 0;

    std::vector<std::int64_t> reports;
    DarwinCopyFile copier;
    put(temp.path / "dst", "old");
    copier.copyItem(source, temp.path / "dst", [&](std::int64_t n) {
        reports.push_back(n);
        return true;
    });
    EXPECT_EQ(contents(temp.path / "dst"), data);
    ASSERT_FALSE(reports.empty());
    // Reports give the running total, so the last one equals the file's size.
    EXPECT_EQ(reports.back(), static_cast<std::int64_t>(data.size()));
    struct stat info {};
    ASSERT_EQ(::stat((temp.path / "dst").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_mtim.tv_sec, 2000);
    EXPECT_EQ(info.st_mtim.tv_nsec, 500);
    if (withAttribute) {
        char value[4] = {};
        // The call returns the length of the value, 1 for "v".
        EXPECT_EQ(::getxattr((temp.path / "dst").c_str(), "user.tag", value, sizeof value), 1);
    }
    copier.copyItem(source, temp.path / "again"); // no callback
    EXPECT_EQ(contents(temp.path / "again"), data);
    EXPECT_TRUE(onlyNamesIn(temp.path, {"src", "dst", "again"}));
}

TEST(DarwinCopyFileTest, AStoppedOrFailedCopyLeavesTheDestinationAsItWas)
{
    test::TempFolder temp;
    put(temp.path / "src", std::string(100, 'n'));
    put(temp.path / "dst", "old bytes");
    DarwinCopyFile copier;
    try {
        // Returning false from the callback ends the copy with ECANCELED.
        copier.copyItem(temp.path / "src", temp.path / "dst", [](std::int64_t) { return false; });
        FAIL() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ECANCELED);
    }
    EXPECT_EQ(contents(temp.path / "dst"), "old bytes");
    EXPECT_THROW(copier.copyItem(temp.path / "none", temp.path / "dst"), std::system_error);
    // The destination's folder doesn't exist; like the missing source, this throws and leaves
    // nothing behind.
    EXPECT_THROW(copier.copyItem(temp.path / "src", temp.path / "no folder" / "dst"), std::system_error);
    EXPECT_TRUE(onlyNamesIn(temp.path, {"src", "dst"}));
}

TEST(DarwinCopyFileTest, APartialCopyWhoseCopierDiedGoesWithTheNextCopyToTheSamePlace)
{
    test::TempFolder temp;
    const auto destination = temp.path / "dst";
    put(temp.path / "old", std::string(DarwinCopyFile::chunkSize * 3, 'o'));
    put(temp.path / "src", std::string(DarwinCopyFile::chunkSize * 3, 'd'));
    // A process of its own, because the partial file has to outlive its copier. Leaving through
    // _exit runs no destructors, so the copier gets no chance to remove the file.
    const pid_t killed = fork();
    if (killed == 0) { // dies at its first report
        try {
            DarwinCopyFile().copyItem(temp.path / "old", destination, [](std::int64_t) -> bool { _exit(0); });
        } catch (...) {
        }
        // Reached if the copy threw or ended without a report. The parent expects status 0, which
        // the callback alone gives.
        _exit(1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto abandoned = partialCopies(temp.path);
    ASSERT_EQ(abandoned.size(), 1u);
    // These bytes are all 'o', while the later copies write 'd', so the abandoned file can be
    // recognised by its content.
    const std::string abandonedBytes = abandoned.begin()->second;
    EXPECT_FALSE(abandonedBytes.empty());
    put(temp.path / ".dst.copying-by hand", "by hand");
    // Like the file above, this one resembles a partial copy but wasn't made by a copier, here
    // with a random UUID in upper case. Both must survive the copies below.
    const std::string usersOwn = ".dst.copying-" + Uuid::random().toUpperString();
    put(temp.path / usersOwn, "the user's");

    // A copy held at its first report: its own partial file stays through another copy's sweep.
    std::promise<void> started, release;
    std::thread running([&] {
        bool first = true;
        try {
            DarwinCopyFile().copyItem(temp.path / "src", destination, [&](std::int64_t) {
                // Blocks at the first report only; later ones pass straight through.
                if (std::exchange(first, false)) {
                    started.set_value();
                    release.get_future().wait();
                }
                return true;
            });
        } catch (const std::system_error& error) {
            ADD_FAILURE() << error.what();
            // If the copy fails before its first report, the main thread is still woken. The check
            // is needed because a promise can be set only once.
            if (first)
                started.set_value();
        }
    });
    ASSERT_EQ(started.get_future().wait_for(test::safetyLimit), std::future_status::ready);
    const auto whileRunning = partialCopies(temp.path);
    // The running copy's own file and the two made by hand; the abandoned one went when this copy
    // began.
    EXPECT_EQ(whileRunning.size(), 3u);
    for (const auto& [name, bytes] : whileRunning)
        EXPECT_NE(bytes, abandonedBytes) << "the dead copier's partial file is still there";
    DarwinCopyFile().copyItem(temp.path / "src", destination);
    // The second copy has finished and removed its own partial file, while that of the held copy
    // is still there with its bytes unchanged.
    EXPECT_EQ(partialCopies(temp.path), whileRunning);
    release.set_value();
    running.join();
    EXPECT_EQ(partialCopies(temp.path),
              (std::map<std::string, std::string>{{".dst.copying-by hand", "by hand"}, {usersOwn, "the user's"}}));
    EXPECT_EQ(contents(destination), contents(temp.path / "src"));
}

TEST(DarwinCopyFileTest, ASourceChangedWhileCopiedIsCopiedAgainOrTheCopyFails)
{
    // The probe has a folder of its own, so the check of the names in temp sees the copier's files
    // alone.
    test::TempFolder temp, clock;
    const auto source = temp.path / "src";
    const auto destination = temp.path / "dst";
    // Version 0 is all 'a', version 1 all 'b', and so on, at one size, so a change can't be told
    // from the length.
    const auto version = [](int n) { return std::string(DarwinCopyFile::chunkSize * 3, char('a' + n)); };
    struct Case {
        int changes;
        bool copied;
    };
    // One change is made good by another attempt. When the source changes in each attempt allowed,
    // the copier gives up with EAGAIN.
    for (const auto& c : {Case{1, true}, Case{DarwinCopyFile::attemptsWhileChanging, false}}) {
        SCOPED_TRACE(c.changes);
        put(source, version(0));
        put(destination, "old");
        int changed = 0;
        // The highest value, so that the very first report counts as the start of an attempt.
        std::int64_t last = INT64_MAX;
        // At each attempt's first report the source is rewritten whole, at the same size.
        const auto change = [&](std::int64_t copied) {
            // The count grows within an attempt and falls back when the next begins, so a report
            // no higher than the last marks a new attempt.
            if (copied <= last && changed < c.changes) {
                // Without this wait the rewrite could get the same change time as the version
                // before and go unnoticed.
                waitForTheClockToPass(source, clock.path / "probe");
                put(source, version(++changed));
            }
            last = copied;
            return true;
        };
        try {
            DarwinCopyFile().copyItem(source, destination, change);
            EXPECT_TRUE(c.copied);
            // A mixture of two versions would fail here. The texts are compared inside
            // EXPECT_TRUE, so a failure doesn't print several chunks of data.
            EXPECT_TRUE(contents(destination) == version(c.changes)) << "neither version";
        } catch (const std::system_error& error) {
            EXPECT_FALSE(c.copied) << error.what();
            EXPECT_EQ(error.code().value(), EAGAIN);
            EXPECT_EQ(contents(destination), "old");
        }
        // Shows that the copier made as many attempts as the case needs, and didn't stop early.
        EXPECT_EQ(changed, c.changes);
        EXPECT_TRUE(onlyNamesIn(temp.path, {"src", "dst"}));
    }
}

TEST(DarwinCopyFileTest, ALinkIsCopiedAsALink)
{
    test::TempFolder temp;
    // The target doesn't exist, so following the link would find nothing to copy; the copy must
    // hold the same relative target.
    std::filesystem::create_symlink("elsewhere", temp.path / "link");
    DarwinCopyFile().copyItem(temp.path / "link", temp.path / "copy");
    EXPECT_EQ(std::filesystem::read_symlink(temp.path / "copy"), "elsewhere");
}

} // namespace
} // namespace tarnivo
