/*
 * Drives a real query window through searches over small temporary trees and checks the rows,
 * title, status line, inspector and keyboard focus that follow. Text goes in by typing or through
 * the fixture's search(), and results arrive later, so the tests wait with runUntil for the state
 * they need before comparing it. SearchedWindowTest starts from a window already pointed at its
 * own tree. The resultsViewStyle default picks the results view: 1 is the list, 0 the grid.
 * Engines are registered before the searching windows are made, and the location has to arrive
 * before the first search.
 */
#include "inspector/InspectorViewModel.h"
#include "results/ui/ResultsItemModel.h"
#include "results/ui/ResultsOutlineView.h"
#include "query/TextSupport.h"
#include "search/fs/FSCILiveManager.h"
#include "search/fs/FileSystemEngines.h"
#include "tests/platform_fs/TempTree.h"
#include "tests/window_ui/WindowTestSupport.h"
#include "window/ui/LocationPopUp.h"
#include "window/ui/ProgressStatusView.h"
#include "window/ui/QueryTextFieldViews.h"
#include "window/ui/QueryTextFieldsVC.h"
#include "window/ui/QueryWindowContent.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <algorithm>

namespace tarnivo {
namespace {

using test::WindowsTest;

// Returns the top-level rows as paths below root, sorted so that the order in which results
// arrived doesn't matter. Cutting root.size() + 1 characters drops the root and its slash: with
// root "/tmp/t", "/tmp/t/docs/notes.txt" becomes "docs/notes.txt". Rows have to lie below root;
// for the root itself substr would throw.
std::vector<std::string> listedPaths(const QueryWindowContent& content, const std::string& root)
{
    const auto& items = content.resultsOutlineViewVC().itemModel();
    std::vector<std::string> paths;
    for (int row = 0; row < items.rowCount(); ++row)
        paths.push_back(items.sharedNode(items.index(row, 0))->fileURL.substr(root.size() + 1));
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST_F(WindowsTest, TypingAWordListsExactlyTheMatchingFiles)
{
    FileSystemEngines::registerAll(std::make_shared<FSCILiveManager>());
    testing::TempTree tree;
    // Four names contain "report" in some letter case: report.md, Report-2024.txt, annual
    // report.pdf and the folder reporting. x.txt has the word in its folder's name but not in its
    // own, so it must stay out.
    for (const char* name : {"report.md", "docs/Report-2024.txt", "docs/notes.txt", "docs/deep/annual report.pdf",
                             "other/readme", "other/reporting/x.txt"})
        tree.file(name, "x");

    auto* window = QueryWindowController::newQueryWindow(environment);
    auto& content = window->windowContent();
    const auto& controller = *window->windowContentController();
    runUntil([&] { return content.isVisible(); });
    QWidget* listView = content.resultsOutlineViewVC().resultsOutlineView();
    EXPECT_NE(content.shownResultsView(), listView); // the examples' place

    defaults->set("startSearchesAutomatically", true);
    window->windowContentController()->changeSearchInsideLocation({tree.root});
    // Text typed before the pop-up shows the tree could be searched for in another place.
    runUntil([&] {
        const auto location = content.locationPopUp().location();
        return location && location->locationURLs() == std::vector<std::string>{tree.root};
    });
    content.queryTextFieldsVC().searchInput()->setFocus();
    type(content.queryTextFieldsVC().searchInput(), "report");
    // The status line already reads "... Search complete." before the first search: wait for a search to
    // have begun (after the typing pause) and ended.
    runUntil([&] {
        return controller.search().currentSearchManagerIdentity() && !controller.search().isSearching() &&
               content.statusView().text().endsWith("Search complete.");
    });
    // The rows are waited for apart from the status line: the model may fill after the text
    // changes, and listedPaths would then read a partial list.
    runUntil([&] { return content.resultsOutlineViewVC().itemModel().rowCount() == 4; });

    EXPECT_EQ(listedPaths(content, tree.root),
              (std::vector<std::string>{"docs/Report-2024.txt", "docs/deep/annual report.pdf", "other/reporting",
                                        "report.md"}));
    EXPECT_EQ(content.shownResultsView(), listView);
    EXPECT_EQ(window->windowTitle(), "Find \u201creport\u201d");
    // Four folders lie below the root: docs, docs/deep, other and other/reporting. The last is
    // also one of the four items found.
    EXPECT_EQ(content.statusView().text().toStdString(), "4 items found. 4 folders searched. Search complete.");
}

// Pixels of the query's error colour in the input.
int redPixels(QWidget* input)
{
    const QImage image = input->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Pure red (255, 0, 0) counts; white (255, 255, 255) fails on green and blue, black on
            // red. Of the blended edge pixels, (255, 100, 100) still counts and (255, 150, 150)
            // doesn't.
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 180 && c.green() < 120 && c.blue() < 120;
        }
    return count;
}

// A window searching a small tree of its own.
struct SearchedWindowTest : test::WindowsTest {
    testing::TempTree tree;
    QueryWindowController* window = nullptr;

