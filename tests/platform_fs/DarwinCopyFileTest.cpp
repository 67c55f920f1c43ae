#include "platform/fs/DarwinCopyFile.h"
#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <sys/xattr.h>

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

bool onlyNamesIn(const std::filesystem::path& folder, std::set<std::string> names)
{
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        found.insert(entry.path().filename().string());
    return found == names;
}

TEST(DarwinCopyFileTest, CopiesDataModeTimesAndUserAttributes)
{
    test::TempFolder temp;
    const auto source = temp.path / "src";
    const std::string data(DarwinCopyFile::chunkSize * 2 + 17, 'x');
    put(source, data);
    ::chmod(source.c_str(), 0640);
    const timespec times[2] = {{1000, 0}, {2000, 500}};
    ::utimensat(AT_FDCWD, source.c_str(), times, 0);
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
    EXPECT_EQ(reports.back(), static_cast<std::int64_t>(data.size()));
    struct stat info {};
    ASSERT_EQ(::stat((temp.path / "dst").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_mtim.tv_sec, 2000);
    EXPECT_EQ(info.st_mtim.tv_nsec, 500);
    if (withAttribute) {
        char value[4] = {};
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
        copier.copyItem(temp.path / "src", temp.path / "dst", [](std::int64_t) { return false; });
        FAIL() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ECANCELED);
    }
    EXPECT_EQ(contents(temp.path / "dst"), "old bytes");
    EXPECT_THROW(copier.copyItem(temp.path / "none", temp.path / "dst"), std::system_error);
    EXPECT_THROW(copier.copyItem(temp.path / "src", temp.path / "no folder" / "dst"), std::system_error);
    EXPECT_TRUE(onlyNamesIn(temp.path, {"src", "dst"}));
}

TEST(DarwinCopyFileTest, ALinkIsCopiedAsALink)
{
    test::TempFolder temp;
    std::filesystem::create_symlink("elsewhere", temp.path / "link");
    DarwinCopyFile().copyItem(temp.path / "link", temp.path / "copy");
    EXPECT_EQ(std::filesystem::read_symlink(temp.path / "copy"), "elsewhere");
}

} // namespace
} // namespace tarnivo
