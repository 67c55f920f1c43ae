/*
 * Drives a query window's controller through a fixture with fake views, its own defaults, a
 * hand-moved clock and a main loop that turns on request. A test sets which rows the views report
 * as acted on, calls a controller action, then reads what reached the views, the defaults or the
 * search managers. Delayed work shows up once the clock has been advanced and the loop run, in
 * that order.
 */
#include "window/QueryWindowContentController.h"

#include "core/MyEnvironment.h"
#include "query/ScriptCommand.h"
#include "sidebar/HistoryController.h"
#include "sidebar/RecentItems.h"
#include "tests/core/SafetyLimit.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/query/FakeScriptCatalog.h"
#include "tests/window/WindowHubTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace tarnivo {
namespace {

using Fixture = test::HubFixture;

TEST(QueryWindowContentController, OpeningOpensEveryRowThenClosesTheWindowWhenPreferred)
{
    const struct {
        bool closeAfterOpening;
        bool shiftHeld;
        bool rows;
        int closes;
    } cases[] = {
        {false, false, true, 0},
        {true, false, true, 1},
        {true, true, true, 0}, // Shift keeps the window
        {true, false, false, 1}, // nothing opened, the rule still holds
    };
    for (const auto& c : cases) {
        Fixture f;
        f.defaults.set("closeSearchWindowAfterOpening", c.closeAfterOpening);
        f.views.shiftHeld = c.shiftHeld;
        if (c.rows)
            f.views.relevant = {f.row("/tmp/a"), f.row("/tmp/b")};
        f.controller->resultsDoubleClick();
        const std::vector<std::string> opened =
            c.rows ? std::vector<std::string>{"/tmp/a", "/tmp/b"} : std::vector<std::string>{};
        EXPECT_EQ(f.views.opened, opened);
        EXPECT_EQ(f.views.closes, c.closes) << c.closeAfterOpening << c.shiftHeld << c.rows;
    }
}

TEST(QueryWindowContentController, TheShownResultsViewGivesTheRowsAndTakesTheFocus)
{
    Fixture f;
    f.views.relevant = {f.row("/tmp/listed")};
    // The grid gets other rows than the list, and more of them, so an answer taken from the hidden
    // view can't pass. The comparisons below are between node pointers: the same nodes must come
    // back, in the same order.
    f.views.gridSelection = {f.row("/tmp/b"), f.row("/tmp/a")};
    f.controller->search().showResultsTable();
    EXPECT_EQ(f.controller->relevantItems(), f.views.relevant);
    // Tab is pressed once with the table showing and once with the icons showing, so each view
    // must end with a focus count of 1; a call sent to the wrong view would give 2 and 0.
    f.controller->tabKeyPressedFromSearchFieldWithNoCompletion();
    f.controller->search().showLargeIcons();
    EXPECT_EQ(f.controller->relevantItems(), f.views.gridSelection) << "the grid's selection, not the list's";
    f.controller->tabKeyPressedFromSearchFieldWithNoCompletion();
    EXPECT_EQ(f.views.focuses, 1);
    EXPECT_EQ(f.views.gridFocuses, 1);
}

TEST(QueryWindowContentController, OpenedRowsBecomeRecentItems)
{
    Fixture f;
    test::TempFolder folder;
    const auto file = (folder.path / "opened.txt").string();
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // its row is opened. The dot file of the second row is never created, and that row must leave
    // no recent item.
    std::ofstream(file) << "x";
    f.views.relevant = {f.row(file), f.row((folder.path / ".hidden").string())};
    f.controller->resultsDoubleClick();
    // Built afresh from the defaults, so this sees what opening stored and not a list kept in
    // memory.
    const auto recent = RecentItems(f.defaults).items;
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent[0].path, file);
}

TEST(QueryWindowContentController, RefreshingTheSelectionLetsMissingRowsGo)
{
    Fixture f;
    f.views.relevant = {f.row("/tmp/a"), f.row("/tmp/b")};
    f.controller->refreshSelection();
    for (const auto& node : f.views.relevant)
        EXPECT_TRUE(node->state()->deleteFromResultsIfMissing);
    EXPECT_EQ(f.views.checksScheduled, 0); // on a later turn of the main queue
    f.main.loop->runUntilIdle();
    EXPECT_EQ(f.views.checksScheduled, 1);
}

