#include "window/QueryWindowContentController.h"

#include "core/MyEnvironment.h"
#include "query/ScriptCommand.h"
#include "sidebar/HistoryController.h"
#include "sidebar/RecentItems.h"
#include "tests/core/SafetyLimit.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/query/FakeScriptCatalog.h"
#include "tests/window/FakeSearchManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace tarnivo {
namespace {

struct FakeContentViews final : QueryWindowContentViews {
    std::vector<UINode::Ptr> relevant, gridSelection;
    std::vector<std::string> opened, openedFolders;
    ListAnchor anchorNow;
    std::optional<ListAnchor> pendingAnchor;
    std::optional<std::string> pathBarItem;
    int closes = 0, focuses = 0, gridFocuses = 0, checksScheduled = 0;
    bool shiftHeld = false;
    std::string title;

    std::vector<UINode::Ptr> listRelevantItems() const override { return relevant; }
    std::vector<UINode::Ptr> gridSelectedItems() const override { return gridSelection; }
    void focusResultsList() override { ++focuses; }
    void focusResultsGrid() override { ++gridFocuses; }
    void scheduleVisibleItemsCheck() override { ++checksScheduled; }
    void recheckVisibleItemsAfterSearch() override {}
    void showRankColumn(bool) override {}
    void setWindowTitle(const std::string& value) override { title = value; }
    std::int64_t visibleIconCount() const override { return 24; }
    void open(const UINode::Ptr& node) override { opened.push_back(node->fileURL); }
    bool isShiftHeld() const override { return shiftHeld; }
    void closeWindow() override { ++closes; }
    ListAnchor captureListAnchor() const override { return anchorNow; }
    void setPendingListAnchor(std::optional<ListAnchor> anchor) override { pendingAnchor = std::move(anchor); }
    void showInPathBar(const std::optional<std::string>& itemPath, bool) override { pathBarItem = itemPath; }
    void openFolder(const std::string& folder) override { openedFolders.push_back(folder); }
    void showBrowsePlacard(bool shown) override { placardShown = shown; }
    bool placardShown = false;
    std::vector<std::string> textPreviewed;
    void showInTextPreview(const UINode::Ptr& row, const std::vector<std::string>&) override
    {
        textPreviewed.push_back(row->fileURL);
    }
};

// The field's widgets: only the text.
struct FakeFieldView final : QueryFieldView {
    std::string value;
    std::string text() const override { return value; }
    void setText(const std::string& text) override { value = text; }
    TextRange selectedRange() const override { return {}; }
    void focus(std::optional<TextRange>) override {}
    bool isScrolledSideways() const override { return false; }
    void setTextStyle(const std::vector<QueryTextStyleRun>&) override {}
    void showBelowText(const QueryFieldBelowText&) override {}
    void showButton(QueryFieldButton) override {}
};

struct Fixture {
    test::ScopedXdg xdg;
    test::ScopedRunLoop main;
    DefaultsStore defaults{xdg.dir("config") / "defaults.json"};
    std::vector<std::shared_ptr<test::FakeManager>> managers;
    FakeContentViews views;
    std::shared_ptr<QueryWindowContentController> controller;
    FakeFieldView fieldView;
    std::shared_ptr<QueryField> field = QueryField::create({.defaults = &defaults});
    std::shared_ptr<LocationPopupController> popup = LocationPopupController::create(
        {.defaults = &defaults,
         .volumes = std::make_shared<VolumeModel>(std::vector<DiskInfo>{{.url = "/"}}, xdg.root.path.string(),
                                                  std::map<std::string, std::string>{{"/", "System"}})});

