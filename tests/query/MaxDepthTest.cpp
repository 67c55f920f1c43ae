/*
 * Checks the max depth command, which accepts or excludes a path by how many folders lie between
 * it and the root of its volume. The tests go from the bare count to the verdict against a limit,
 * then to a parsed query, where the volume model decides which root applies, and last to the
 * factory and copies.
 */
#include "query/MaxDepth.h"

#include "query/VolumeModel.h"
#include "protocol/SearchResult.h"
#include "tests/query/QueryTestSupport.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

// With true the last component is not counted, with false it is: /home/x/a.txt gives 2 (home, x)
// and /home/x/a gives 3. Components of the volume root do not count, so below /media/u/Disk only x
// is left.
TEST(MaxDepth, PathDepthCountsFromTheVolumeRoot)
{
    EXPECT_EQ(MaxDepth::calcPathDepth("/home/readme.txt", true, "/"), 1);
    EXPECT_EQ(MaxDepth::calcPathDepth("/home/x/a.txt", true, "/"), 2);
    EXPECT_EQ(MaxDepth::calcPathDepth("/home/x/a", false, "/"), 3);
    EXPECT_EQ(MaxDepth::calcPathDepth("/media/u/Disk/x/a.txt", true, "/media/u/Disk"), 1);
}

TEST(MaxDepth, VerdictAgainstTheLimit)
{
    // The limit itself is still accepted. checkPath leaves out the last component even for a name
    // without an extension, so /home/x/y has depth 2, not 3.
    MaxDepth two(2);
    EXPECT_EQ(two.checkPath("/home/x/a.txt", "/"), CommandApplyResult::accept);
    EXPECT_EQ(two.checkPath("/home/x/y/b.txt", "/"), CommandApplyResult::exclude);
    EXPECT_EQ(two.checkPath("/home/x/y", "/"), CommandApplyResult::accept);

    MaxDepth one(1);
    EXPECT_EQ(one.checkPath("/mnt/disk/a/f", "/mnt/disk"), CommandApplyResult::accept);
    EXPECT_EQ(one.checkPath("/mnt/disk/a/b/f", "/mnt/disk"), CommandApplyResult::exclude);

    // Zero or less means no limit; this path has depth 5.
    for (std::int64_t none : {0, -3})
        EXPECT_EQ(MaxDepth(none).checkPath("/a/b/c/d/e/f", "/"), CommandApplyResult::accept);
}

TEST(MaxDepth, VerdictUsesTheVolumeModelOfItsQuery)
{
    const auto volumes = [](std::vector<DiskInfo> disks) {
        return std::make_shared<VolumeModel>(std::move(disks), "/home/u",
                                             std::map<std::string, std::string>{});
    };
    // Only the parse's own model knows the disk at /mnt/disk.
    VolumeModel::setShared(volumes({{.url = "/"}}));
    testing::QueryFixture fixture;
    QueryParseContext context = fixture.context();
    context.volumes = volumes({{.url = "/"}, {.url = "/mnt/disk"}});
    const QueryContainer query("a : max depth 1", context);
    const auto made = query.findCommand<MaxDepth>();
    ASSERT_TRUE(made);
    // Measured from /mnt/disk the item has depth 1 and passes; from / it would have 3 (mnt, disk,
    // a). No disk is known at /mnt/other, so there / is the root and the item is excluded.
    SearchResult item;
    item.path = "/mnt/disk/a/f";
    EXPECT_EQ(made->commandImpApply(item, nullptr, query), CommandApplyResult::accept);
    EXPECT_EQ(made->copy()->commandImpApply(item, nullptr, query), CommandApplyResult::accept);
    item.path = "/mnt/other/a/f";
    EXPECT_EQ(made->commandImpApply(item, nullptr, query), CommandApplyResult::exclude);

    // Without a model of its own the parse judges by the shared one, as it is when the item is judged.
    const QueryContainer plain = fixture.parse("a : max depth 1");
    item.path = "/mnt/disk/a/f";
    EXPECT_EQ(plain.findCommand<MaxDepth>()->commandImpApply(item, nullptr, plain),
              CommandApplyResult::exclude);
    VolumeModel::setShared(volumes({{.url = "/"}, {.url = "/mnt/disk"}}));
    EXPECT_EQ(plain.findCommand<MaxDepth>()->commandImpApply(item, nullptr, plain),
              CommandApplyResult::accept);
    // The shared model outlives the test, so it is reset for whatever runs next.
    VolumeModel::setShared(nullptr);
}

TEST(MaxDepth, TextFactoryAndCopy)
{
    MaxDepthFactory factory;
    auto made = std::dynamic_pointer_cast<MaxDepth>(factory.create("maxDepth", {std::int64_t{3}}, {}));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->commandToString(), "max depth 3");
    EXPECT_EQ(made->commandExample(), "max depth **3**");
    // A value that is not an integer still makes a command, with 0 and so without a limit.
    auto withoutValue =
        std::dynamic_pointer_cast<MaxDepth>(factory.create("maxDepth", {std::string("x")}, {}));
    ASSERT_TRUE(withoutValue);
    EXPECT_EQ(withoutValue->maxDepth, 0);

    auto copied = std::dynamic_pointer_cast<MaxDepth>(made->copy());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->maxDepth, 3);
    EXPECT_NE(copied->id(), made->id());
    EXPECT_TRUE(made->isReplaceableWith(*withoutValue));
    EXPECT_TRUE(made->commandIsOnlyAFilter());
    EXPECT_TRUE(made->commandSupportsBooleanCombination());
}

} // namespace
} // namespace tarnivo
