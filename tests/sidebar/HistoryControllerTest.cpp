/*
 * Checks the search history, which HistoryController keeps in the defaults store with the oldest
 * entry first and hands out for display with the newest first. The tests add queries or write raw
 * entries into the store, then read them back with the static load(). A controller's own list
 * catches up through a notification that needs the event loop to run, so the stored state is
 * checked directly and the live one only after the loop was idle.
 */
#include <gtest/gtest.h>

#include "sidebar/HistoryController.h"
#include "tests/sidebar/SidebarTestSupport.h"

namespace tarnivo {
namespace {

class HistoryTest : public ::testing::Test, public test::ListsFixture {
  protected:
    std::vector<std::string> storedTexts()
    {
        // Gives the stored order, oldest first, which is the reverse of queries().
        std::vector<std::string> texts;
        for (const auto& item : HistoryController::load(*store))
            texts.push_back(item.queryString);
        return texts;
    }
};

TEST_F(HistoryTest, RecordsTrimmedTextOnceAndNewestLast)
{
    HistoryController history(*store);
    // Spaces and line breaks around the text are dropped, a blank query isn't recorded, and
    // neither is the one with an unknown word after the colon. Two entries are left from the four
    // calls.
    history.addQuery("  jpg \n");
    history.addQuery(" \n\t ");
    history.addQuery("photos : nosuchcommandword");
    history.addQuery("pdf");
    auto firstJpg = HistoryController::load(*store).front();
    dates.clock->advance(60.0);
    // A repeated text isn't updated in place: the old entry goes and a new one with its own id and
    // date is put last. Moving the clock by 60 seconds first makes the new date visible.
    history.addQuery("jpg");
    EXPECT_EQ(storedTexts(), (std::vector<std::string>{"pdf", "jpg"}));
    auto movedJpg = HistoryController::load(*store).back();
    EXPECT_NE(movedJpg.id, firstJpg.id);
    EXPECT_EQ(movedJpg.performedDate, firstJpg.performedDate + 60);
    // Every instance follows the change through the notification.
    loop.loop->runUntilIdle();
    EXPECT_EQ(history.queries(), (std::vector<std::string>{"jpg", "pdf"}));
    EXPECT_EQ(history.displayItems().front().queryString, "jpg");
}

TEST_F(HistoryTest, HoldsTheCapPlusOneAfterAnAddition)
{
    HistoryController history(*store);
    for (int i = 0; i < 20; ++i)
        history.addQuery("q" + std::to_string(i));
    history.addQuery("new1");
    EXPECT_EQ(storedTexts().size(), 21u);
    // The 21 entries before this call are "q0" to "q19" and "new1". The oldest is dropped and the
    // new one appended, so the count stays at 21 and "q1" comes first.
    history.addQuery("new2");
    auto texts = storedTexts();
    ASSERT_EQ(texts.size(), 21u);
    EXPECT_EQ(texts.front(), "q1");
    EXPECT_EQ(texts.back(), "new2");

    // A cap of 0 leaves the newest alone; a negative one counts as 0.
    for (int cap : {0, -5}) {
        store->set("historyMaxCount", cap);
        history.addQuery("only" + std::to_string(cap));
        // Cap plus one holds here too: with a cap of 0, one entry is left.
        EXPECT_EQ(storedTexts(), (std::vector<std::string>{"only" + std::to_string(cap)})) << cap;
    }
}

TEST_F(HistoryTest, DeleteRemovesEveryEntryOfExactlyThatText)
{
    store->set("history", DefaultsValue::array({
                              {{"id", "1"}, {"type", 0}, {"queryString", "jpg"}, {"url", ""}, {"performedDate", 1.0}},
                              {{"id", "2"}, {"type", 1}, {"queryString", "jpg"}, {"url", "file:///a/b%20c.jpg"},
                               {"performedDate", 2.0}},
                              {{"id", "3"}, {"type", 0}, {"queryString", "JPG"}, {"url", ""}, {"performedDate", 3.0}},
                          }));
    HistoryController history(*store);
    // The entry of type 1 is shown by the decoded last part of its URL, "b c.jpg", and not by its
    // query text.
    EXPECT_EQ(history.queries(), (std::vector<std::string>{"JPG", "b c.jpg", "jpg"}));
    // Compares the stored query text, with case: both entries holding "jpg" go, also the one
    // displayed as "b c.jpg", and "JPG" stays.
    history.deleteQuery("jpg");
    EXPECT_EQ(storedTexts(), (std::vector<std::string>{"JPG"}));
}

TEST_F(HistoryTest, LoadSkipsOnlyTheEntriesThatCantBeRead)
{
    store->set("history",
               DefaultsValue::array({
                   {{"id", "a"}, {"type", 7}, {"queryString", "bad type"}, {"performedDate", 1.0}},
                   {{"id", "b"}, {"queryString", "no type"}, {"performedDate", 2.0}},
                   {{"type", 0}, {"queryString", "no id"}, {"performedDate", 3.0}},
                   {{"id", "c"}, {"type", 0}, {"performedDate", 4.0}},
                   {{"id", "d"}, {"type", 0}, {"queryString", "date as text"}, {"performedDate", "5"}},
                   "not a dictionary",
                   {{"id", "e"}, {"type", "1"}, {"queryString", "type as text"}, {"url", 3}, {"performedDate", 6}},
               }));
    // Type, id and URL are forgiving: a missing type means a query, a missing id is replaced, and
    // a URL that is a number is dropped. An unknown type, a missing text or a date that isn't a
    // number costs that entry alone, so three of seven are left.
    auto first = HistoryController::load(*store);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].queryString, "no type");
    EXPECT_EQ(first[0].type, HistoryItem::HistoryType::query);
    EXPECT_EQ(first[1].queryString, "no id");
    EXPECT_EQ(first[2].queryString, "type as text");
    EXPECT_FALSE(first[2].url);
    // An entry without id gets a fresh one at every load until it is saved.
    EXPECT_NE(HistoryController::load(*store)[1].id, first[1].id);

