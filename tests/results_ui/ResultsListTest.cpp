/*
 * Tests the results list as a user and its owner meet it: sorting, selection, open rows, columns,
 * keys, clicks and drags. Rows go into the row model, which posts its changes to the main queue;
 * the item model and the view then follow. A test that changes the rows therefore waits with
 * runUntil before it looks at the outcome. Selection and open rows belong to nodes and not to row
 * numbers, and several tests move, replace or remove rows to show it. Column and sort settings are
 * kept in the fixture's defaults, which a second list can read.
 */
#include "tests/results_ui/ListTestSupport.h"

#include "platform/types/TypeRegistry.h"
#include "results/ui/TableHeaderCellWithDot.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace tarnivo {
namespace {

using test::names;

struct ResultsListTest : test::ListFixture {};

TEST_F(ResultsListTest, SelectionAndOpenRowsFollowTheirRows)
{
    std::filesystem::create_directory(folder.path / "dir");
    std::ofstream(folder.path / "dir" / "inner") << "i";
    auto dir = std::make_shared<UINode>((folder.path / "dir").string(), nullptr, nullptr, EnvironmentWindow{}, false,
                                        std::vector<std::string>{});
    auto a = file("a"), b = file("b"), c = file("c");
    show({a, b, c, dir});
    // Rows 1 and 2 are b and c, as the names sort a, b, c, dir.
    select({1, 2});
    view().expand(list->itemModel().indexOf(*dir));
    // Waits for the wanted order, then compares once more so that a failure prints the names that
    // were shown.
    const auto shownAs = [&](std::vector<std::string> wanted) {
        runUntil([&] { return names(model->displayItems()) == wanted; });
        EXPECT_EQ(test::names(model->displayItems()), wanted);
    };

    model->setCurrentColumnReversed(true); // re-sorted: every row moves
    shownAs({"dir", "c", "b", "a"});
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"c", "b"}));
    EXPECT_TRUE(view().isExpanded(list->itemModel().indexOf(*dir)));
    // The folder's one child is still loaded: the move did not close and reread it.
    EXPECT_EQ(list->itemModel().rowCount(list->itemModel().indexOf(*dir)), 1);

    model->addMoreNodes({file("bb"), file("0")}); // rows come in around them
    shownAs({"dir", "c", "bb", "b", "a", "0"});
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"c", "b"}));
    EXPECT_TRUE(view().isExpanded(list->itemModel().indexOf(*dir)));

    // A row made anew for the same file keeps the old row's selection; a row that goes takes its own.
    auto b2 = std::make_shared<UINode>(b->fileURL, nullptr, b, EnvironmentWindow{}, false, std::vector<std::string>{});
    model->substituteItems(b, b2);
    // In the order dir, c, bb, b the replaced row stands at position 3, and the new node takes
    // that same place.
    runUntil([&] { return model->displayItems()[3] == b2; });
    EXPECT_EQ(list->allSelectedNodes(), (std::vector<UINode::Ptr>{c, b2}));
    // c was selected too; its selection leaves with it and does not pass to the row that moves up.
    model->removeNodes({c});
    shownAs({"dir", "bb", "b", "a", "0"});
    EXPECT_EQ(list->allSelectedNodes(), std::vector<UINode::Ptr>{b2});
}