    std::vector<std::string> openedInWindows;
    std::vector<Deletor::Confirmation> confirmations;
    Fixture()
    {
        QueryWindowContentController::Environment environment;
        environment.openInWindow = [this](const std::string& folder) { openedInWindows.push_back(folder); };
        environment.deletion.confirm = [this](const Deletor::Confirmation& asked) {
            confirmations.push_back(asked);
            return false;
        };
        environment.search.defaults = &defaults;
        environment.search.clock = main.clock;
        environment.search.makeManager = test::fakeManagerMaker(managers);
        environment.anySearchesInProgress = [] { return false; };
        controller = QueryWindowContentController::create(environment);
        controller->setViews(&views);
        field->setView(&fieldView);
        controller->setQueryTextFields(field);
        controller->setLocationPopup(popup);
        popup->setup();
    }
    // The pop-up offers and selects the folder once its rebuild is done.
    void searchInside(const std::string& folder)
    {
        controller->changeSearchInsideLocation({folder});
        EXPECT_TRUE(main.loop->runUntil([&] {
            const auto location = popup->locationFromPopupIndex();
            return location && location->locationURLs() == std::vector<std::string>{folder};
        }));
    }
    ~Fixture()
    {
        controller->dispose();
        field->setView(nullptr);
        main.loop->runUntilIdle();
    }
    // The names of the rows once the listings asked for have reached them.
    std::vector<std::string> listedNames(const std::vector<std::string>& expected)
    {
        controller->waitForListings();
        main.loop->runUntil([&] { return names() == expected; });
        return names();
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const auto& node : controller->nodeModel()->displayItems())
            result.push_back(std::filesystem::path(node->fileURL).filename().string());
        return result;
    }
    // The text as typed into the field.
    void type(const std::string& text)
    {
        fieldView.value = text;
        field->controlTextDidChange();
    }
    UINode::Ptr row(const std::string& path)
    {
        return std::make_shared<UINode>(SearchResult({.path = path}), EnvironmentWindow{});
    }
};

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
    f.views.gridSelection = {f.row("/tmp/b"), f.row("/tmp/a")};
    f.controller->search().showResultsTable();
    EXPECT_EQ(f.controller->relevantItems(), f.views.relevant);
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
    std::ofstream(file) << "x";
    f.views.relevant = {f.row(file), f.row((folder.path / ".hidden").string())};
    f.controller->resultsDoubleClick();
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
    f.main.clock->advance(QueryField::startSearchDelay + 0.01);
    f.main.loop->runUntilIdle();
    ASSERT_EQ(f.managers.size(), 1u);
    EXPECT_EQ(f.managers[0]->query->whereLocation()->locationURLs(), std::vector<std::string>{folder.path.string()});
    EXPECT_EQ(f.managers[0]->query->sharedParse(),
              f.field->currentQuery()); // the field's parse, not a second
    EXPECT_EQ(f.views.title, "Find \u201creport\u201d");
    const auto query = MyEnvironment::get(f.controller.get(), QueryWindowEnvironment::currentQueryKey());
    ASSERT_TRUE(query && *query);
    EXPECT_EQ((*query)->baseString(), "report");

    f.controller->dispose();
    EXPECT_TRUE(f.managers[0]->stopped);
    f.popup->rebuildSearchLocationPopup(); // a closed window's menu stays as it is
    int rebuilds = 0;
    f.popup->menuObservers.add([&] { ++rebuilds; });
    f.main.loop->runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(rebuilds, 0);
    EXPECT_FALSE(MyEnvironment::get(f.controller.get(), QueryWindowEnvironment::currentQueryKey()));
}

