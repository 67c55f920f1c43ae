/*
 * Runs AtomicFile and its Writer on real files in a temporary folder and judges them by file
 * contents and by the names left there. One test sweeps the folder while a writer is still
 * uncommitted; the other notes a file's version, creates a writer, changes the file behind it and
 * then commits. In both the writer has to exist before the interference, because that overlap is
 * what is being tested.
 */
#include "core/AtomicFile.h"

#include <fstream>
#include <functional>
#include <set>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/core/TempFolder.h"

namespace tarnivo {
namespace {

std::string textOf(const std::filesystem::path& file) { return AtomicFile::read(file).value_or("<none>"); }

std::set<std::string> namesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The writer comes back uncommitted, so the caller decides what happens to the folder between the
// append and the commit.
AtomicFile::Writer writerOf(const std::filesystem::path& path, const std::string& text)
{
    auto made = AtomicFile::Writer::create(path, std::nullopt);
    EXPECT_TRUE(made) << (made ? "" : made.error().message);
    AtomicFile::Writer writer = std::move(made).value();
    writer.append(text);
    return writer;
}

// Only what a writer that died left goes: a live writer's file (of this process or another) is locked
// until its rename, and names that are not a writer's, or no regular file, stay.
TEST(AtomicFileTest, TheSweepRemovesOnlyTemporariesNoLiveWriterHolds)
{
    test::TempFolder folder;
    const auto file = folder.path / "list.xml";
    std::ofstream(file) << "old";
    // Near misses of a temporary's name: a five-character ending, no leading dot, a hyphen in the
    // ending, another file's name. The last two do end in six letters, so what keeps them is being
    // a folder and a symbolic link.
    const std::set<std::string> others = {".list.xml.Ab3xY", "list.xml.Ab3xYz", ".list.xml.Ab3x-z",
                                          ".other.Ab3xYz", ".list.xml.folder", ".list.xml.linked"};
    for (const auto& name : others)
        if (name != ".list.xml.folder" && name != ".list.xml.linked")
            std::ofstream(folder.path / name) << "not ours";
    std::filesystem::create_directory(folder.path / ".list.xml.folder");
    std::filesystem::create_symlink("list.xml", folder.path / ".list.xml.linked");
    std::ofstream(folder.path / ".list.xml.tarnivo-Dead01") << "a writer killed before its rename";
    std::ofstream(folder.path / ".list.xml.tarnivo-dead02") << std::string(100000, 'x');
    // Named as writers named their files before the marker, or as a user may name a backup.
    std::ofstream(folder.path / ".list.xml.backup") << "an earlier writer's, or the user's";

    AtomicFile::Writer live = writerOf(file, "new");
    const auto before = namesIn(folder.path);
    AtomicFile::removeAbandonedTemporaries(file);
    auto left = namesIn(folder.path);
    EXPECT_FALSE(left.contains(".list.xml.tarnivo-Dead01"));
    EXPECT_FALSE(left.contains(".list.xml.tarnivo-dead02"));
    EXPECT_TRUE(left.contains(".list.xml.backup")) << "a name without the marker is left unless asked";
    for (const auto& name : others)
        EXPECT_TRUE(left.contains(name)) << name;
    // With the live writer's file the folder held 11 names: the target, six others, two dead
    // temporaries, the backup and the live one. The sweep has to leave 9.
    EXPECT_EQ(left.size(), before.size() - 2) << "the live writer's file went";

    AtomicFile::removeAbandonedTemporaries(file, AtomicFile::EarlierNames::remove);
    left = namesIn(folder.path);
    EXPECT_FALSE(left.contains(".list.xml.backup")) << "beside a file of ours alone, earlier names go too";
    for (const auto& name : others)
        EXPECT_TRUE(left.contains(name)) << name;

    ASSERT_EQ(live.commit(), std::nullopt);
    EXPECT_EQ(textOf(file), "new");
    EXPECT_EQ(namesIn(folder.path).size(), others.size() + 1) << "the live writer left its file";
}

// A writer told what the file was when its content was made renames only while it still is; otherwise
// the other's save stays and nothing of the writer's is left.
TEST(AtomicFileTest, ACommitIfUnchangedKeepsASaveMadeSinceTheRead)
{
    test::TempFolder folder;
    const auto file = folder.path / "list.xml";
    const auto other = folder.path / "other";
    struct Case {
        const char* name;
        const char* before; // none: no file
        std::function<void()> meanwhile;
        bool commits;
    };
    const auto saveByRename = [&] {
        std::ofstream(other) << "theirs";
        std::filesystem::rename(other, file);
    };
    const auto rewriteInPlace = [&] { std::ofstream(file, std::ios::trunc) << "THEIRS"; };
    const auto touch = [&] {
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // Moves the modification time by one nanosecond and keeps the access time. The modulo
        // keeps tv_nsec in the range utimensat accepts: 999,999,999 becomes 0 rather than
        // 1,000,000,000.
        const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec, (st.st_mtim.tv_nsec + 1) % 1'000'000'000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    };
    const auto remove = [&] { std::filesystem::remove(file); };
    const Case cases[] = {
        {"unchanged", "old", [] {}, true},
        {"still missing", nullptr, [] {}, true},
        {"saved by a rename", "old", saveByRename, false},
        {"made meanwhile", nullptr, saveByRename, false},
        {"rewritten in place", "old", rewriteInPlace, false},
        {"only its date moved", "old", touch, false},
        {"removed", "old", remove, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file);
        if (c.before)
            std::ofstream(file) << c.before;
        const auto version = AtomicFile::versionOf(file);
        AtomicFile::Writer writer = writerOf(file, "ours");
        c.meanwhile();
        // Taken after the interference and before the commit, so a refused commit is compared with
        // what the other side left, including no file at all.
        const std::string theirs = std::filesystem::exists(file) ? textOf(file) : "<none>";
        const auto error = writer.commitIfUnchanged(version);
        if (c.commits) {
            EXPECT_EQ(error, std::nullopt);
            EXPECT_EQ(textOf(file), "ours");
        } else {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code, AtomicFile::Writer::changedMeanwhile);
            EXPECT_EQ(textOf(file), theirs);
        }
        // The writer is still in scope here, so its temporary must be gone through the commit
        // itself and not through the destructor. In the "removed" case the folder is empty and the
        // loop has nothing to check.
        for (const auto& name : namesIn(folder.path))
            EXPECT_EQ(name, "list.xml") << "left beside the file";
    }
}

} // namespace
} // namespace tarnivo
