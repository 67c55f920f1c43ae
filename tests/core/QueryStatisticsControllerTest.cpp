#include "core/QueryStatisticsController.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/core/UtilsTestSupport.h"

namespace tarnivo {

TEST(QueryStatisticsController, ReportsAreKeptNowhere)
{
    test::ScopedXdg xdg;
    auto& store = QueryStatisticsController::shared();
    for (int i = 0; i < 3; ++i)
        store.add(Clock::system()->now(), "kind:pdf", 1, i);
    EXPECT_TRUE(store.all.empty());
    EXPECT_FALSE(std::filesystem::exists(*QueryStatisticsController::storeURL()));
}

TEST(QueryStatisticsController, SaveWritesTheRecordsAsAJSONArray)
{
    test::ScopedXdg xdg;
    QueryStatisticsController store;
    ASSERT_FALSE(store.save());
    auto url = *QueryStatisticsController::storeURL();
    EXPECT_EQ(url, xdg.dir("data") / "tarnivo" / "QueryStatistics.json");
    auto read = [&] {
        std::ifstream in(url);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    EXPECT_EQ(read(), "[]");

    auto date = std::chrono::system_clock::from_time_t(1766336000) + std::chrono::milliseconds(250);
    store.all.push_back({"q1", "report kind:pdf", {{"s1", date, {{"r1", 3, 12}}}}});
    ASSERT_FALSE(store.save());
    auto expected = nlohmann::json::parse(R"([{"id": "q1", "rawQuery": "report kind:pdf", "results": [
        {"id": "s1", "date": "2025-12-21T16:53:20Z", "durations": [{"id": "r1", "supplier": 3, "durationInSeconds": 12}]}
    ]}])");
    EXPECT_EQ(nlohmann::json::parse(read()), expected);
    EXPECT_NE(read().find("\n  "), std::string::npos); // indented for reading
}

} // namespace tarnivo
