/*
 * Checks how dropped paths turn into search locations, a folder to show and a file to reveal, and
 * which region a drop point falls in. The fixture makes real folders and files, since the answers
 * depend on what exists on disk. It also registers a reader for ".zip" paths in static state,
 * which its destructor clears again for the tests that follow.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "protocol/ContainerBrowser.h"
#include "search/browse/DroppedItems.h"
#include "tests/core/TempFolder.h"

using namespace tarnivo;
namespace fs = std::filesystem;

namespace {
struct DropFixture : ::testing::Test {
    test::TempFolder tree;
    std::string a, b, fileA, fileA2, fileB, zip, missing;
    DropFixture()
    {
        // The reader judges by suffix alone, so x.zip is browsable though it holds nothing but the
        // letter x.
        ContainerBrowsers::setReaders({[](const std::string& path) { return path.ends_with(".zip"); }, {}, {}, {}});
        a = (tree.path / "a").string();
        b = (tree.path / "b").string();
        fs::create_directories(a);
        fs::create_directories(b);
        fileA = a + "/one.txt";
        // A newline here and bytes that aren't valid UTF-8 in the next name: paths have to come
        // through unaltered.
        fileA2 = a + "/two\nlines.txt";
        fileB = b + "/\xff\xfe.txt";
        zip = a + "/x.zip";
        missing = a + "/gone";
        for (const auto& f : {fileA, fileA2, fileB, zip})
            std::ofstream(f) << "x";
    }
    ~DropFixture() override { ContainerBrowsers::setReaders({}); }
};
} // namespace

TEST_F(DropFixture, KindsAndFolders)
{
    EXPECT_EQ(DroppedItems::classify(zip), DroppedItems::Kind::browsableArchive);
    EXPECT_EQ(DroppedItems::classify(a), DroppedItems::Kind::existingFolder);
    EXPECT_EQ(DroppedItems::classify(fileA), DroppedItems::Kind::anythingElse);
    EXPECT_EQ(DroppedItems::classify(missing), DroppedItems::Kind::anythingElse);
    // A file gives its parent and a folder gives itself. A path that doesn't exist also comes back
    // as it is, not as its parent.
    EXPECT_EQ(DroppedItems::folder(fileB), b);
    EXPECT_EQ(DroppedItems::folder(a), a);
    EXPECT_EQ(DroppedItems::folder(missing), missing);
}

TEST_F(DropFixture, TargetsOfADrop)
{
    using Urls = std::vector<std::string>;
    using Opt = std::optional<std::string>;
    struct Case {
        Urls dropped;
        Urls locations;
        Opt target, reveal;
    };
    // Locations keep the order of first appearance without repeats: fileB, fileA, a gives b, a.
    // Two locations leave no target. A lone file is revealed, but zip with fileA2 has target a and
    // nothing to reveal.
    const Case cases[] = {
        {{a}, {a}, a, {}},
        {{fileA}, {a}, a, fileA},
        {{zip, fileA2}, {a}, a, {}},
        {{fileA, fileB}, {a, b}, {}, {}},
        {{fileB, fileA, a}, {b, a}, {}, {}},
        {{missing}, {missing}, missing, {}},
        {{}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DroppedItems::searchLocations(c.dropped), c.locations);
        EXPECT_EQ(DroppedItems::liveDirectoryTarget(c.dropped), c.target);
        EXPECT_EQ(DroppedItems::fileToReveal(c.dropped), c.reveal);
    }
}

TEST_F(DropFixture, TenThousandDroppedFilesOfOneFolderTargetIt)
{
    std::vector<std::string> dropped;
    for (int i = 0; i < 10000; ++i)
        dropped.push_back(fileA);
    dropped.push_back(fileA2);
    EXPECT_EQ(DroppedItems::liveDirectoryTarget(dropped), a);
}

TEST(DroppedItemsRegion, InsideTheResultsFrameOnly)
{
    const DroppedItems::Rect frame{10, 20, 100, 50};
    EXPECT_EQ(DroppedItems::region({10, 20}, frame), DroppedItems::Region::resultsArea);
    // The far edges are outside: 10 + 100 = 110 is the first x beyond the frame, so 109 is still
    // in, as is y 69 below 20 + 50 = 70.
    EXPECT_EQ(DroppedItems::region({109, 69}, frame), DroppedItems::Region::resultsArea);
    EXPECT_EQ(DroppedItems::region({110, 30}, frame), DroppedItems::Region::outsideResults);
    EXPECT_EQ(DroppedItems::region({50, 30}, std::nullopt), DroppedItems::Region::outsideResults);
}