// A search's later rows land all over the list: the rows, the selection, the current row and the open
// rows are the same as when fewer runs come in one by one.
TEST_F(ResultsListTest, RowsLandingAllOverTheListKeepSelectionAndOpenRows)
{
    std::filesystem::create_directory(folder.path / "f050");
    std::ofstream(folder.path / "f050" / "inner") << "i";
    auto dir = std::make_shared<UINode>((folder.path / "f050").string(), nullptr, nullptr, EnvironmentWindow{}, false,
                                        std::vector<std::string>{});
    // Three digits with leading zeros make the name order the number order, so the row numbered n
    // has to hold the name made from n. The buffer has room for the letter, the digits and the
    // closing zero.
    const auto named = [](int i) {
        char name[8];
        std::snprintf(name, sizeof name, "f%03d", i);
        return std::string(name);
    };
    // Half of the rows are odd, and each of them lands apart from the others among the even ones.
    // That makes scatteredRuns + 10 separate runs, which is more than scatteredRuns itself.
    const int total = 2 * int(ResultsItemModel::scatteredRuns) + 20;
    // The folder stands in for number 50, so the loop below leaves that one out; a file of the
    // same name could not be written beside it.
    std::vector<UINode::Ptr> even{dir}, odd;
    for (int i = 0; i < total; ++i)
        if (i != 50)
            (i % 2 ? odd : even).push_back(file(named(i)));
    show(even);
    view().expand(list->itemModel().indexOf(*dir));
    // With just the even numbers shown, row 3 is f006 and row 40 is f080, the names expected after
    // the odd ones have come in.
    select({3, 40});
    // NoUpdate moves the current row without touching the selection, so the two can be checked
    // separately.
    view().selectionModel()->setCurrentIndex(list->itemModel().index(40, 0), QItemSelectionModel::NoUpdate);
    // The node is kept rather than its row number, because the insertion moves it from row 40 to
    // row 80.
    const UINode::Ptr current = model->displayItems()[40];

    model->addMoreNodes(odd);
    runUntil([&] { return model->displayItems().size() == std::size_t(total); });
    // An assertion, since the loop below reads a node from each of these rows.
    ASSERT_EQ(list->itemModel().rowCount(), total);
    for (int row = 0; row < total; ++row)
        ASSERT_EQ(list->itemModel().nodeOf(list->itemModel().index(row, 0))->displayName(), named(row)) << row;
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"f006", "f080"}));
    EXPECT_EQ(list->itemModel().nodeOf(view().currentIndex()), current.get());
    EXPECT_TRUE(view().isExpanded(list->itemModel().indexOf(*dir)));
    EXPECT_EQ(list->itemModel().rowCount(list->itemModel().indexOf(*dir)), 1);
}

