#include "core/PreferencesArray.h"

#include <gtest/gtest.h>

#include "tests/core/DefaultsTestSupport.h"

namespace tarnivo {

using test::defaultsFile;

namespace {

// Texts stored as themselves.
class RecentWords : public PreferencesArray<std::string> {
  public:
    RecentWords(DefaultsStore& store, std::int64_t limit) : PreferencesArray(store)
    {
        defaultsKey = "recentWords";
        maxElements = limit;
    }
    std::optional<std::string> toRuntimeType(const DefaultsValue& stored) const override
    {
        if (!stored.is_string())
            return std::nullopt;
        return stored.get<std::string>();
    }
};

std::vector<std::string> words(int from, int to)
{
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i)
        out.push_back("w" + std::to_string(i));
    return out;
}

} // namespace

class PreferencesArrayTest : public ::testing::Test {
  protected:
    test::TempFolder folder;
    DefaultsStore store{defaultsFile(folder)};
};

TEST_F(PreferencesArrayTest, AddingBeyondTheLimitKeepsTheNewestFirst)
{
    DefaultsValue stored = DefaultsValue::array();
    for (const auto& w : words(1, 12))
        stored.push_back(w);
    stored.push_back(7); // not a text: dropped on load
    store.set("recentWords", stored);

    RecentWords recent(store, 10);
    recent.load();
    EXPECT_EQ(recent.contents, words(1, 12));

    recent.add("new", true);
    auto expected = words(1, 9);
    expected.insert(expected.begin(), "new");
    EXPECT_EQ(recent.contents, expected);

    RecentWords reloaded(store, 10);
    reloaded.load();
    EXPECT_EQ(reloaded.contents, expected);
}

TEST_F(PreferencesArrayTest, AddingAnElementAlreadyThereChangesAndSavesNothing)
{
    RecentWords recent(store, 10);
    recent.contents = {"a", "b"};
    recent.add("b", true);
    EXPECT_EQ(recent.contents, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(store.object("recentWords"));
    recent.add("c", false);
    EXPECT_EQ(recent.contents, (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_FALSE(store.object("recentWords"));
}

TEST_F(PreferencesArrayTest, ALimitBelowOneStillKeepsTheNewElement)
{
    for (std::int64_t limit : {1, 0, -5}) {
        SCOPED_TRACE(limit);
        RecentWords recent(store, limit);
        recent.contents = {"a", "b", "c"};
        recent.add("d", true);
        EXPECT_EQ(recent.contents, (std::vector<std::string>{"d"}));
        EXPECT_EQ(*store.array("recentWords"), DefaultsValue::array({"d"}));
    }
}

TEST_F(PreferencesArrayTest, LoadingWithoutAStoredArrayKeepsTheContents)
{
    RecentWords recent(store, 10);
    recent.contents = {"kept"};
    recent.load();
    EXPECT_EQ(recent.contents, (std::vector<std::string>{"kept"}));
    store.set("recentWords", "not an array");
    recent.load();
    EXPECT_EQ(recent.contents, (std::vector<std::string>{"kept"}));
}

TEST_F(PreferencesArrayTest, TheBaseClassLoadsAnEmptyList)
{
    store.set("numbers", DefaultsValue::array({1, 2, 3}));
    PreferencesArray<int> numbers(store);
    numbers.defaultsKey = "numbers";
    numbers.contents = {9};
    numbers.load();
    EXPECT_TRUE(numbers.contents.empty());
    numbers.add(4, true); // saved as the element itself
    EXPECT_EQ(*store.array("numbers"), DefaultsValue::array({4}));
}

} // namespace tarnivo
