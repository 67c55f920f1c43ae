/*
 * Lets tests drive a query window's content controller without real widgets or searches. The fake
 * views answer from fields a test fills and note what they are told, while a fixture connects
 * them, a query field and a location pop-up to the controller. Text goes in through the fake field
 * view and on through the field, and the search managers made gather in a vector for inspection.
 * Search delays follow the fixture's clock, which a test moves by hand. A small folder tree on
 * disk serves tests that browse real files.
 */
#pragma once

#include "window/QueryWindowContentController.h"

#include "platform/bookmarks/Security.h"
#include "platform/tags/FileTags.h"
#include "platform/tags/LabelTagManager.h"
#include "sidebar/GroupStore.h"

#include "tests/core/UtilsTestSupport.h"
#include "tests/window/FakeSearchManager.h"

#include <filesystem>
#include <fstream>

namespace tarnivo::test {

// A window's hub with fake widgets, its own query field and location pop-up, and fake searches.
struct FakeContentViews final : QueryWindowContentViews {
    // relevant, gridSelection, anchorNow and shiftHeld are answers a test sets beforehand; the
    // other fields are written by the calls below.
    std::vector<UINode::Ptr> relevant, gridSelection;
    std::vector<std::string> opened, openedPaths;
    ListAnchor anchorNow;
    // Empty both before the first call and after a call that clears the anchor, so a test cannot
    // tell these two apart from this field.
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
    bool open(const UINode::Ptr& node) override
    {
        // Opening is noted and reported as successful for whatever node comes, so callers take
        // their success path.
        opened.push_back(node->fileURL);
        return true;
    }
    bool isShiftHeld() const override { return shiftHeld; }
    void closeWindow() override { ++closes; }
    ListAnchor captureListAnchor() const override { return anchorNow; }
    void setPendingListAnchor(std::optional<ListAnchor> anchor) override
    {
        pendingAnchor = std::move(anchor);
    }
    void showInPathBar(const std::optional<std::string>& itemPath, bool) override { pathBarItem = itemPath; }
    void openPath(const std::string& path) override { openedPaths.push_back(path); }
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
    // Stores the text without telling the field, so text set by the program does not pass for
    // typing; type() in the fixture does both steps.
    void setText(const std::string& text) override { value = text; }
    TextRange selectedRange() const override { return {}; }
    void focus(std::optional<TextRange>) override {}
    bool isScrolledSideways() const override { return false; }
    void setTextStyle(const std::vector<QueryTextStyleRun>&) override {}
    void showBelowText(const QueryFieldBelowText&) override {}
    void showButton(QueryFieldButton) override {}
};

// The order of the members matters. The defaults file lies in xdg's folder, and groups, security,
// tags, field and popup are built from defaults, so defaults must come before them and go after
// them. The pop-up likewise needs security and groups to exist first.
struct HubFixture {
    test::ScopedXdg xdg;
    test::ScopedRunLoop main;
    DefaultsStore defaults{xdg.dir("config") / "defaults.json"};
    GroupStore groups{defaults};
    Security security{defaults};
    LabelTagManager tags{defaults, tagNames};
    std::vector<std::shared_ptr<test::FakeManager>> managers;
    FakeContentViews views;
    std::shared_ptr<QueryWindowContentController> controller;
    FakeFieldView fieldView;
    std::shared_ptr<QueryField> field = QueryField::create({.defaults = &defaults});
    // One made-up disk, the root, replaces the machine's mounted volumes, so the pop-up's entries
    // do not depend on where the tests run.
    std::shared_ptr<LocationPopupController> popup = LocationPopupController::create(
        {.defaults = &defaults,
         .volumes = std::make_shared<VolumeModel>(std::vector<DiskInfo>{{.url = "/"}}, xdg.root.path.string(),
                                                  std::map<std::string, std::string>{{"/", "System"}}),
         .security = &security,
         .groups = &groups});

    HubFixture()
    {
        QueryWindowContentController::Environment environment;
        environment.search.defaults = &defaults;
        environment.inspector.tags = &tags;
        environment.search.clock = main.clock;
        // The maker fills this fixture's vector, which is how a test reaches a search through
        // managers.back().
        environment.search.makeManager = test::fakeManagerMaker(managers);
        environment.anySearchesInProgress = [] { return false; };
        controller = QueryWindowContentController::create(environment);
        // The controller and the field get plain addresses of members here, so a fixture has to
        // stay where it was built.
        controller->setViews(&views);
        field->setView(&fieldView);
        controller->setQueryTextFields(field);
        controller->setLocationPopup(popup);
        popup->setup();
    }
    // The pop-up offers and selects the folder once its rebuild is done.
    void searchInside(const std::string& folder)
    {
        // The pop-up follows the controller's change later, so the loop runs until it reports
        // exactly this one folder. If it does not get there, the failure shows here and not in a
        // later check.
        controller->changeSearchInsideLocation({folder});
        EXPECT_TRUE(main.loop->runUntil([&] {
            const auto location = popup->locationFromPopupIndex();
            return location && location->locationURLs() == std::vector<std::string>{folder};
        }));
    }
    ~HubFixture()
    {
        // The controller is disposed of while its views, field and pop-up still exist. The field
        // then lets go of its view, and work still queued runs before the members are destroyed.
        controller->dispose();
        field->setView(nullptr);
        main.loop->runUntilIdle();
    }
    // The names of the rows once the listings asked for have reached them.
    std::vector<std::string> listedNames(const std::vector<std::string>& expected)
    {
        controller->browsing().waitForListings();
        // The result of the wait is ignored on purpose of comparison: if the rows do not match in
        // time, the names returned let the caller's check show the difference.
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
        // The view must hold the text first, since controlTextDidChange() is given none. A search
        // that follows still waits for the clock.
        fieldView.value = text;
        field->controlTextDidChange();
    }
    QueryWindowBrowsing& browsing() const { return controller->browsing(); }
    UINode::Ptr row(const std::string& path)
    {
        // Makes a new node and not one of the controller's displayed rows, so a comparison by
        // pointer with those rows fails.
        return std::make_shared<UINode>(SearchResult({.path = path}), EnvironmentWindow{});
    }
};

// A folder "tree" with an "apple" and "apricot" file and a "banana" folder holding "inner.txt".
struct LiveTree {
    // Must be declared before root, whose value is made from its path.
    test::TempFolder folder;
    std::string root = (folder.path / "tree").string();
    LiveTree()
    {
        // Creates "tree" and "banana" in one call. Writing the files does not create folders, so
        // this has to come first.
        std::filesystem::create_directories(folder.path / "tree" / "banana");
        for (const char* name : {"apple", "apricot", "banana/inner.txt"})
            std::ofstream(folder.path / "tree" / name) << "x";
    }
};

} // namespace tarnivo::test