// A long insertion reaches the list in parts, one turn each: the list draws once, after the last part,
// and a model set meanwhile is drawn at once.
TEST_F(ResultsListTest, ALongInsertionIsDrawnAfterItsLastPart)
{
    // Notes at each part whether more follow and whether the view may draw at that moment.
    struct Watcher final : UINodeModelDelegate {
        explicit Watcher(ResultsOutlineView& view) : view(view) {}
        void displayChanged(const DisplayChange& change) override
        {
            held.push_back(change.morePartsFollow);
            drawing.push_back(view.updatesEnabled());
        }
        void reloadNode(const UINode::Ptr&) override {}
        ResultsOutlineView& view;
        std::vector<bool> held, drawing;
    };
    show({file("first")});
    const auto watcher = std::make_shared<Watcher>(view()); // told after the list
    model->addDelegate(watcher);
    std::vector<UINode::Ptr> rows;
    const std::size_t total = 2 * UINodeModel::displayPartRows + 5;
    // Multiplying by the prime 7919 and taking the remainder mixes the order. As long as total is
    // not a multiple of that prime, each number from 0 to total - 1 comes up exactly once, so no
    // two rows share a path.
    for (std::size_t i = 0; i < total; ++i)
        rows.push_back(test::row(test::result("/x/r" + std::to_string((i * 7919) % total))));
    model->addMoreNodes(std::move(rows));
    runUntil([&] { return model->displayItems().size() == total + 1; });
    ASSERT_EQ(watcher->held, (std::vector<bool>{true, true, false}));
    // Drawing is off after the first two parts and on again after the third, which has no more to
    // follow.
    EXPECT_EQ(watcher->drawing, (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(view().updatesEnabled());

    // A change made by hand that announces more parts, none of which will come. It leaves the view
    // with drawing held back, so that setting a new model has something to release.
    DisplayChange held;
    held.rows = std::make_shared<const std::vector<UINode::Ptr>>(model->displayItems());
    held.morePartsFollow = true;
    list->displayChanged(held);
    EXPECT_FALSE(view().updatesEnabled());
    list->setModel(UINodeModel::create({defaults.get(), [] { return false; }}));
    EXPECT_TRUE(view().updatesEnabled());
}

TEST_F(ResultsListTest, RowsAnswerExpandingAndDraggingAsTheirNodesAre)
{
    std::filesystem::create_directory(folder.path / "dir");
    auto dir = std::make_shared<UINode>((folder.path / "dir").string(), nullptr, nullptr, EnvironmentWindow{}, false,
                                        std::vector<std::string>{});
    auto f = file("f");
    // Each in a file of its own: the model holds one row per path.
    const auto found = [&](FoundItem::Category category) {
        return std::make_shared<UINode>(FoundItem{category, "Subject", "", "1"}, std::vector<std::string>{},
                                        f->fileURL + std::to_string(int(category)), EnvironmentWindow{}, nullptr);
    };
    auto message = found(FoundItem::Category::message), summary = found(FoundItem::Category::summary);
    show({dir, f, message, summary});
    auto& items = list->itemModel();
    const struct {
        int row;
        bool expandable, draggable;
    } cases[] = {{0, true, true}, {1, false, true}, {2, false, false}, {3, false, true}};
    // The folder opens and drags, and the plain file just drags. The message does neither, while
    // the summary can be dragged but not opened.
    for (const auto& c : cases) {
        const QModelIndex index = items.index(c.row, 0);
        EXPECT_EQ(items.hasChildren(index), c.expandable) << c.row;
        // The view may go by this flag instead of asking hasChildren, so the two have to agree for
        // each row.
        EXPECT_EQ(!(items.flags(index) & Qt::ItemNeverHasChildren), c.expandable) << c.row;
        EXPECT_EQ(bool(items.flags(index) & Qt::ItemIsDragEnabled), c.draggable) << c.row;
    }

    // A file whose found items arrive becomes expandable with its reload.
    auto changes = f->dynamic();
    changes.kind = UINode::Kind::fileWithFoundItems;
    // Changing the copy of the state does nothing by itself: it has to be given back to the node,
    // and the list told to reload the row.
    f->changed(changes);
    list->reloadNode(f);
    EXPECT_TRUE(items.hasChildren(items.index(1, 0)));
    EXPECT_FALSE(items.flags(items.index(1, 0)) & Qt::ItemNeverHasChildren);
}

TEST_F(ResultsListTest, AnchorsApplyOnceAndNamesPickTheUpperRow)
{
    auto a = file("a"), b = file("b"), c = file("c");
    // The anchor's first path is not among the rows, so the selection falls to the first path in
    // the list behind it that is shown, which is b.
    list->pendingRestoreAnchor = ResultsOutlineViewVC::RestoreAnchor{"/nowhere/listed", {b->fileURL, "/gone"}};
    show({a, b, c});
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"b"}));
    EXPECT_FALSE(list->pendingRestoreAnchor);
    // The anchor is used up by now. If it still applied, showing the rows again would select b
    // instead of keeping c.
    select({2});
    show({a, b, c});
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"c"}));

    // Two rows share the name "a" but not the folder. Restoring by name takes one of them, the
    // upper, and not both.
    auto otherA = test::row(test::result((folder.path / "sub" / "a").string()));
    show({b, a, otherA});
    list->restore(std::nullopt, std::string("a"));
    ASSERT_EQ(list->allSelectedNodes().size(), 1u);
    EXPECT_EQ(list->allSelectedNodes().front(), a);
}