    void SetUp() override
    {
        FileSystemEngines::registerAll(std::make_shared<FSCILiveManager>());
        // Two names contain "report", one "annual" and one "notes"; the row counts in the tests
        // rest on this.
        for (const char* name : {"report.md", "docs/annual report.pdf", "notes.txt"})
            tree.file(name, "x");
        window = QueryWindowController::newQueryWindow(environment);
        runUntil([&] { return content().isVisible(); });
        controller().changeSearchInsideLocation({tree.root});
        runUntil([&] {
            const auto location = content().locationPopUp().location();
            return location && location->locationURLs() == std::vector<std::string>{tree.root};
        });
    }
    QueryWindowContent& content() const { return window->windowContent(); }
    QueryWindowContentController& controller() const { return *window->windowContentController(); }
    // Hands over the text and waits until the window has dealt with it. The query's own text is
    // part of the condition because two searches can end with the same status: without it, an
    // earlier "Search complete." could satisfy the wait at once.
    void search(const std::string& text, const std::string& statusEnd)
    {
        controller().changeCurrentSearchTextAndSearch(text, "", true);
        runUntil([&] {
            const auto query = controller().search().currentQuery();
            return query && query->baseString() == text && !controller().search().isSearching() &&
                   content().statusView().text().endsWith(QString::fromStdString(statusEnd));
        });
    }
    // With the inspector shown: "report" found in the tree's two reports, the first row selected.
    ResultsOutlineView& searchReportsWithTheFirstSelected()
    {
        controller().setShowsInspector(true);
        search("report", "Search complete.");
        auto& list = *content().resultsOutlineViewVC().resultsOutlineView();
        runUntil([&] { return list.model()->rowCount() == 2; });
        // select() changes the selection but neither the current index nor the focus; Rows widens
        // it from the first cell to the whole row.
        list.selectionModel()->select(list.model()->index(0, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return list;
    }
};

TEST_F(WindowsTest, TheFirstWindowOpensAtItsSizeWithNothingToReportAndItsModeButton)
{
    auto* window = QueryWindowController::newQueryWindow(environment);
    auto& content = window->windowContent();
    runUntil([&] { return content.isVisible(); });
    QApplication::processEvents();
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    // The smaller value wins: 1150 on a screen 1920 wide, 1024 on one 1024 wide. The height has
    // just a lower bound: 500 with 1080 of room, 460 with 560.
    EXPECT_EQ(content.width(), std::min(1150, room.width()));
    EXPECT_GE(content.height(), std::min(500, room.height() - 100));
    EXPECT_EQ(content.statusView().text().toStdString(), "");
    EXPECT_TRUE(content.queryTextFieldsVC().modeButton()->isVisibleTo(window));
    EXPECT_EQ(content.queryTextFieldsVC().modeButton()->text().toStdString(), "name");
}

TEST_F(SearchedWindowTest, ATextThatWouldNotBeSearchedAsTypedIsMarkedAndNamedButNotSearched)
{
    const QString ownTitle = window->windowTitle();
    // Starts from two rows, so the zero expected after the first bad text shows that they were
    // taken away.
    search("report", "Search complete.");
    runUntil([&] { return content().resultsOutlineViewVC().itemModel().rowCount() == 2; });
    auto* input = content().queryTextFieldsVC().searchInput();
    // An open parenthesis, an open bracket in a regex, and a content command with nothing after
    // it.
    for (const char* text : {"report AND (", ": regex [unclosed", "quillwort : content"}) {
        SCOPED_TRACE(text);
        search(text, "Invalid Query Text");
        EXPECT_EQ(window->windowTitle().toStdString(), "Find \u201c" + lowercased(text) + "\u201d");
        EXPECT_EQ(content().resultsOutlineViewVC().itemModel().rowCount(), 0);
        EXPECT_TRUE(content().statusView().errorMark()->isVisibleTo(window));
        EXPECT_GT(redPixels(input), 10);
    }
    // An empty field names no query.
    search("", "");
    EXPECT_EQ(window->windowTitle(), ownTitle);
}

TEST_F(SearchedWindowTest, TheInspectorLetsGoOfARowANewSearchTookAway)
{
    searchReportsWithTheFirstSelected();
    // The reference is kept over the second search, so the same view model has to change its
    // state. Nothing waits before the first check: the selection must have reached the inspector
    // by the time select() returned.
    const auto& inspector = *controller().inspectorViewModel();
    EXPECT_TRUE(std::holds_alternative<InspectorViewModel::Item>(inspector.state()));
    search("notes", "Search complete.");
    EXPECT_TRUE(std::holds_alternative<InspectorViewModel::Empty>(inspector.state()));
}

TEST_F(SearchedWindowTest, DownGoesToTheResultsAndTheFindKeyBackToTheQuery)
{
    // A widget has the keyboard focus only while its window is active, and the hasFocus() waits
    // below depend on that.
    window->activateWindow();
    auto* input = content().queryTextFieldsVC().searchInput();
    auto& grid = content().resultsCollectionVC();
    // One search for each view. The texts differ, so the second case's count of 1 can't be met by
    // the 2 rows left from the first.
    const struct {
        int style;
        const char* text;
        std::size_t rows;
        QWidget* results;
    } cases[] = {
        {1, "report", 2, content().resultsOutlineViewVC().resultsOutlineView()},
        {0, "annual", 1, &grid.collectionView()},
    };
    for (const auto& c : cases) {
        defaults->set("resultsViewStyle", c.style);
        search(c.text, "Search complete.");
        runUntil([&] { return controller().nodeModel()->displayItems().size() == c.rows; });
        QWidget* shown = content().shownResultsView();
        EXPECT_TRUE(shown == c.results || shown->isAncestorOf(c.results)) << c.style;
        input->setFocus();
        runUntil([&] { return input->hasFocus(); });
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(input, &down);
        runUntil([&] { return c.results->hasFocus(); });
        QAction* find = nullptr;
        // The action is found by the platform's Find shortcut, not by its title, so the test also
        // fails when that key is no longer bound in the window.
        for (QAction* action : window->actions())
            if (action->shortcut() == QKeySequence(QKeySequence::Find))
                find = action;
        ASSERT_TRUE(find);
        find->trigger();
        runUntil([&] { return input->hasFocus(); });
    }
    // The last case left one item in the grid, so its first item and the whole list are the same
    // here.
    EXPECT_EQ(grid.selectedItems(), controller().nodeModel()->displayItems()) << "the grid selects its first item";
}

// A control as assistive technology names it.
QString accessibleName(QWidget* widget)
{
    // Qt keeps the interface, so it isn't deleted here. A null widget, which focusWidget() gives
    // when nothing has the focus, yields an empty name.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// Tab in the results, list or grid, gives the keyboard back to the query field.
TEST_F(SearchedWindowTest, TabInTheResultsGoesToTheQueryField)
{
    window->activateWindow();
    auto* input = content().queryTextFieldsVC().searchInput();
    const struct {
        int style;
        QWidget* results;
    } cases[] = {
        {1, content().resultsOutlineViewVC().resultsOutlineView()},
        {0, &content().resultsCollectionVC().collectionView()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        defaults->set("resultsViewStyle", c.style);
        search("report", "Search complete.");
        runUntil([&] { return controller().nodeModel()->displayItems().size() == 2; });
        // The field's Tab, with nothing to complete, goes to the results.
        input->setFocus();
        runUntil([&] { return input->hasFocus(); });
        QTest::keyClick(input, Qt::Key_Tab);
        runUntil([&] { return c.results->hasFocus(); });
        QTest::keyClick(c.results, Qt::Key_Tab);
        // No wait is needed: keyClick delivers the key before it returns, so the focus must have
        // moved by now.
        EXPECT_EQ(QApplication::focusWidget(), input)
            << "then " << accessibleName(QApplication::focusWidget()).toStdString();
    }
}

// Every control the keyboard reaches with Tab and Shift+Tab is named for what it does, and the ring
// comes back to the query field; the query row's controls are on it in their order on screen, and
// Tab from the last of them goes on to the results.
TEST_F(SearchedWindowTest, TabAndShiftTabReachEveryNamedControlAndComeBackToTheField)
{
    defaults->set("startSearchesAutomatically", false);
    defaults->set("resultsViewStyle", 1);
    searchReportsWithTheFirstSelected();
    window->activateWindow();
    auto& row = content().queryTextFieldsVC();
    auto* input = row.searchInput();
    ASSERT_TRUE(row.stopStartButton()->isVisible());
    EXPECT_EQ(accessibleName(input).toStdString(), "Search field");

    // From a control round to the field, by one key.
    const auto ring = [&](QWidget* from, Qt::Key key) {
        // Returns the names met between from and the field, neither included. Each key goes to the
        // control that has the focus by then, so the path is the window's real tab order.
        from->setFocus();
        runUntil([&] { return from->hasFocus(); });
        QStringList names;
        // The bound ends a ring that never meets the field. After 40 keys a failure is recorded,
        // and the names are still returned for the comparison that follows.
        for (int step = 0; step < 40; ++step) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QWidget* now = QApplication::focusWidget();
            if (now == input)
                return names;
            names << accessibleName(now);
            EXPECT_FALSE(names.back().isEmpty())
                << "a " << now->metaObject()->className() << " after " << names.join(", ").toStdString();
            EXPECT_FALSE(qobject_cast<QLabel*>(now)) << names.join(", ").toStdString();
        }
        ADD_FAILURE() << "never back to the field: " << names.join(", ").toStdString();
        return names;
    };
    // The location pop-up is named by the location it shows.
    const QString location = QString::fromStdString(std::filesystem::path(tree.root).filename().string());
    const QStringList rowAfterTheButton{"Search mode: name", "Add Criteria", "Edit", "History", location};
    // From the button the ring runs through the rest of the row to the results, whose Tab ends it
    // at the field. The sidebar isn't met this way; the backward ring covers it.
    EXPECT_EQ(ring(row.stopStartButton(), Qt::Key_Tab).join(", ").toStdString(),
              (rowAfterTheButton + QStringList{"Results"}).join(", ").toStdString());
    const QStringList backward = ring(input, Qt::Key_Backtab);
    // The sidebar and the seven names compared at the end make eight. With ten names, mid() would
    // start at 10 - 7 = 3.
    ASSERT_GE(backward.size(), 8);
    EXPECT_EQ(backward.front().toStdString(), "Sidebar");
    QStringList rowBackwards{"Results"};
    for (auto name = rowAfterTheButton.rbegin(); name != rowAfterTheButton.rend(); ++name)
        rowBackwards << *name;
    rowBackwards << "Search";
    EXPECT_EQ(backward.mid(backward.size() - rowBackwards.size()).join(", ").toStdString(),
              rowBackwards.join(", ").toStdString());

    // While a search runs the button stops it, and says so.
    row.field()->searchStarted();
    // The field was told of a start without a search being run here, so no search's end can turn
    // the name back while it is checked.
    runUntil([&] { return accessibleName(row.stopStartButton()) == "Stop"; });
    row.modeButton()->click();
    EXPECT_EQ(accessibleName(row.modeButton()).toStdString(), "Search mode: content");
}

} // namespace
} // namespace tarnivo