TEST(QueryWindowContentController, SaveAndSaveAsFollowWhatTheWindowShows)
{
    Fixture f;
    auto searchFor = [&](const std::string& text) {
        f.controller->changeCurrentSearchTextAndSearch(text, "", true);
        f.main.clock->advance(QueryField::startSearchDelay + 0.01);
        f.main.loop->runUntilIdle();
    };
    auto save = [&] {
        auto state = f.controller->validateMenuItemSavedSearches(QueryWindowContentController::saveMenuTag);
        return std::pair(state.enabled, state.title);
    };
    auto saveAsEnabled = [&] {
        return f.controller->validateMenuItemSavedSearches(QueryWindowContentController::saveAsMenuTag).enabled;
    };
    std::vector<std::string> proposed;
    std::string answer;
    f.controller->askForSearchName = [&](const std::string& initial, std::function<void(const std::string&)> handler) {
        proposed.push_back(initial);
        if (!answer.empty())
            handler(answer);
    };

    EXPECT_EQ(save(), std::pair(false, std::string("Save")));
    EXPECT_FALSE(saveAsEnabled());
    searchFor("jpg");
    EXPECT_EQ(save(), std::pair(false, std::string("Save")));
    EXPECT_TRUE(saveAsEnabled());

    f.controller->saveAsAction(); // cancelled: nothing saved
    answer = "Pics";
    f.controller->saveAsAction();
    EXPECT_EQ(proposed, (std::vector<std::string>{"Jpg", "Jpg"}));
    auto stored = SavedSearches::load(f.defaults);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.begin()->second.displayName, "Pics");
    EXPECT_EQ(stored.begin()->second.queryString, "jpg");
    EXPECT_EQ(save(), std::pair(false, std::string("Save Changes To \u201dPics\u201d")));

    searchFor("png");
    EXPECT_EQ(save(), std::pair(true, std::string("Save Changes To \u201dPics\u201d")));
    f.controller->saveAction();
    EXPECT_EQ(SavedSearches::load(f.defaults).begin()->second.queryString, "png");
    EXPECT_FALSE(save().first);
    answer.clear();
    f.controller->saveAsAction();
    EXPECT_EQ(proposed.back(), "Pics-1");

    // Opening a saved search restores its setting and runs its text.
    auto other = SavedSearchItem::makeNew();
    other.displayName = "Docs";
    other.queryString = "pdf";
    other.searchHiddenLocations = true;
    f.controller->changeCurrentSavedSearch(other, true);
    f.main.clock->advance(QueryField::startSearchDelay + 0.01);
    f.main.loop->runUntilIdle();
    EXPECT_EQ(f.managers.back()->query->parsed().baseString(), "pdf");
    EXPECT_TRUE(f.defaults.boolValue("searchInsideSystemAndApps"));
    EXPECT_EQ(f.controller->currentSearch().displayName, "Docs");
    EXPECT_TRUE(save().first); // the search ran since it was opened
}

TEST(QueryWindowContentController, QueriesReachTheHistoryOnReturnOrAfterAPause)
{
    Fixture f;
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
    f.managers[0]->found({"/d/a b", "/d/;rm -rf ~", "/d/-n", "/d/$(touch pwned)"});
    f.managers[0]->finish();
    const std::vector<std::string> rows{"-n", ";rm -rf ~", "$(touch pwned)", "a b"};
    EXPECT_EQ(f.listedNames(rows), rows);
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
    EXPECT_EQ(catalog->runs, (std::vector<testing::ScriptRun>{
                                 {"/s/Tidy Up.shell",
                                  {"/d/;rm -rf ~", "/d/-n", "/d/$(touch pwned)"},
                                  {"a b", "'$HOME'", "--force"}}}));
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
    for (const auto& [path, inside] : {std::pair{folder.path, false}, {folder.path / ".hidden" / "in", true}}) {
        Fixture f;
        f.searchInside(path.string());
        EXPECT_EQ(f.defaults.boolValue("searchInsideSystemAndApps"), inside) << path;
    }
}

// A folder "tree" with an "apple" and "apricot" file and a "banana" folder holding "inner.txt".
struct LiveTree {
    test::TempFolder folder;
    std::string root = (folder.path / "tree").string();
    LiveTree()
    {
        std::filesystem::create_directories(folder.path / "tree" / "banana");
        for (const char* name : {"apple", "apricot", "banana/inner.txt"})
            std::ofstream(folder.path / "tree" / name) << "x";
    }
};

TEST(QueryWindowContentController, ASlashTextListsItsFolderOrTheEntriesMatchingWhatFollows)
{
    LiveTree tree;
    const struct {
        std::string typed;
        std::vector<std::string> rows;
        std::optional<std::string> pathBar; // the item the bar shows where it lies
    } cases[] = {
        {tree.root + "/", {"apple", "apricot", "banana"}, tree.root},
        {tree.root + "/ap", {"apple", "apricot"}, tree.root},
        {tree.root + "/BAN", {"banana"}, tree.root},
        {tree.root + "/banana/", {"inner.txt"}, tree.root + "/banana"},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.type(c.typed);
        EXPECT_EQ(f.listedNames(c.rows), c.rows) << c.typed;
        f.main.loop->runUntilIdle();
        EXPECT_EQ(f.controller->progressViewModel()->text(),
                  c.rows.size() == 1 ? "1 item" : std::to_string(c.rows.size()) + " items");
        EXPECT_EQ(f.views.pathBarItem, c.pathBar) << c.typed;
        EXPECT_EQ(f.controller->liveDirectory().directoryWatcher()->watchedURL(),
                  c.typed.ends_with("banana/") ? tree.root + "/banana" : tree.root);
        EXPECT_TRUE(f.managers.empty()) << "a folder text searches nothing";
    }
}

