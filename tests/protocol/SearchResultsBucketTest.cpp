/*
 * Tests the bucket that collects search results and says when they are due to be handed on.
 * Results are added singly or as whole vectors and taken out with `empty`, as one list, or
 * `emptyInBatches`, as vectors; either call leaves nothing behind for the other. Time comes from a
 * `ManualClock`, so it moves only when a test advances it and no test has to wait.
 */
#include "protocol/SearchResultsBucket.h"

#include <gtest/gtest.h>

using namespace tarnivo;

namespace {
SearchResult resultAt(const std::string& path)
{
    return SearchResult({.supplier = SearchResultSupplier::fileSystem, .path = path});
}
} // namespace

TEST(SearchResultsBucket, FlushesAtMostEveryHalfSecond)
{
    auto clock = std::make_shared<ManualClock>();
    SearchResultsBucket bucket(clock);
    // A new bucket is due at once, so the first results need not wait half a second.
    EXPECT_TRUE(bucket.isTimeToEmpty());

    bucket.add(resultAt("/a"));
    bucket.add({resultAt("/b"), resultAt("/c")});
    auto out = bucket.empty();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].path, "/a");
    EXPECT_EQ(out[2].path, "/c");
    EXPECT_TRUE(bucket.emptyInBatches().empty());
    EXPECT_FALSE(bucket.isTimeToEmpty());

    clock->advance(0.5);
    EXPECT_FALSE(bucket.isTimeToEmpty()); // exactly half a second is not enough
    // The limit is strict, so the smallest step past 0.5 seconds is enough.
    clock->advance(std::chrono::nanoseconds(1));
    EXPECT_TRUE(bucket.isTimeToEmpty());

    // Emptying an empty bucket still resets the flush time.
    EXPECT_TRUE(bucket.empty().empty());
    EXPECT_FALSE(bucket.isTimeToEmpty());
}

TEST(SearchResultsBucket, KeepsTheHandOversAsTheyCame)
{
    // The main thread flushes the window's bucket: a hand-over it took is never moved result by result.
    SearchResultsBucket bucket(std::make_shared<ManualClock>());
    std::vector<SearchResult> first{resultAt("/a"), resultAt("/b")};
    // Moving a vector passes on its buffer, so finding this address again in the first batch
    // proves that no single result was moved or copied.
    const SearchResult* const handed = first.data();
    bucket.add(std::move(first));
    bucket.add(std::vector<SearchResult>{});
    bucket.add(std::vector<SearchResult>{resultAt("/c")});
    bucket.add(resultAt("/d"));
    auto batches = bucket.emptyInBatches();
    std::vector<std::vector<std::string>> paths;
    for (const auto& batch : batches) {
        paths.emplace_back();
        for (const auto& result : batch)
            paths.back().push_back(result.path);
    }
    // The empty hand-over makes no batch, and the single "/d" joins the last batch instead of
    // opening a third.
    EXPECT_EQ(paths, (std::vector<std::vector<std::string>>{{"/a", "/b"}, {"/c", "/d"}}));
    EXPECT_EQ(batches.front().data(), handed);
    EXPECT_TRUE(bucket.empty().empty());
}