TEST_F(ResultsListTest, RelevantItemsFollowTheClick)
{
    auto a = file("a"), b = file("b"), c = file("c");
    show({a, b, c});
    select({0, 1});
    const struct {
        int clickedRow; // -1: no click
        std::vector<std::string> relevant;
    } cases[] = {{-1, {"a", "b"}}, {2, {"c"}}, {0, {"a", "b"}}};
    for (const auto& c : cases) {
        // The click lands in column 3, since what counts is its row. Without a click the selection
        // is relevant. A click outside the selection, on row 2, means that row alone, and one
        // inside it, on row 0, means the whole selection.
        view().clickedIndex = c.clickedRow < 0 ? QModelIndex() : list->itemModel().index(c.clickedRow, 3);
        EXPECT_EQ(names(list->relevantItems()), c.relevant) << c.clickedRow;
    }
}

TEST_F(ResultsListTest, ExpandingListsSortedChildrenAndCollapsingForgetsThem)
{
    const auto sub = folder.path / "sub";
    std::filesystem::create_directory(sub);
    std::ofstream(sub / "zeta.txt") << "z";
    std::ofstream(sub / "alpha.txt") << "a";
    auto node = std::make_shared<UINode>(sub.string(), nullptr, nullptr, EnvironmentWindow{}, false,
                                         std::vector<std::string>{});
    ASSERT_EQ(node->kind(), UINode::Kind::folder);
    show({node});
    // The plain index stays usable through the steps below because the folder remains the single
    // top row while its children come and go.
    const QModelIndex index = list->itemModel().index(0, 0);
    const auto childNames = [&] {
        std::vector<std::string> shown;
        for (int r = 0; r < list->itemModel().rowCount(index); ++r)
            shown.push_back(ResultsItemModel::nodeOf(list->itemModel().index(r, 0, index))->displayName());
        return shown;
    };
    view().expand(index);
    // zeta.txt was written first, so the order shown comes from sorting.
    EXPECT_EQ(childNames(), (std::vector<std::string>{"alpha.txt", "zeta.txt"}));

    view().collapse(index);
    // Collapsing drops the children from the item model and from the node. The next expansion
    // reads the folder anew and so finds mid.txt, which was written in between.
    EXPECT_EQ(list->itemModel().rowCount(index), 0);
    EXPECT_TRUE(node->children().empty());
    std::ofstream(sub / "mid.txt") << "m";
    view().expand(index);
    EXPECT_EQ(childNames(), (std::vector<std::string>{"alpha.txt", "mid.txt", "zeta.txt"}));

    // The same rows shown again keep it open.
    show({node});
    EXPECT_TRUE(view().isExpanded(list->itemModel().index(0, 0)));
}

// An archive's row opens like a folder: its top level, whose folders open in turn.
TEST_F(ResultsListTest, AnArchiveRowOpensToItsTopLevel)
{
    // The entries are flat paths, and "docs" has none of its own: its row has to be derived from
    // "docs/readme.txt".
    struct Listed final : ContainerBrowser {
        std::vector<ContainerFlatEntry> normalisedFlatEntries() const override
        {
            return {{"docs/readme.txt", false, 12, 100}, {"notes.txt", false, 3, 5}};
        }
    };
    ContainerBrowsers::setReaders({[](const std::string& path) { return path.ends_with(".zip"); },
                                   [](const std::string&) -> std::unique_ptr<ContainerBrowser> {
                                       return std::make_unique<Listed>();
                                   },
                                   {std::string(TypeIdentifier::zipArchive)},
                                   {}});
    // Clears the process-wide readers when the test ends, also when a failed assertion returns
    // early.
    struct Restore {
        ~Restore() { ContainerBrowsers::setReaders({}); }
    } restore;
    auto zip = file("backup.zip"), text = file("plain.txt");
    show({zip, text});
    auto& items = list->itemModel();
    const QModelIndex archive = items.indexOf(*zip);
    // The archive keeps the kind of a file although it can be opened, so its kind alone does not
    // tell whether a row has children.
    EXPECT_EQ(zip->kind(), UINode::Kind::file);
    EXPECT_TRUE(items.hasChildren(archive));
    EXPECT_FALSE(items.hasChildren(items.indexOf(*text)));

    view().expand(archive);
    // An assertion, because the next lines read nodes from both of these rows.
    ASSERT_EQ(items.rowCount(archive), 2);
    const UINode* docs = ResultsItemModel::nodeOf(items.index(0, 0, archive));
    EXPECT_EQ(docs->displayName(), "docs");
    EXPECT_EQ(docs->kind(), UINode::Kind::folder);
    EXPECT_EQ(ResultsItemModel::nodeOf(items.index(1, 0, archive))->displayName(), "notes.txt");
    view().expand(items.index(0, 0, archive));
    EXPECT_EQ(items.rowCount(items.index(0, 0, archive)), 1);

    view().collapse(archive);
    EXPECT_TRUE(zip->children().empty());
}

