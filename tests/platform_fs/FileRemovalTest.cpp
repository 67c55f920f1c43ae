#include "platform/fs/FileRemoval.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/core/TempFolder.h"

using namespace tarnivo;
namespace fs = std::filesystem;

TEST(FileRemoval, AFolderGoesWithEverythingInItButNothingALinkLeadsTo)
{
    test::TempFolder tree, outside;
    std::ofstream(outside.path / "precious") << "x";
    fs::create_directories(tree.path / "doomed" / "deep" / "er");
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

    if (geteuid() == 0)
        GTEST_SKIP() << "root may change every folder";
    fs::create_directories(tree.path / "locked" / "inner");
    std::ofstream(tree.path / "locked" / "inner" / "f") << "x";
    fs::permissions(tree.path / "locked" / "inner", fs::perms::owner_read | fs::perms::owner_exec,
                    fs::perm_options::replace);
    const auto denied = removeItem((tree.path / "locked").string());
    fs::permissions(tree.path / "locked" / "inner", fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_TRUE(denied);
    EXPECT_EQ(denied->code, EACCES);
}