TEST(QueryWindowContentController, APartlyTypedNameListsBeginningNamesFirstUntilASortIsChosen)
{
    test::TempFolder folder;
    for (const char* name : {"Aldo", "doc.txt", "Documents", "Downloads", "Pseudo", "other"})
        std::ofstream(folder.path / name) << "x";
    Fixture f;
    f.type(folder.path.string() + "/Do");
    const std::vector<std::string> ranked{"doc.txt", "Documents", "Downloads", "Aldo", "Pseudo"};
    EXPECT_EQ(f.listedNames(ranked), ranked);

    f.controller->nodeModel()->setCurrentColumnReversed(false);
    const std::vector<std::string> byName{"Aldo", "doc.txt", "Documents", "Downloads", "Pseudo"};
    EXPECT_EQ(f.listedNames(byName), byName);
}

TEST(QueryWindowContentController, AFolderThatDoesNotExistLeavesTheRowsAsTheyAre)
{
    LiveTree tree;
    Fixture f;
    f.type(tree.root + "/banana/");
    ASSERT_EQ(f.listedNames({"inner.txt"}), std::vector<std::string>{"inner.txt"});
    f.type(tree.root + "/nothing-here/deeper");
    EXPECT_EQ(f.listedNames({"inner.txt"}), std::vector<std::string>{"inner.txt"});
}

TEST(QueryWindowContentController, MovingUpAFolderListsTheFolderAboveWhole)
{
    LiveTree tree;
    Fixture f;
    f.type(tree.root + "/banana/");
    f.listedNames({"inner.txt"});
    EXPECT_TRUE(f.field->doCommandBy(QueryFieldCommand::optionDeleteBackward));
    EXPECT_EQ(f.fieldView.value, tree.root + "/");
    EXPECT_EQ(f.listedNames({"apple", "apricot", "banana"}), (std::vector<std::string>{"apple", "apricot", "banana"}));
    EXPECT_EQ(f.controller->liveDirectory().directoryWatcher()->watchedURL(), tree.root);
    EXPECT_EQ(f.controller->moveUpLive("/"), "/");
    EXPECT_EQ(f.controller->moveUpLive(tree.root + "/gone/away/"), tree.root + "/gone/away/");
}