TEST_F(ResultsListTest, ColumnDefaultsMenuMigrationAndRank)
{
    std::vector<Column> shown;
    // Goes through the column numbers from 0 to rank, so a column hidden by default is simply
    // missing from the result.
    for (int c = 0; c <= int(Column::rank); ++c)
        if (!view().isColumnHidden(c))
            shown.push_back(Column(c));
    EXPECT_EQ(shown, (std::vector<Column>{Column::image, Column::name, Column::size, Column::modDate, Column::kind,
                                          Column::inside}));

    QMenu* menu = list->headerMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), "Columns");
    std::vector<std::string> titles;
    // A plus or minus after the title stands for the check mark, so that one comparison covers
    // titles, order and state.
    for (QAction* action : menu->actions())
        titles.push_back(action->text().toStdString() + (action->isChecked() ? "+" : "-"));
    EXPECT_EQ(titles, (std::vector<std::string>{"Date Modified+", "Date Created-", "Date Last Opened-", "Size+", "Kind+",
                                                "Inside+", "Tags-", "Path-"}));
    QAction* handled = nullptr;
    // With an action of its own installed the list passes the chosen menu item on, and here
    // nothing is stored. The default is therefore set by hand below.
    list->setColumnVisibilityAction([&](QAction* action) { handled = action; });
    menu->actions()[7]->trigger();
    EXPECT_EQ(handled, menu->actions()[7]);
    defaults->set("pathIsVisible", true);
    // The check marks are brought up to date as the menu opens. The signal is sent by hand because
    // the test does not open it.
    emit menu->aboutToShow();
    EXPECT_TRUE(menu->actions()[7]->isChecked());
    // A changed default does not move the columns by itself; this call applies it.
    list->toggleVisibleColumnsBasedOnPreferences();
    EXPECT_FALSE(view().isColumnHidden(int(Column::path)));

    // The size column was widened once; a later list keeps the width it is given.
    EXPECT_EQ(view().columnWidth(int(Column::size)), 114);
    EXPECT_TRUE(defaults->boolValue("sizeColumnDefaultWidthMigrated"));
    // The second list reads the same defaults and finds the migration already marked as done, so
    // its size column stays narrower than 114.
    ResultsOutlineViewVC later(&window, *defaults);
    EXPECT_LT(later.resultsOutlineView()->columnWidth(int(Column::size)), 114);

    list->prepareForContentSearch();
    EXPECT_FALSE(view().isColumnHidden(int(Column::rank)));
    // The rank column has the last number but is shown second, right after the image.
    EXPECT_EQ(view().header()->visualIndex(int(Column::rank)), 1);
    list->endContentSearch();
    EXPECT_TRUE(view().isColumnHidden(int(Column::rank)));
    // Ending the search hides the column without storing that as the user's choice.
    EXPECT_FALSE(defaults->boolValue("rankInVisible"));
}