    // What is saved next keeps every entry that could be read.
    HistoryController history(*store);
    history.addQuery("pdf");
    EXPECT_EQ(storedTexts(), (std::vector<std::string>{"no type", "no id", "type as text", "pdf"}));

    // A value that isn't a list at all reads as an empty history instead of failing.
    for (auto wrong : {DefaultsValue("text"), DefaultsValue{{"k", 1}}}) {
        store->set("history", wrong);
        EXPECT_TRUE(HistoryController::load(*store).empty());
    }
}

TEST_F(HistoryTest, StartupEmptiesOnlyAHistoryWithoutVersion)
{
    struct Case {
        std::optional<int> version;
        std::size_t kept;
    };
    for (auto [version, kept] : {Case{std::nullopt, 0}, Case{1, 1}, Case{2, 1}, Case{3, 1}}) {
        store->set("history", DefaultsValue::array({HistoryItem::withQuery("jpg").dictionary()}));
        // Removing the key matters as much as setting it, since each round has to start from
        // exactly the version it names.
        if (version)
            store->set("historyVersion", *version);
        else
            store->removeObject("historyVersion");
        HistoryController::startup(*store);
        EXPECT_EQ(HistoryController::load(*store).size(), kept) << version.value_or(0);
        // The stored version ends at 2 in each round, even when a later 3 was there before.
        EXPECT_EQ(store->integer("historyVersion"), 2);
    }
}

TEST_F(HistoryTest, APreferenceChangeEmptiesTheHistoryWhileItIsOff)
{
    HistoryController history(*store);
    history.addQuery("jpg");
    // While the history is on, the same notification leaves it alone.
    Preferences::PostDidChangeNotification();
    EXPECT_EQ(storedTexts().size(), 1u);
    store->set("historyEnabled", false);
    history.addQuery("pdf"); // recorded even while off
    EXPECT_EQ(storedTexts().size(), 2u);
    Preferences::PostDidChangeNotification();
    // Checked without running the loop: the entries are gone as soon as the post returns.
    EXPECT_TRUE(storedTexts().empty());
}

TEST_F(HistoryTest, TheHistorySurvivesARestart)
{
    HistoryController(*store).addQuery("jpg : today");
    auto later = reopened();
    HistoryController history(*later);
    ASSERT_EQ(history.items.size(), 1u);
    EXPECT_EQ(history.items[0].queryString, "jpg : today");
    EXPECT_EQ(history.items[0].image(), "plus.magnifyingglass");
    // A colon alone isn't enough for the plus image: "kind:" has nothing after it and keeps the
    // plain one.
    EXPECT_EQ(HistoryItem::withQuery("kind:").image(), "magnifyingglass");
}

} // namespace
} // namespace tarnivo