TEST(QueryWindowContentController, AChangeInTheListedFolderListsItAgainWhereTheListStood)
{
    LiveTree tree;
    Fixture f;
    f.type(tree.root + "/");
    f.listedNames({"apple", "apricot", "banana"});
    f.views.anchorNow = {tree.root + "/apricot", {tree.root + "/apricot"}};
    const std::vector<std::string> after{"apple", "apricot", "banana", "cherry"};
    const auto limit = std::chrono::steady_clock::now() + test::safetyLimit;
    // The watch may not be in place for the first write: write until the change is told.
    while (f.names() != after && std::chrono::steady_clock::now() < limit) {
        std::ofstream(tree.folder.path / "tree" / "cherry") << "x";
        f.main.clock->advance(LiveDirectoryWatcher::latency);
        f.main.loop->runUntilIdle();
        f.controller->waitForListings();
        f.main.loop->runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(f.names(), after);
    EXPECT_EQ(f.views.pendingAnchor, f.views.anchorNow);
}

TEST(QueryWindowContentController, ASearchAfterAFolderListingStopsWatchingIt)
{
    LiveTree tree;
    Fixture f;
    f.type(tree.root + "/");
    f.listedNames({"apple", "apricot", "banana"});
    f.field->setStringValue("apple", true);
    f.main.clock->advance(QueryField::startSearchDelay);
    f.main.loop->runUntil([&] { return !f.managers.empty(); });
    EXPECT_FALSE(f.controller->liveDirectory().directoryWatcher()->watchedURL());
    EXPECT_EQ(f.views.pathBarItem, std::nullopt);
}

TEST(QueryWindowContentController, FolderRowsAndThePathBarLeadToFolderListingsWhileTheTextIsAFolder)
{
    LiveTree tree;
    Fixture f;
    f.type(tree.root + "/");
    f.listedNames({"apple", "apricot", "banana"});
    f.controller->liveDirectoryDescend(tree.root + "/banana");
    EXPECT_EQ(f.fieldView.value, tree.root + "/banana/");
    EXPECT_EQ(f.listedNames({"inner.txt"}), std::vector<std::string>{"inner.txt"});
    f.controller->liveDirectoryShowParent(tree.root + "/banana");
    EXPECT_EQ(f.fieldView.value, tree.root + "/");
    f.controller->pathBarFolderClicked(tree.folder.path.string());
    EXPECT_EQ(f.fieldView.value, tree.folder.path.string() + "/");
    EXPECT_EQ(f.listedNames({"tree"}), std::vector<std::string>{"tree"});
    EXPECT_TRUE(f.views.openedFolders.empty());

    // With a search's text the file manager opens the folder.
    f.fieldView.value = "apple";
    f.controller->pathBarFolderClicked(tree.root);
    EXPECT_EQ(f.views.openedFolders, std::vector<std::string>{tree.root});
}

TEST(QueryWindowContentController, ADroppedFolderIsListedAndWatchedWithItsItemSelectedAndTheTextKept)
{
    LiveTree tree;
    Fixture f;
    f.fieldView.value = "kept";
    f.controller->showFolderAsLiveDirectory(tree.root, tree.root + "/apricot");
    EXPECT_EQ(f.listedNames({"apple", "apricot", "banana"}), (std::vector<std::string>{"apple", "apricot", "banana"}));
    EXPECT_EQ(f.views.pendingAnchor, (ListAnchor{tree.root + "/apricot", {tree.root + "/apricot"}}));
    EXPECT_EQ(f.controller->liveDirectory().directoryWatcher()->watchedURL(), tree.root);
    EXPECT_EQ(f.fieldView.value, "kept");
}

TEST(QueryWindowContentController, ThePathBarShowsTheFirstSelectedRowOrTheListedFolder)
{
    LiveTree tree;
    Fixture f;
    f.controller->showContentsOfDirectory(tree.root);
    f.listedNames({"apple", "apricot", "banana"});
    f.views.relevant = {f.row(tree.root + "/banana/inner.txt"), f.row(tree.root + "/apple")};
    f.controller->selectionDidChange();
    f.main.loop->runUntilIdle();
    EXPECT_EQ(f.views.pathBarItem, tree.root + "/banana/inner.txt");
    f.views.relevant.clear();
    f.controller->selectionDidChange();
    EXPECT_EQ(f.views.pathBarItem, tree.root);
}

TEST(QueryWindowContentController, DropsOnTheResultsAreBrowsedAndDropsElsewhereAreSearchedIn)
{
    LiveTree tree;
    const std::string banana = tree.root + "/banana", inner = banana + "/inner.txt", apple = tree.root + "/apple";
    std::ofstream(tree.root + "/pack.zip") << "PK";
    using R = DroppedItems::Region;
    const struct {
        std::vector<std::string> dropped;
        R region;
        bool fromThisWindow;
        bool taken;
        std::optional<std::string> listed;   // the folder browsed
        std::optional<std::string> selected; // the row selected in it
    } cases[] = {
        {{banana}, R::resultsArea, false, true, banana, std::nullopt},
        {{inner}, R::resultsArea, false, true, banana, inner},
        {{apple, tree.root + "/apricot"}, R::resultsArea, false, true, tree.root, std::nullopt},
        {{apple, inner}, R::resultsArea, false, true, std::nullopt, std::nullopt},
        {{inner}, R::resultsArea, true, false, std::nullopt, std::nullopt},
        {{}, R::resultsArea, false, false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        Fixture f;
        EXPECT_EQ(f.controller->performDrop(c.dropped, c.region, c.fromThisWindow), c.taken);
        EXPECT_EQ(f.controller->liveDirectory().directoryWatcher()->watchedURL(), c.listed);
        if (c.selected)
            EXPECT_EQ(f.views.pendingAnchor, (ListAnchor{c.selected, {*c.selected}}));
        else
            EXPECT_EQ(f.views.pendingAnchor, std::nullopt);
    }

    // Elsewhere: the folders of what was dropped, each once, become where the window searches.
    Fixture f;
    EXPECT_TRUE(f.controller->performDrop({banana, inner, tree.root + "/pack.zip"}, R::outsideResults, false));
    EXPECT_TRUE(f.main.loop->runUntil([&] {
        const auto location = f.popup->locationFromPopupIndex();
        return location && location->locationURLs() == std::vector<std::string>{banana, tree.root};
    }));
    EXPECT_FALSE(f.controller->liveDirectory().directoryWatcher()->watchedURL());
}

TEST(QueryWindowContentController, OpenInWindowTakesTheFoldersAndDeleteImmediatelyAsksFirst)
{
    LiveTree tree;
    Fixture f;
    const std::string banana = tree.root + "/banana";
    const auto onDisk = [](const std::string& path) {
        return std::make_shared<UINode>(path, nullptr, nullptr, EnvironmentWindow{}, false, std::vector<std::string>{});
    };
    f.views.relevant = {onDisk(tree.root + "/apple"), onDisk(banana)};
    EXPECT_TRUE(f.controller->canOpenInWindow());
    f.controller->openInWindowAction();
    EXPECT_EQ(f.openedInWindows, std::vector<std::string>{banana});
    const auto recent = RecentItems(f.defaults).items;
    ASSERT_FALSE(recent.empty());
    EXPECT_EQ(recent.front().path, banana);

    f.controller->deleteImmediatelyAction();
    ASSERT_EQ(f.confirmations.size(), 1u);
    EXPECT_EQ(f.confirmations[0], Deletor::confirmationFor(f.views.relevant));
    EXPECT_TRUE(std::filesystem::exists(banana)) << "refused, nothing goes";

    f.views.relevant = {onDisk(tree.root + "/apple")};
    EXPECT_FALSE(f.controller->canOpenInWindow());
}

// Every ".zip" path reads as an archive holding a/b.txt and an empty c.txt.
struct ScopedZipReader {
    struct Listed final : ContainerBrowser {
        std::vector<ContainerFlatEntry> normalisedFlatEntries() const override
        {
            return {{"a/b.txt", false, 5, 0}, {"c.txt", false, 0, 0}};
        }
    };
    ScopedZipReader()
    {
        ContainerBrowsers::setReaders({[](const std::string& path) { return path.ends_with(".zip"); },
                                       [](const std::string& path) -> std::unique_ptr<ContainerBrowser> {
                                           if (!path.ends_with(".zip"))
                                               return nullptr;
                                           return std::make_unique<Listed>();
                                       },
                                       {},
                                       {}});
    }
    ~ScopedZipReader() { ContainerBrowsers::setReaders({}); }
};

// The tree with a "pack.zip" the reader takes.
struct ArchiveTree : LiveTree {
    ScopedZipReader reader;
    std::string archive = root + "/pack.zip";
    ArchiveTree() { std::ofstream(archive) << "PK"; }
};

TEST(QueryWindowContentController, AnArchiveIsBrowsedLevelByLevelUnderItsPlacardAndClosingBringsBackTheRows)
{
    ArchiveTree tree;
    const std::string& archive = tree.archive;
    Fixture f;
    f.controller->showContentsOfDirectory(tree.root);
    const std::vector<std::string> before{"apple", "apricot", "banana", "pack.zip"};
    ASSERT_EQ(f.listedNames(before), before);

    // An archive dropped alone on the results is browsed.
    EXPECT_TRUE(f.controller->performDrop({archive}, DroppedItems::Region::resultsArea, false));
    EXPECT_EQ(f.listedNames({"a", "c.txt"}), (std::vector<std::string>{"a", "c.txt"}));
    const auto& placard = f.controller->browsePlacardModel();
    EXPECT_TRUE(f.views.placardShown);
    EXPECT_EQ(placard.title, "pack.zip");
    EXPECT_EQ(placard.ancestorTitles, std::vector<std::string>{"pack.zip"});
    EXPECT_EQ(placard.itemCount, 2);
    EXPECT_EQ(placard.iconFile, archive);
    EXPECT_EQ(f.views.pathBarItem, std::nullopt);
    EXPECT_EQ(f.controller->nodeModel()->displayItems()[1]->displayTotalSize(), "--");

    // A folder member is browsed in its turn; the crumbs lead back.
    f.views.relevant = {f.controller->nodeModel()->displayItems()[0]};
    f.controller->resultsDoubleClick();
    EXPECT_EQ(f.listedNames({"b.txt"}), std::vector<std::string>{"b.txt"});
    EXPECT_EQ(placard.title, "a");
    EXPECT_EQ(placard.ancestorTitles, (std::vector<std::string>{"pack.zip", "a"}));
    EXPECT_EQ(placard.iconFile, std::nullopt);
    placard.onSelectAncestor(7);
    EXPECT_EQ(f.controller->browseContext(), BrowseContext::container(archive, "a"));
    placard.onSelectAncestor(0);
    EXPECT_EQ(f.listedNames({"a", "c.txt"}), (std::vector<std::string>{"a", "c.txt"}));

    placard.onClose();
    EXPECT_FALSE(f.controller->isBrowsing());
    EXPECT_FALSE(f.views.placardShown);
    EXPECT_EQ(f.listedNames(before), before);
}

TEST(QueryWindowContentController, BrowsingEndsWithTheExamplesOrWithoutRestoringWhenASearchOrFolderTakesOver)
{
    ArchiveTree tree;
    const std::string& archive = tree.archive;
    {
        Fixture f;
        f.controller->showContainer(tree.root + "/apple");
        EXPECT_FALSE(f.controller->isBrowsing()) << "no archive";
        f.controller->windowDidAppear();
        f.controller->showContainer(archive);
        f.listedNames({"a", "c.txt"});
        f.controller->closeBrowse();
        EXPECT_TRUE(f.controller->search().showsExamples());
    }
    {
        Fixture f;
        f.controller->showContainer(archive);
        f.listedNames({"a", "c.txt"});
        f.field->setStringValue("apple", true);
        f.main.clock->advance(QueryField::startSearchDelay);
        f.main.loop->runUntil([&] { return !f.managers.empty(); });
        EXPECT_FALSE(f.controller->isBrowsing());
        EXPECT_FALSE(f.views.placardShown);
    }
    {
        Fixture f;
        f.controller->showContainer(archive);
        f.listedNames({"a", "c.txt"});
        EXPECT_TRUE(f.controller->performDrop({tree.root + "/banana"}, DroppedItems::Region::resultsArea, false));
        EXPECT_FALSE(f.controller->isBrowsing());
        EXPECT_EQ(f.listedNames({"inner.txt"}), std::vector<std::string>{"inner.txt"});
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
    EXPECT_EQ(std::get<InspectorViewModel::Multiple>(model.state()).count, 2);
    EXPECT_EQ(f.views.textPreviewed.size(), 1u) << "not while the inspector shows";

    f.controller->setShowsInspector(true); // unchanged: nothing stored or told
    EXPECT_EQ(switches, 1);
    f.controller->toggleInspectorAction();
    EXPECT_FALSE(f.defaults.boolValue(QueryWindowContentController::inspectorShouldShowKey));
    EXPECT_EQ(switches, 2);
    // The next window starts as the last one left the switch.
    f.defaults.set(QueryWindowContentController::inspectorShouldShowKey, true);
    QueryWindowContentController::Environment next;
    next.search.defaults = &f.defaults;
    EXPECT_TRUE(QueryWindowContentController::create(next)->showsInspector());
}

} // namespace
} // namespace tarnivo