TEST(QueryWindowContentController, ASelectionOfSeveralRowsShowsItsSizeInTheStatusLine)
{
    Fixture f;
    test::TempFolder folder;
    std::vector<UINode::Ptr> rows;
    for (const char* name : {"a", "b"}) {
        std::ofstream(folder.path / name) << std::string(600, 'x');
        // The size in the result matches the 600 bytes written, so the total is the same whether
        // it is taken from the result or from the disk. Two rows give 1200 bytes, shown as 1 KB.
        rows.push_back(std::make_shared<UINode>(
            SearchResult({.path = (folder.path / name).string(), .size = 600}), EnvironmentWindow{}));
    }
    f.views.relevant = rows;
    f.controller->selectionDidChange();
    EXPECT_TRUE(f.main.loop->runUntil(
        [&] { return f.controller->progressViewModel()->selectedFilesInfo() == "2 items selected. Total Size: 1 KB"; }));
    f.views.relevant = {rows[0]};
    f.controller->selectionDidChange();
    EXPECT_TRUE(f.main.loop->runUntil([&] { return f.controller->progressViewModel()->selectedFilesInfo().empty(); }));
}

TEST(QueryWindowContentController, RowsFindTheRunningQueryThroughTheirWindowUntilItCloses)
{
    Fixture f;
    test::TempFolder folder;
    f.searchInside(folder.path.string());
    f.controller->changeCurrentSearchTextAndSearch("report", "", true);
    EXPECT_TRUE(f.managers.empty()); // after the typing pause
    // The loop must run after the clock has moved, or the search that is now due would not start.
    f.main.clock->advance(QueryField::startSearchDelay + 0.01);
    f.main.loop->runUntilIdle();
    ASSERT_EQ(f.managers.size(), 1u);
    EXPECT_EQ(f.managers[0]->query->whereLocation()->locationURLs(), std::vector<std::string>{folder.path.string()});
    EXPECT_EQ(f.managers[0]->query->sharedParse(),
              f.field->currentQuery()); // the field's parse, not a second
    EXPECT_EQ(f.views.title, "Find \u201creport\u201d");
    // The lookup has two layers: the outer one tells whether the window offers a value for this
    // key, the inner one whether that value is a query. Both are checked before the double
    // dereference.
    const auto query = MyEnvironment::get(f.controller.get(), QueryWindowEnvironment::currentQueryKey());
    ASSERT_TRUE(query && *query);
    EXPECT_EQ((*query)->baseString(), "report");

    f.controller->dispose();
    EXPECT_TRUE(f.managers[0]->stopped);
    f.popup->rebuildSearchLocationPopup(); // a closed window's menu stays as it is
    int rebuilds = 0;
    f.popup->menuObservers.add([&] { ++rebuilds; });
    // Nothing signals that a rebuild did not happen, so the condition is never true and the loop
    // runs its full 200 ms to give a stray one time to show.
    f.main.loop->runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(rebuilds, 0);
    EXPECT_FALSE(MyEnvironment::get(f.controller.get(), QueryWindowEnvironment::currentQueryKey()));
}

TEST(QueryWindowContentController, QueriesReachTheHistoryOnReturnOrAfterAPause)
{
    Fixture f;
    // Room for 20 entries, so the count limit can't be what leaves "first" out below.
    f.defaults.set("historyMaxCount", 20);
    auto texts = [&] {
        std::vector<std::string> result;
        for (const auto& item : HistoryController::load(f.defaults))
            result.push_back(item.queryString);
        return result;
    };
    f.controller->changeCurrentSearchTextAndSearch("first", "", true);
    f.main.clock->advance(QueryField::startSearchDelay + 0.01);
    f.main.loop->runUntilIdle();
    f.controller->changeCurrentSearchTextAndSearch("second", "", true);
    f.main.clock->advance(QueryField::startSearchDelay + 0.01);
    f.main.loop->runUntilIdle();
    EXPECT_TRUE(texts().empty());
    // Only the newer search of the pause is recorded.
    f.main.clock->advance(5.0);
    f.main.loop->runUntilIdle();
    EXPECT_EQ(texts(), (std::vector<std::string>{"second"}));

    f.fieldView.value = "third";
    // Return stores the text at once, with no move of the clock, and the new entry goes after the
    // older one.
    f.controller->performSearch();
    EXPECT_EQ(texts(), (std::vector<std::string>{"second", "third"}));
}

