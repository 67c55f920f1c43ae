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
    EXPECT_TRUE(bucket.isTimeToEmpty());

    bucket.add(resultAt("/a"));
    bucket.add({resultAt("/b"), resultAt("/c")});
    auto out = bucket.empty();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].path, "/a");
    EXPECT_EQ(out[2].path, "/c");
    EXPECT_TRUE(bucket.items.empty());
    EXPECT_FALSE(bucket.isTimeToEmpty());

    clock->advance(0.5);
    EXPECT_FALSE(bucket.isTimeToEmpty()); // exactly half a second is not enough
    clock->advance(std::chrono::nanoseconds(1));
    EXPECT_TRUE(bucket.isTimeToEmpty());

    // Emptying an empty bucket still resets the flush time.
    EXPECT_TRUE(bucket.empty().empty());
    EXPECT_FALSE(bucket.isTimeToEmpty());
}
