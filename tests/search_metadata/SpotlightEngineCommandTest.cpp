#include "search/metadata/SpotlightContentCommand.h"

#include "tests/search/SearchManagerTestSupport.h"

#include <atomic>

namespace tarnivo {
namespace {

// An engine that counts how many were made.
class CountedEngine final : public testing::ScriptedEngine {
  public:
    static inline std::atomic<int> made{0};
    CountedEngine() : ScriptedEngine(SearchResultSupplier::spotlight) { ++made; }
};

class CountedCommand final : public SpotlightEngineCommand<CountedCommand, CountedEngine> {
  public:
    static constexpr std::string_view text = "counted";
    static constexpr RowLayout row = {"Counted", "", 0, 0};
    explicit CountedCommand(std::string content) : SpotlightEngineCommand(std::move(content)) {}
    CommandApplyResult commandImpApply(SearchResult&, SearchDataSourceDelegate*, const QueryContainer&) override
    {
        return CommandApplyResult::accept;
    }
};

using SpotlightEngineCommandTest = testing::SearchManagerFixture;

// A search copies its commands several times (the filter queues, the judging threads) and runs the
// engines of one copy only: the others must make none.
TEST_F(SpotlightEngineCommandTest, OnlyTheCopyWhoseEnginesRunMakesThem)
{
    CountedEngine::made = 0;
    auto command = std::make_shared<CountedCommand>("x");
    auto copy = command->copy();
    EXPECT_EQ(CountedEngine::made, 0) << "making and copying a command makes no engine";
    EXPECT_TRUE(copy->traits().bringsEngines);
    const auto engines = copy->suppliedDataSources();
    ASSERT_EQ(engines.size(), 1u);
    EXPECT_EQ(copy->suppliedDataSources(), engines) << "the engine is made once";
    EXPECT_EQ(CountedEngine::made, 1);

    CountedEngine::made = 0;
    auto manager = makeManager(query("report : counted", {{"counted", command}}), {});
    manager->search();
    ASSERT_TRUE(runUntilFinished());
    EXPECT_EQ(CountedEngine::made, 1);
}

} // namespace
} // namespace tarnivo