TEST(QueryWindowContentController, ReturnRunsANamedScriptOnTheRowsActedOnWithoutSearching)
{
    Fixture f;
    testing::FakeScriptCatalog::Uninstall uninstall;
    const auto catalog = testing::FakeScriptCatalog::install({"/s/Tidy Up.shell"});
    f.type("photos");
    f.controller->performSearch();
    ASSERT_EQ(f.managers.size(), 1u);
    // Names with a space, a semicolon, a leading dash and a command substitution: a shell or an
    // option parser would read more than a name into them, so they show whether paths reach the
    // script unaltered.
    f.managers[0]->found({"/d/a b", "/d/;rm -rf ~", "/d/-n", "/d/$(touch pwned)"});
    f.managers[0]->finish();
    const std::vector<std::string> rows{"-n", ";rm -rf ~", "$(touch pwned)", "a b"};
    EXPECT_EQ(f.listedNames(rows), rows);
    // Three of the four found rows, set for list and grid alike so the outcome doesn't hang on
    // which view is showing.
    f.views.relevant = f.views.gridSelection = {f.row("/d/;rm -rf ~"), f.row("/d/-n"), f.row("/d/$(touch pwned)")};

    // Neither the pause after typing nor another location starts the script, or a search.
    f.type("photos: tidyup \"a b\" '$HOME' --force");
    f.main.clock->advance(QueryField::startSearchDelay + 0.01);
    f.main.loop->runUntilIdle();
    f.searchInside(f.xdg.root.path.string());
    f.main.loop->runUntilIdle();
    EXPECT_TRUE(catalog->runs.empty());

    f.controller->performSearch();
    f.main.loop->runUntilIdle();
    // The typed tidyup finds "Tidy Up.shell" despite case, space and ending. Double quotes group,
    // so "a b" arrives as one argument without them, while single quotes stay as plain characters
    // and $HOME is not expanded. The files are passed apart from the arguments, in row order.
    EXPECT_EQ(catalog->runs, (std::vector<testing::ScriptRun>{
                                 {"/s/Tidy Up.shell",
                                  {"/d/;rm -rf ~", "/d/-n", "/d/$(touch pwned)"},
                                  {"a b", "'$HOME'", "--force"}}}));
    // Still the one manager of the photos search, with its rows still listed: running a script
    // neither starts a search nor clears results.
    EXPECT_EQ(f.managers.size(), 1u);
    EXPECT_EQ(f.names(), rows);

    // With no row acted on the script runs on no files.
    f.views.relevant.clear();
    f.views.gridSelection.clear();
    f.controller->performSearch();
    f.main.loop->runUntilIdle();
    ASSERT_EQ(catalog->runs.size(), 2u);
    EXPECT_TRUE(catalog->runs[1].files.empty());
    EXPECT_EQ(f.managers.size(), 1u);
}

TEST(QueryWindowContentController, FoldersInHiddenPlacesLetTheSearchGoInside)
{
    test::TempFolder folder;
    std::filesystem::create_directories(folder.path / ".hidden" / "in");
    // The plain temporary folder leaves the setting off. The second path ends in a folder with an
    // ordinary name, but a parent is hidden, and that is enough to turn the setting on.
    for (const auto& [path, inside] : {std::pair{folder.path, false}, {folder.path / ".hidden" / "in", true}}) {
        Fixture f;
        f.searchInside(path.string());
        EXPECT_EQ(f.defaults.boolValue("searchInsideSystemAndApps"), inside) << path;
    }
}

TEST(QueryWindowContentController, TheInspectorSwitchIsStoredAndShowsTheSelectionOnlyWhileOn)
{
    Fixture f;
    int switches = 0;
    f.controller->inspectorSwitchChanges.add([&] { ++switches; });
    const auto& model = *f.controller->inspectorViewModel();
    EXPECT_FALSE(f.controller->showsInspector());
    f.views.relevant = {f.row("/data/a.txt")};
    f.controller->selectionDidChange();
    EXPECT_TRUE(std::holds_alternative<InspectorViewModel::Empty>(model.state())) << "hidden: nothing is read";
    EXPECT_EQ(f.views.textPreviewed, std::vector<std::string>{"/data/a.txt"}) << "the text preview follows instead";

    f.controller->toggleInspectorAction();
    EXPECT_TRUE(f.controller->showsInspector());
    EXPECT_TRUE(f.defaults.boolValue(QueryWindowContentController::inspectorShouldShowKey));
    ASSERT_TRUE(std::holds_alternative<InspectorViewModel::Item>(model.state()));
    EXPECT_EQ(std::get<InspectorViewModel::Item>(model.state()).name, "a.txt");
    f.views.relevant = {f.row("/data/a.txt"), f.row("/data/b.txt")};
    f.controller->selectionDidChange();
    // std::get throws if the state is not Multiple, so this checks the kind of state as well as
    // the count.
    EXPECT_EQ(std::get<InspectorViewModel::Multiple>(model.state()).count, 2);
    EXPECT_EQ(f.views.textPreviewed.size(), 1u) << "not while the inspector shows";

    f.controller->setShowsInspector(true); // unchanged: nothing stored or told
    EXPECT_EQ(switches, 1);
    f.controller->toggleInspectorAction();
    EXPECT_FALSE(f.defaults.boolValue(QueryWindowContentController::inspectorShouldShowKey));
    EXPECT_EQ(switches, 2);
    // The next window starts as the last one left the switch.
    f.defaults.set(QueryWindowContentController::inspectorShouldShowKey, true);
    // The switch is read from the defaults while the controller is created, so no action is needed
    // before asking for it.
    QueryWindowContentController::Environment next;
    next.search.defaults = &f.defaults;
    next.inspector.tags = &f.tags;
    EXPECT_TRUE(QueryWindowContentController::create(next)->showsInspector());
}

} // namespace
} // namespace tarnivo
