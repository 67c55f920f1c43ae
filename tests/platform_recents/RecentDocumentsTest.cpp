#include "platform/recents/RecentDocuments.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "tests/core/UtilsTestSupport.h"

namespace tarnivo {
namespace {

std::string textOf(const std::filesystem::path& file)
{
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(RecentDocuments, NotedItemsJoinWhatOtherProgramsListedAndADamagedListIsLeftAlone)
{
    test::ScopedXdg xdg;
    const auto list = RecentDocuments::listFile();
    ASSERT_EQ(list, xdg.dir("data") / "recently-used.xbel");
    const auto folder = xdg.dir("data") / "Reports";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "notes.txt") << "x";
    std::ofstream(*list) << R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
  <bookmark href="file:///elsewhere/paper.pdf" added="2026-01-01T00:00:00Z" modified="2026-01-01T00:00:00Z"
            visited="2026-01-01T00:00:00Z">
    <info><metadata owner="http://freedesktop.org"><mime:mime-type type="application/pdf"/>
      <bookmark:applications><bookmark:application name="viewer" exec="viewer %u"
        modified="2026-01-01T00:00:00Z" count="1"/></bookmark:applications></metadata></info>
  </bookmark>
</xbel>
)";
    ASSERT_TRUE(RecentDocuments::noteNewRecentDocuments({(folder / "notes.txt").string(), folder.string()}));
    const std::string text = textOf(*list);
    EXPECT_NE(text.find("file:///elsewhere/paper.pdf"), std::string::npos);
    EXPECT_NE(text.find("\"file://" + (folder / "notes.txt").string() + "\""), std::string::npos);
    EXPECT_NE(text.find("text/plain"), std::string::npos);
    EXPECT_NE(text.find("inode/directory"), std::string::npos);
    EXPECT_NE(text.find("name=\"tarnivo\""), std::string::npos);

    std::ofstream(*list) << "not a bookmark file";
    EXPECT_FALSE(RecentDocuments::noteNewRecentDocuments({folder.string()}));
    EXPECT_EQ(textOf(*list), "not a bookmark file");
}

} // namespace
} // namespace tarnivo
