#include "core/MyEnvironment.h"

#include <fstream>

#include <gtest/gtest.h>

#include "core/Logger.h"
#include "tests/core/UtilsTestSupport.h"

namespace tarnivo {

namespace {

struct ContentController {
    std::string currentQuery;
    int progress = 0;
};
struct OtherOwner {
    std::string currentQuery = "other";
};

const KeyPath<ContentController, std::string> currentQuery("ContentController", "currentQuery",
                                                           &ContentController::currentQuery);
const KeyPath<ContentController, int> progress("ContentController", "progress", &ContentController::progress);

} // namespace

// Each test uses windows of its own (addresses of local objects) and clears them.
TEST(MyEnvironment, ReadsTheValueFromTheRegisteredTarget)
{
    int window = 0;
    auto controller = std::make_shared<ContentController>(ContentController{"kind:pdf", 3});
    MyEnvironment::set(&window, currentQuery, controller);
    MyEnvironment::set(&window, progress, controller);
    EXPECT_EQ(MyEnvironment::get(&window, currentQuery), "kind:pdf");
    controller->currentQuery = "changed";
    EXPECT_EQ(MyEnvironment::get(&window, currentQuery), "changed"); // read at the time of the call
    EXPECT_EQ(MyEnvironment::get(&window, progress), 3);

    auto second = std::make_shared<ContentController>(ContentController{"second", 0});
    MyEnvironment::set(&window, currentQuery, second);
    EXPECT_EQ(MyEnvironment::get(&window, currentQuery), "second");
    EXPECT_EQ(MyEnvironment::get(&window, progress), 3);

    int otherWindow = 0;
    EXPECT_FALSE(MyEnvironment::get(&otherWindow, currentQuery));
    MyEnvironment::clear(&window);
    EXPECT_FALSE(MyEnvironment::get(&window, currentQuery));
    EXPECT_FALSE(MyEnvironment::get(&window, progress));
}

TEST(MyEnvironment, TargetsAreHeldUntilTheirWindowIsCleared)
{
    int window = 0;
    auto controller = std::make_shared<ContentController>();
    std::weak_ptr<ContentController> weak = controller;
    MyEnvironment::set(&window, currentQuery, std::move(controller));
    EXPECT_FALSE(weak.expired());
    MyEnvironment::clear(&window);
    EXPECT_TRUE(weak.expired());
    MyEnvironment::clear(&window); // nothing to clear
}

TEST(MyEnvironment, MissingKeysAndWrongTypesGiveNothingAndSayWhy)
{
    test::ScopedXdg xdg;
    Logger::shouldLog = true;
    int window = 0, unknownWindow = 0;
    EXPECT_FALSE(MyEnvironment::get(&unknownWindow, currentQuery)); // not logged
    MyEnvironment::set(&window, progress, std::make_shared<ContentController>());
    EXPECT_FALSE(MyEnvironment::get(&window, currentQuery));

    auto other = std::make_shared<OtherOwner>();
    MyEnvironment::set(&window, currentQuery, other);
    EXPECT_FALSE(MyEnvironment::get(&window, currentQuery));
    MyEnvironment::clear(&window);
    EXPECT_FALSE(MyEnvironment::get(&window, currentQuery)); // not logged
    Logger::shouldLog = false;

    std::vector<std::string> lines;
    std::ifstream in(xdg.dir("cache") / "tarnivo" / "Today's Log.txt");
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("•• MyEnvironment missing key. \\ContentController.currentQuery"),
              std::string::npos)
        << lines[0];
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<void*>(other.get()));
    EXPECT_NE(lines[1].find(
                  std::string("•• MyEnvironment wrong type. <tarnivo::(anonymous namespace)::OtherOwner: ") +
                  address + "> \\ContentController.currentQuery"),
              std::string::npos)
        << lines[1];
}

TEST(MyEnvironment, KeyPathsCompareByRootAndPath)
{
    const KeyPath<OtherOwner, std::string> otherQuery("ContentController", "currentQuery",
                                                      &OtherOwner::currentQuery);
    const KeyPath<ContentController, std::string> sameAgain("ContentController", "currentQuery",
                                                            &ContentController::currentQuery);
    EXPECT_EQ(sameAgain, currentQuery);
    EXPECT_FALSE(otherQuery == currentQuery); // another root type
    EXPECT_EQ(currentQuery.description, "\\ContentController.currentQuery");
}

} // namespace tarnivo
