/*
 * These tests delete real trees through `removeItem`, which answers with nothing on success and
 * otherwise with an error carrying an errno code and a message. One test checks how far removal
 * reaches, another what an error says about the failing path. Permission failures are provoked in
 * a forked child, whose exit status carries the result back to the parent. The last test checks
 * that a crash of such a child is reported as a failure and not taken for a skip.
 */
#include "platform/fs/FileRemoval.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>

#include "tests/core/TempFolder.h"
#include "tests/platform_fs/TempTree.h"

using namespace tarnivo;
namespace fs = std::filesystem;

TEST(FileRemoval, AFolderGoesWithEverythingInItButNothingALinkLeadsTo)
{
    test::TempFolder tree, outside;
    std::ofstream(outside.path / "precious") << "x";
    fs::create_directories(tree.path / "doomed" / "deep" / "er");
    // A line break here and bytes that are not UTF-8 in the next name: removal has to pass names
    // on as raw bytes.
    std::ofstream(tree.path / "doomed" / "two\nlines") << "x";
    std::ofstream(tree.path / "doomed" / "deep" / "bad\xff\xfe") << "x";
    fs::create_directory_symlink(outside.path, tree.path / "doomed" / "deep" / "link");
    fs::create_symlink(outside.path / "precious", tree.path / "doomed" / "file-link");

    EXPECT_EQ(removeItem((tree.path / "doomed").string()), std::nullopt);
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree.path / "doomed")));
    EXPECT_TRUE(fs::exists(outside.path / "precious"));

    // A link given itself goes alone.
    fs::create_directory_symlink(outside.path, tree.path / "top-link");
    EXPECT_EQ(removeItem((tree.path / "top-link").string()), std::nullopt);
    EXPECT_TRUE(fs::exists(outside.path / "precious"));
}

TEST(FileRemoval, ErrorsNameThePath)
{
    test::TempFolder tree;
    const auto missing = removeItem((tree.path / "missing").string());
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->code, ENOENT);
    EXPECT_NE(missing->message.find("missing"), std::string::npos);

    // Permission bits stop no removal by root: the locked half runs in a child that has dropped to an
    // unprivileged user, in a folder of its own.
    fs::permissions(tree.path, fs::perms::all, fs::perm_options::replace);
    const std::string root = tree.path.string();
    // The child can return only an exit status of 8 bits, so these two values must differ from
    // EACCES and from the 254 that `runUnprivileged` keeps for itself.
    constexpr int outOfReach = 200, notDenied = 201;
    const auto status = tarnivo::testing::runUnprivileged([&] {
        const fs::path mine = fs::path(root) / "mine";
        std::error_code error;
        if (!fs::create_directories(mine / "locked" / "inner", error))
            return outOfReach;
        std::ofstream(mine / "locked" / "inner" / "f") << "x";
        // Without write permission `inner` can still be listed and entered, but `f` can't be
        // unlinked from it. The failure thus arises below the folder given, and the message has to
        // name `inner`.
        fs::permissions(mine / "locked" / "inner", fs::perms::owner_read | fs::perms::owner_exec,
                        fs::perm_options::replace);
        const auto denied = removeItem((mine / "locked").string());
        // Write access comes back before any return, or `f` could not be removed at cleanup by an
        // ordinary user.
        fs::permissions(mine / "locked" / "inner", fs::perms::owner_all, fs::perm_options::replace);
        if (!denied || denied->message.find("inner") == std::string::npos)
            return notDenied;
        return denied->code;
    });
    if (!status)
        GTEST_SKIP() << "cannot drop privileges here";
    if (*status == outOfReach)
        GTEST_SKIP() << "the temporary folder is closed to other users";
    EXPECT_EQ(*status, EACCES);
}

TEST(FileRemoval, ACrashedUnprivilegedChildFailsTheTest)
{
    std::optional<int> status;
    // The macro catches the failure that `runUnprivileged` adds, so the expected crash does not
    // fail this test; the assignment to `status` still takes effect.
    EXPECT_NONFATAL_FAILURE(status = tarnivo::testing::runUnprivileged([] {
                                ::kill(::getpid(), SIGKILL);
                                return 0;
                            }),
                            "died of signal");
    ASSERT_TRUE(status) << "a crash passed as a skip";
    EXPECT_EQ(*status, tarnivo::testing::diedOfSignal(SIGKILL));
}
