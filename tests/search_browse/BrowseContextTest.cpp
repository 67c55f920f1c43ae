/*
 * Checks BrowseContext as a plain value: when two contexts are equal, and which crumbs and title a
 * context yields. The contexts are built from literal paths, with no files made for them.
 */
#include <gtest/gtest.h>

#include "search/browse/BrowseContext.h"

using namespace tarnivo;

TEST(BrowseContext, EqualityByNormalisedFolderAndExactInternalPath)
{
    struct Case {
        BrowseContext a, b;
        bool equal;
    };
    // The outer path is compared once normalised, so "/a/b/c/.." equals "/a/b", while the internal
    // path must match exactly: "dir/sub" and "dir/sub/" differ. A container with an empty internal
    // path still isn't the folder of the same path.
    const Case cases[] = {
        {BrowseContext::folder("/a/b"), BrowseContext::folder("/a/b/"), true},
        {BrowseContext::folder("/a/b"), BrowseContext::folder("/a/b/c/.."), true},
        {BrowseContext::folder("/a/b"), BrowseContext::folder("/a/./b"), true},
        {BrowseContext::folder("/a/b"), BrowseContext::folder("/a/bc"), false},
        {BrowseContext::container("/x.zip", "dir/sub"), BrowseContext::container("/x.zip/", "dir/sub"), true},
        {BrowseContext::container("/x.zip", "dir/sub"), BrowseContext::container("/x.zip", "dir/sub/"), false},
        {BrowseContext::folder("/x.zip"), BrowseContext::container("/x.zip", ""), false},
        {BrowseContext::none(), BrowseContext::none(), true},
        {BrowseContext::none(), BrowseContext::folder("/"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.url << " " << c.a.internalPath << " / " << c.b.url << " "
                                       << c.b.internalPath;
    // The root counts as a place being browsed, unlike none().
    EXPECT_TRUE(BrowseContext::folder("/").isBrowsing());
    EXPECT_FALSE(BrowseContext::none().isBrowsing());
}

TEST(BrowseContext, CrumbsAndTitles)
{
    using Crumbs = std::vector<BrowseCrumb>;
    EXPECT_EQ(BrowseContext::folder("/").ancestorCrumbs(), (Crumbs{{"/", BrowseContext::folder("/")}}));
    EXPECT_EQ(BrowseContext::folder("/").currentTitle(), "/");
    // The trailing slash adds no crumb. A crumb pairs a name with the context of the path up to
    // it, so "home" leads to "/home".
    EXPECT_EQ(BrowseContext::folder("/home/me/").ancestorCrumbs(),
              (Crumbs{{"/", BrowseContext::folder("/")},
                      {"home", BrowseContext::folder("/home")},
                      {"me", BrowseContext::folder("/home/me")}}));
    EXPECT_EQ(BrowseContext::folder("/home/me/").currentTitle(), "me");

    // Doubled and trailing slashes give no empty crumbs, and the crumbs' own contexts hold the
    // tidied "dir/sub". The first crumb is the archive with an empty internal path; its folder
    // "/d" gets none.
    const BrowseContext inside = BrowseContext::container("/d/x.zip", "dir//sub/");
    EXPECT_EQ(inside.ancestorCrumbs(), (Crumbs{{"x.zip", BrowseContext::container("/d/x.zip", "")},
                                               {"dir", BrowseContext::container("/d/x.zip", "dir")},
                                               {"sub", BrowseContext::container("/d/x.zip", "dir/sub")}}));
    EXPECT_EQ(inside.currentTitle(), "sub");
    EXPECT_EQ(BrowseContext::container("/d/x.zip", "dir/sub").currentTitle(), "sub");
    EXPECT_EQ(BrowseContext::container("/d/x.zip", "").currentTitle(), "x.zip");
    EXPECT_TRUE(BrowseContext::none().ancestorCrumbs().empty());
    EXPECT_EQ(BrowseContext::none().currentTitle(), "");
}
