/*
 * Files are moved to the trash and renamed on the real file system, and both operations must
 * neither overwrite nor lose anything. The trash tests share a fixture that points the XDG data
 * folder at a temporary place, so the trash of the user running them stays untouched. A trashed
 * item ends up as two files, the item under "files" and a matching record under "info", and the
 * tests check both. The rename tests expect an error value on refusal and nothing on success.
 */
#include "platform/fs/RenameItem.h"
#include "platform/fs/Trash.h"

#include "tests/core/UtilsTestSupport.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

using namespace tarnivo;
namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives an empty string, the same as an empty file, so the tests
// compare with text that is not empty.
std::string contents(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// `trash` is worked out from `xdg` and must stay declared after it, since members are initialised
// in order of declaration. It is only a path; nothing here creates the folder.
struct MoveToTrash : ::testing::Test {
    test::ScopedXdg xdg;
    test::TempFolder items;
    fs::path trash = xdg.dir("data") / "Trash";
};

} // namespace

TEST_F(MoveToTrash, ItemsGoToTheHomeTrashWithTheirInfoAndNothingIsOverwritten)
{
    fs::create_directories(items.path / "folder" / "inner");
    std::ofstream(items.path / "folder" / "inner" / "kept") << "inner";
    std::ofstream(items.path / "outside") << "outside";
    fs::create_symlink(items.path / "outside", items.path / "link");
    // Hostile names travel as they are and are escaped only in the info file.
    for (const std::string name : {"folder", "link", "two words%25\nline", "naïve.txt", "-rf"}) {
        SCOPED_TRACE(name);
        // The folder and the link exist already. The other items are made here with their own name
        // as content, which the check on "naïve.txt" further down relies on.
        if (!fs::exists(fs::symlink_status(items.path / name)))
            std::ofstream(items.path / name) << name;
        const auto trashed = Trash::moveToTrash(items.path / name);
        ASSERT_TRUE(trashed) << trashed.error().message;
        EXPECT_FALSE(fs::exists(fs::symlink_status(items.path / name)));
        EXPECT_EQ(trashed->file, trash / "files" / name);
        EXPECT_EQ(trashed->infoFile, trash / "info" / (name + ".trashinfo"));
        const std::string info = contents(trashed->infoFile);
        // `rfind` with position 0 can match only at the start, so a result of 0 means the info
        // file begins with this text.
        EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + Trash::escapedPath((items.path / name).string()) +
                                 "\nDeletionDate=", 0), 0u) << info;
        EXPECT_TRUE(std::regex_search(info, std::regex("\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$")))
            << info;
    }
    EXPECT_EQ(contents(trash / "files" / "folder" / "inner" / "kept"), "inner");
    // The link moved as a link, and its target stayed in place.
    EXPECT_TRUE(fs::is_symlink(trash / "files" / "link"));
    EXPECT_EQ(contents(items.path / "outside"), "outside");
    // Slashes stay, and other characters are escaped byte by byte: "ï" is two bytes in UTF-8 and
    // becomes "%C3%AF".
    EXPECT_EQ(Trash::escapedPath("/a b/100%/naïve\n"), "/a%20b/100%25/na%C3%AFve%0A");

    // A second item of a name already in the trash takes the next free one; the first stays.
    std::ofstream(items.path / "naïve.txt") << "second";
    const auto again = Trash::moveToTrash(items.path / "naïve.txt");
    ASSERT_TRUE(again);
    // The number goes before the extension and starts at 2.
    EXPECT_EQ(again->file, trash / "files" / "naïve.2.txt");
    EXPECT_EQ(contents(trash / "files" / "naïve.txt"), "naïve.txt");
    EXPECT_EQ(contents(again->file), "second");
}

TEST_F(MoveToTrash, AFailureLeavesTheItemAndTheTrashAsTheyWere)
{
    std::ofstream(items.path / "kept") << "kept";
    const auto missing = Trash::moveToTrash(items.path / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ENOENT);
    // A folder that can't be written keeps its item, and no info file is left behind.
    fs::permissions(items.path, fs::perms::owner_read | fs::perms::owner_exec);
    const auto refused = Trash::moveToTrash(items.path / "kept");
    // Permissions are restored before any assertion, as a failed ASSERT leaves the test at once
    // and the folder must still be removable.
    fs::permissions(items.path, fs::perms::owner_all);
    // Root may move the item out despite the permission bits, so the refusal is checked only for
    // other users.
    if (::geteuid() != 0) {
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().code, EACCES);
        EXPECT_EQ(contents(items.path / "kept"), "kept");
        // The info folder has to be empty again, otherwise the trash would list an item it doesn't
        // hold.
        EXPECT_TRUE(fs::is_empty(trash / "info"));
    }
    // The trash never goes into itself.
    ASSERT_TRUE(fs::exists(trash / "files"));
    EXPECT_FALSE(Trash::moveToTrash(trash / "files"));
    EXPECT_FALSE(Trash::moveToTrash("/"));
}

TEST(RenameItem, AnExistingItemIsNeverReplacedAndNamesStayInTheirFolder)
{
    test::TempFolder tree;
    std::ofstream(tree.path / "a") << "a";
    std::ofstream(tree.path / "b") << "b";
    const auto taken = renameNoReplace((tree.path / "a").string(), (tree.path / "b").string());
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->code, EEXIST);
    EXPECT_EQ(contents(tree.path / "a"), "a");
    EXPECT_EQ(contents(tree.path / "b"), "b");
    EXPECT_EQ(renameNoReplace((tree.path / "a").string(), (tree.path / "c d").string()), std::nullopt);
    EXPECT_EQ(contents(tree.path / "c d"), "a");
    EXPECT_FALSE(fs::exists(tree.path / "a"));

    struct Case {
        std::string name;
        bool accepted;
    };
    // An empty result means the name is accepted. Names that are empty, are "." or "..", or
    // contain a slash would lead elsewhere than to a new item in the same folder. The last one is
    // given its length because a plain literal would end at the NUL and pass as "a".
    for (const auto& [name, accepted] : std::vector<Case>{{"report.txt", true}, {".hidden", true},
                                                         {"-rf", true}, {"", false}, {".", false},
                                                         {"..", false}, {"../up", false}, {"a/b", false},
                                                         {std::string("a\0b", 3), false}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(!checkNewFileName(name), accepted);
    }
}

TEST(RenameItem, AFolderMovedIntoItselfIsRefusedSayingSo)
{
    test::TempFolder tree;
    fs::create_directories(tree.path / "folder" / "inner");
    // Through a link to it too: the folder is the same one.
    fs::create_directory_symlink(tree.path / "folder", tree.path / "alias");
    // A direct child, a deeper place and the same deeper place through the link: comparing path
    // text alone would miss the third.
    for (const auto& to : {tree.path / "folder" / "folder", tree.path / "folder" / "inner" / "moved",
                           tree.path / "alias" / "inner" / "moved"}) {
        SCOPED_TRACE(to.string());
        const auto refused = renameNoReplace((tree.path / "folder").string(), to.string());
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->code, EINVAL);
        EXPECT_NE(refused->message.find("can't be moved into itself"), std::string::npos) << refused->message;
        EXPECT_TRUE(fs::is_directory(tree.path / "folder" / "inner"));
    }
}