TEST_F(ResultsListTest, HeaderClicksSortAndAreStored)
{
    list->setupColumns();
    EXPECT_EQ(model->currentColumn(), Column::name);
    EXPECT_TRUE(list->header().cell(int(Column::name)).shouldDrawSortIndicator);
    // Of the header's cells the rank cell alone carries an identifier; the others have to be
    // empty.
    for (int section = 0; section <= int(Column::rank); ++section)
        EXPECT_EQ(list->header().cell(section).accessibilityIdentifier.toStdString(),
                  section == int(Column::rank) ? "rankColumnHeader" : "")
            << section;

    list->headerClicked(int(Column::name)); // the sorted column again: reversed
    EXPECT_TRUE(model->currentColumnReversed());
    EXPECT_EQ(defaults->string("highlightedTableColumn"), "name");
    EXPECT_TRUE(defaults->boolValue("currentColumnReversed"));

    list->headerClicked(int(Column::size)); // a new column: the direction its header last had
    EXPECT_EQ(model->currentColumn(), Column::size);
    EXPECT_FALSE(model->currentColumnReversed());
    // The sort indicator moves with the column: the name cell has to lose it once size is sorted.
    EXPECT_FALSE(list->header().cell(int(Column::name)).shouldDrawSortIndicator);
    EXPECT_EQ(defaults->string("highlightedTableColumn"), "size");

    defaults->set("highlightedTableColumn", std::string("modDate"));
    defaults->set("currentColumnReversed", true);
    // Both settings are written behind the list's back, so this call has to read them again and
    // pass them to the row model and the header.
    list->setupColumns();
    EXPECT_EQ(model->currentColumn(), Column::modDate);
    EXPECT_TRUE(model->currentColumnReversed());
    EXPECT_TRUE(list->header().cell(int(Column::modDate)).assending);
}

// A listing ranked by its maker keeps that order through a settings change, a new set-up of the view
// and a re-sort; a header click sorts it.
TEST_F(ResultsListTest, AListingKeepsItsOrderUntilAHeaderClick)
{
    bool shown = false;
    // This order is neither ascending nor descending by name, so a sort in any of the steps below
    // would show.
    model->showListing({file("doc.txt"), file("Documents"), file("Aldo")}, [&] { shown = true; });
    runUntil([&] { return shown; });

    Preferences::PostDidChangeNotification(); // e.g. another text size
    list->setModel(model);
    model->resortResults();
    model->addMoreNodes({file("Downloads")}); // after the work above, on the same queue
    const std::vector<std::string> given{"doc.txt", "Documents", "Aldo", "Downloads"};
    runUntil([&] { return model->displayItems().size() == given.size(); });
    EXPECT_EQ(names(model->displayItems()), given);
    EXPECT_EQ(list->itemModel().rowCount(), int(given.size())); // the model shown again is shown once

    // Name is already the current column, so the click reverses it and the names run from Z to A.
    // Case is ignored: by character codes "doc.txt" would come before "Downloads".
    list->headerClicked(int(Column::name));
    const std::vector<std::string> sorted{"Downloads", "Documents", "doc.txt", "Aldo"};
    runUntil([&] { return names(model->displayItems()) == sorted; });
    EXPECT_EQ(names(model->displayItems()), sorted);
}

