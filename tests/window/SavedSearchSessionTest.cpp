/*
 * Takes one window through searching, saving under a name, changing the search, saving over it and
 * opening another saved search. After the moves it compares the menu items' state and titles with
 * the item stored in the defaults. The steps build on each other, so their order matters: the
 * change to "png", for example, needs "Pics" to be the current saved search.
 */
#include "window/SavedSearchSession.h"

#include "tests/window/WindowHubTestSupport.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

using Fixture = test::HubFixture;

TEST(SavedSearchSession, SaveAndSaveAsFollowWhatTheWindowShows)
{
    Fixture f;
    SavedSearchSession& session = f.controller->savedSearchSession();
    auto searchFor = [&](const std::string& text) {
        f.controller->changeCurrentSearchTextAndSearch(text, "", true);
        // The typed search waits for startSearchDelay, so the clock is moved just past it and the
        // loop then runs the search without real waiting.
        f.main.clock->advance(QueryField::startSearchDelay + 0.01);
        f.main.loop->runUntilIdle();
    };
    auto save = [&] {
        auto state = session.validateMenuItemSavedSearches(SavedSearchSession::saveMenuTag);
        return std::pair(state.enabled, state.title);
    };
    auto saveAsEnabled = [&] {
        return session.validateMenuItemSavedSearches(SavedSearchSession::saveAsMenuTag).enabled;
    };
    std::vector<std::string> proposed;
    std::string answer;
    // Stands in for the name prompt. It notes the name proposed and calls the handler only for a
    // non-empty answer, so an empty one plays the cancelled prompt.
    session.askForSearchName = [&](const std::string& initial,
                                   std::function<void(const std::string&)> handler) {
        proposed.push_back(initial);
        if (!answer.empty())
            handler(answer);
    };

    EXPECT_EQ(save(), std::pair(false, std::string("Save")));
    EXPECT_FALSE(saveAsEnabled());
    searchFor("jpg");
    EXPECT_EQ(save(), std::pair(false, std::string("Save")));
    EXPECT_TRUE(saveAsEnabled());

    session.saveAsAction(); // cancelled: nothing saved
    answer = "Pics";
    session.saveAsAction();
    // Cancelling left no trace, so the second prompt proposes the same name as the first.
    EXPECT_EQ(proposed, (std::vector<std::string>{"Jpg", "Jpg"}));
    auto stored = SavedSearches::load(f.defaults);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.begin()->second.displayName, "Pics");
    EXPECT_EQ(stored.begin()->second.queryString, "jpg");
    EXPECT_EQ(save(), std::pair(false, std::string("Save Changes To \u201dPics\u201d")));

    searchFor("png");
    EXPECT_EQ(save(), std::pair(true, std::string("Save Changes To \u201dPics\u201d")));
    session.saveAction();
    EXPECT_EQ(SavedSearches::load(f.defaults).begin()->second.queryString, "png");
    EXPECT_FALSE(save().first);
    answer.clear();
    session.saveAsAction();
    // The current search is already stored as "Pics", so the proposal for a further copy carries a
    // number.
    EXPECT_EQ(proposed.back(), "Pics-1");

    // Opening a saved search restores its setting and runs its text.
    auto other = SavedSearchItem::makeNew();
    other.displayName = "Docs";
    other.queryString = "pdf";
    other.searchHiddenLocations = true;
    session.changeCurrentSavedSearch(other, true);
    f.main.clock->advance(QueryField::startSearchDelay + 0.01);
    f.main.loop->runUntilIdle();
    EXPECT_EQ(f.managers.back()->query->parsed().baseString(), "pdf");
    EXPECT_TRUE(f.defaults.boolValue("searchInsideSystemAndApps"));
    EXPECT_EQ(session.currentSearch().displayName, "Docs");
    EXPECT_TRUE(save().first); // the search ran since it was opened
}

} // namespace
} // namespace tarnivo