TEST_F(ResultsListTest, AHeaderClickSortsAndShowsItsDirection)
{
    // By name "a big" comes first, by size "b small" does, so the first row tells which column is
    // sorted.
    auto small = file("b small", 1), big = file("a big", 60);
    for (const auto& [node, size] : {std::pair{small, 1}, std::pair{big, 60}}) {
        auto changes = node->dynamic();
        // The size is written into the node's state, where the test controls it, and given back
        // with changed.
        changes.totalSize = std::uint64_t(size);
        node->changed(changes);
    }
    show({small, big});
    auto& header = list->header();
    const int section = int(Column::size);
    // The chevron's corner of the size header, as painted.
    const auto chevronCorner = [&] {
        // The strip is the last 22 points of the size header's cell, taken from where the section
        // is on screen.
        const QRect cell(header.sectionViewportPosition(section), 0, header.sectionSize(section), header.height());
        return header.viewport()->grab(QRect(cell.right() - 22, 0, 22, cell.height())).toImage();
    };
    const QImage before = chevronCorner();
    const auto click = [&] {
        // Ten points in from the left is clear of the section's edge, where a press would start a
        // resize instead of a click.
        const QPoint at(header.sectionViewportPosition(section) + 10, header.height() / 2);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // A header click needs both events, and on the release the left button no longer
            // counts among those held down.
            QMouseEvent event(type, at, header.viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(header.viewport(), &event);
        }
    };
    click();
    EXPECT_EQ(model->currentColumn(), Column::size);
    // The first click on size sorts upwards, so the small file leads; the second click turns that
    // round.
    runUntil([&] { return model->displayItems().front() == small; });
    const QImage ascending = chevronCorner();
    EXPECT_NE(ascending, before);
    click(); // again: the other way
    EXPECT_TRUE(model->currentColumnReversed());
    runUntil([&] { return model->displayItems().front() == big; });
    // The same corner has to look different for the two directions, not just differ from a header
    // without a sort.
    EXPECT_NE(chevronCorner(), ascending);
}

TEST_F(ResultsListTest, RankScaleFollowsPendingRows)
{
    auto a = file("a"), b = file("b");
    a->suppliedSearchResult.access([](std::optional<SearchResult>& r) { r->contentSearchResultsRank = 7; });
    model->showResults({a, b}, nullptr);
    runUntil([&] { return model->displayItems().size() == 2; });
    list->calculateRankScale();
    // b has no rank at all at this point. A missing rank does not count as unknown until the row
    // says that it is still collecting.
    EXPECT_TRUE(list->scales().allRanksKnown);
    EXPECT_EQ(list->scales().highestRank, 7);

    auto changes = b->dynamic();
    changes.tryCollectSummaryLines = true;
    b->changed(changes);
    list->calculateRankScale();
    EXPECT_FALSE(list->scales().allRanksKnown);
    EXPECT_EQ(list->scales().highestRank, 7);
    // Reloading a row that is still pending must not mark the ranks as known or lower the highest
    // one.
    list->reloadNode(b); // still pending: nothing moves
    EXPECT_FALSE(list->scales().allRanksKnown);
    EXPECT_EQ(list->scales().highestRank, 7);

    // The last pending rank arrives, then ranks move while all are known: only a rise changes the scale.
    const auto rankArrives = [](const UINode::Ptr& node, std::int64_t rank) {
        // The rank goes into both the supplied result and the node's state, and the pending mark
        // is cleared along with it, as the scale depends on both.
        node->suppliedSearchResult.access([&](std::optional<SearchResult>& r) { r->contentSearchResultsRank = rank; });
        auto state = node->dynamic();
        state.tryCollectSummaryLines = false;
        state.contentSearchResultsRank = rank;
        node->changed(state);
    };
    const struct {
        UINode::Ptr node;
        std::int64_t rank, highest;
    } steps[] = {{b, 12, 12}, {a, 20, 20}, {b, 3, 20}};
    // The highest rank starts at 7. b arrives with 12 and raises it, a rises to 20 and raises it
    // again, and b falling to 3 leaves it at 20.
    for (const auto& step : steps) {
        rankArrives(step.node, step.rank);
        list->reloadNode(step.node);
        EXPECT_TRUE(list->scales().allRanksKnown) << step.rank;
        EXPECT_EQ(list->scales().highestRank, step.highest) << step.rank;
    }
}

// What the list told its owner.
struct RecordingOwner final : ResultsOutlineViewVCDelegate {
    std::vector<std::string> calls;
    void showQuickLookPanel() override { calls.push_back("quickLook"); }
    void resultsDoubleClick() override { calls.push_back("open"); }
    // Records nothing, so selecting rows between the key presses adds no entries.
    void selectionDidChange() override {}
    void tabKeyPressedFromResultsTable() override { calls.push_back("tab"); }
    void liveDirectoryDescend(const std::string& folder) override { calls.push_back("descend " + folder); }
    void liveDirectoryShowParent(const std::string& folder) override { calls.push_back("parent " + folder); }
    void sendOptionLeftToSearchField(const QKeyEvent&) override { calls.push_back("toQueryField"); }
};

TEST_F(ResultsListTest, KeyTable)
{
    std::filesystem::create_directory(folder.path / "dir");
    auto dir = std::make_shared<UINode>((folder.path / "dir").string(), nullptr, nullptr, EnvironmentWindow{}, false,
                                        std::vector<std::string>{});
    auto f = file("f");
    RecordingOwner owner;
    list->setDelegate(&owner);
    show({dir, f});
    const std::string d = dir->fileURL;
    // Option-Right goes into the selected folder, the first one if more rows are selected, and
    // leaves a file alone. Option-Left goes to the parent from a folder, while from a file or with
    // nothing selected it leads back to the search field. A plain letter does not reach the owner.
    const struct {
        std::vector<int> selected;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        std::vector<std::string> calls;
    } cases[] = {
        {{0}, Qt::Key_Right, Qt::AltModifier, "", {"descend " + d}},
        {{0, 1}, Qt::Key_Right, Qt::AltModifier, "", {"descend " + d}},
        {{1}, Qt::Key_Right, Qt::AltModifier, "", {}}, // the standard handling
        {{0}, Qt::Key_Left, Qt::AltModifier, "", {"parent " + d}},
        {{1}, Qt::Key_Left, Qt::AltModifier, "", {"toQueryField"}},
        {{}, Qt::Key_Left, Qt::AltModifier, "", {"toQueryField"}},
        {{1}, Qt::Key_Space, Qt::ShiftModifier, " ", {"quickLook"}},
        {{1}, Qt::Key_Return, Qt::NoModifier, "\r", {"open"}},
        {{1}, Qt::Key_Tab, Qt::NoModifier, "\t", {"tab"}},
        {{1}, Qt::Key_A, Qt::NoModifier, "a", {}},
    };
    for (const auto& c : cases) {
        select(c.selected);
        // Cleared after selecting and before the key, so that the list holds what this one key
        // press caused.
        owner.calls.clear();
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
        QApplication::sendEvent(&view(), &event);
        EXPECT_EQ(owner.calls, c.calls) << c.key << " " << c.text.toStdString();
    }
}

TEST_F(ResultsListTest, FocusMovesInAndSelectsTheFirstRow)
{
    auto a = file("a"), b = file("b");
    show({a, b});
    view().makeFirstResponseAndSelectItem();
    // The selection may come with a later turn of the event loop, so it is waited for.
    runUntil([&] { return !list->allSelectedNodes().empty(); });
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"a"}));
    select({1});
    view().makeFirstResponseAndSelectItem();
    QElapsedTimer waited;
    waited.start();
    // Nothing is expected to change now, so there is no condition to wait for. The loop runs for
    // 50 milliseconds to let a late selection of the first row show itself.
    while (waited.elapsed() < 50)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"b"}));
}

TEST_F(ResultsListTest, DragsCarryFileURLs)
{
    auto a = file("a"), b = file("b");
    show({a, b});
    // Three cells of two rows: the columns of one row must not give its file twice, so two URLs
    // are expected. The caller owns the data.
    std::unique_ptr<QMimeData> data(list->itemModel().mimeData(
        {list->itemModel().index(0, 1), list->itemModel().index(0, 2), list->itemModel().index(1, 1)}));
    ASSERT_TRUE(data);
    ASSERT_EQ(data->urls().size(), 2);
    EXPECT_EQ(data->urls()[1].toLocalFile().toStdString(), b->fileURL);
    // The standard type for lists of URIs is what lets other programs accept the drop.
    EXPECT_TRUE(data->hasFormat("text/uri-list"));
}

} // namespace
} // namespace tarnivo
