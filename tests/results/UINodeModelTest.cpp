/*
 * Drives a UINodeModel through its calls and checks the display list and the change descriptions
 * that it gives its delegates. Rows handed to the model are merged away from the main queue, and
 * the result comes back as work on the main loop, so a test hands rows over and then pumps the
 * loop until the recording view has seen the expected number of displays. The view rebuilds its
 * own list from the changes alone and compares it with the model's at each display, so a wrong
 * position fails whichever test caused it. The last test uses VisibleCheckQueue without a model.
 */
#include "results/UINodeModel.h"

#include "tests/core/UtilsTestSupport.h"
#include "tests/results/ResultsTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarnivo {
namespace {

using test::names;
using test::result;
using test::row;

// The rows a view shows after it applied `change` to `rows`, as a view applies it: removals, the new
// order of the kept rows, replaced nodes, insertions.
std::vector<UINode::Ptr> applied(std::vector<UINode::Ptr> rows, const DisplayChange& change)
{
    // A reset carries the whole list, so the rows shown before it and the other fields play no
    // part.
    if (change.reset)
        return *change.rows;
    // The positions in `removed` are ascending and count in the old list. Erasing from the back
    // leaves the smaller ones valid: for {1, 3}, row 3 goes first and row 1 has not moved.
    for (auto at = change.removed.rbegin(); at != change.removed.rend(); ++at)
        rows.erase(rows.begin() + *at);
    // An empty `keptOrder` means that the kept rows stay in their order. Otherwise entry i is the
    // new place of the row that stands at i after the removals: {2, 0, 1} puts the first row last.
    if (!change.keptOrder.empty()) {
        std::vector<UINode::Ptr> moved(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            moved.at(change.keptOrder[i]) = rows[i];
        rows = std::move(moved);
    }
    // `change.rows` is the list as it will be after the change. Without the inserted positions it
    // holds the kept rows in their new order, which is the list that `replaced` counts in. The
    // binary search needs `inserted` ascending.
    std::vector<UINode::Ptr> keptNodes;
    for (std::uint32_t j = 0; j < change.rows->size(); ++j)
        if (!std::binary_search(change.inserted.begin(), change.inserted.end(), j))
            keptNodes.push_back((*change.rows)[j]);
    // Replacements come after removals and moves but before insertions, so r means the same row in
    // `rows` and `keptNodes`. A replacing node must name the node it stands for through
    // `replacedID`.
    for (const std::uint32_t r : change.replaced) {
        EXPECT_EQ(keptNodes.at(r)->replacedID, rows.at(r)->id);
        rows[r] = keptNodes[r];
    }
    // Inserted positions count in the final list. Taken in ascending order, each row lands in its
    // final place, because everything before it is already there. The clamp turns a position past
    // the end into an append, so a wrong change fails as a list mismatch.
    for (const std::uint32_t j : change.inserted)
        rows.insert(rows.begin() + std::min<std::size_t>(j, rows.size()), (*change.rows)[j]);
    return rows;
}

// A view that keeps what it was told and the display list it saw then; the rows it builds from the
// changes alone must be the model's.
struct RecordingView final : UINodeModelDelegate {
    // Must be set before the first display, as displayChanged dereferences the locked pointer. It
    // is weak, so a recorder does not keep the model alive.
    std::weak_ptr<UINodeModel> model;
    std::vector<std::vector<std::string>> displays;
    std::vector<DisplayChange> changes;
    std::vector<UINode::Ptr> shown;
    std::vector<UINode::Ptr> reloaded;
    // Runs inside displayChanged, after the display was recorded, so a test can look at the model
    // or call it in the middle of a publication.
    std::function<void()> onDisplay;
    void displayChanged(const DisplayChange& change) override
    {
        // Rebuilding comes first: the comparison below holds only if `change` alone leads from the
        // previous list to the model's present one.
        shown = applied(std::move(shown), change);
        EXPECT_EQ(shown, model.lock()->displayItems());
        changes.push_back(change);
        displays.push_back(names(model.lock()->displayItems()));
        if (onDisplay)
            onDisplay();
    }
    void reloadNode(const UINode::Ptr& node) override { reloaded.push_back(node); }
};

// Holds a model, its main loop and one recording view. The order of the fields matters: the model
// is given a raw pointer to `defaults`, so `defaults` is declared before it and destroyed after
// it, and the loop outlives both.
struct ModelFixture : ::testing::Test {
    test::ScopedRunLoop main;
    std::unique_ptr<DefaultsStore> defaults = test::memoryDefaults();
    std::shared_ptr<UINodeModel> model = UINodeModel::create({defaults.get(), [] { return false; }});
    std::shared_ptr<RecordingView> view = std::make_shared<RecordingView>();

    ModelFixture()
    {
        view->model = model;
        model->addDelegate(view);
    }
    // The model is released in the destructor's body, while the loop and the defaults still exist;
    // the fields are destroyed only afterwards.
    ~ModelFixture() override { test::releaseModel(main, model); }
    // Pumps the main queue until `done` holds (work from the model's queues arrives meanwhile).
    void pumpUntil(const std::function<bool()>& done)
    {
        // ASSERT_TRUE returns from this helper only, so after a timeout the calling test goes on
        // to its own checks with the failure already recorded.
        ASSERT_TRUE(main.loop->runUntil(done)) << "timed out";
    }
    // `count` is the total since the view was made, not a number of further displays. With two
    // recorded, a call with 2 returns at once, and a call with 3 waits for one more.
    void pumpDisplays(std::size_t count)
    {
        pumpUntil([&] { return view->displays.size() >= count; });
    }
};

TEST_F(ModelFixture, OnePublicationPerBatchPerLiveViewInOrder)
{
    auto second = std::make_shared<RecordingView>();
    second->model = model;
    model->addDelegate(second);
    {
        // This view has no model set, so a display that reached it would dereference an empty
        // pointer. The test gets through only if the model does not keep its delegates alive.
        auto gone = std::make_shared<RecordingView>();
        model->addDelegate(gone);
    }
    auto first = row(result("/x/b"));
    auto repeated = row(result("/x/b"));
    auto earlier = row(result("/x/a"));
    auto later = row(result("/x/a"));
    model->addMoreNodes({earlier, first, later});
    model->addMoreNodes({repeated, row(result("/x/c"))});
    pumpDisplays(2);
    // Waiting for two displays would not notice a third one, so the loop runs dry before the exact
    // comparison.
    main.loop->runUntilIdle();
    for (const auto& v : {view, second})
        EXPECT_EQ(v->displays, (std::vector<std::vector<std::string>>{{"a", "b"}, {"a", "b", "c"}}));
    // Within a batch the later row of a path wins; across batches the first arrival stays.
    EXPECT_EQ(model->displayItems()[0], later);
    EXPECT_EQ(model->displayItems()[1], first);

    // A batch whose path is already listed still brings its display, with the names unchanged.
    model->addMoreNodes({row(result("/x/c"))});
    pumpDisplays(3);
    EXPECT_EQ(view->displays.back(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ModelFixture, ResultsBecomeRowsInTheOrderTheyWereHandedOver)
{
    // Rows made from results on the model's queue meet rows handed over before and after them in turn; of
    // the hand-overs of one flush, the later one's row of a path wins.
    auto first = row(result("/x/a"));
    model->addMoreNodes({first});
    // The three hand-overs meet in order. Row a is already listed, so the result of size 5 loses
    // to it. Of the two results for b, the one of size 8 replaces the one of size 7. The row of
    // size 9 then finds b listed and is dropped, and only c with size 3 is new.
    model->addMoreResults({{result("/x/a", false, 5), result("/x/b", false, 7)}, {result("/x/b", false, 8)}},
                          {});
    model->addMoreNodes({row(result("/x/b", false, 9)), row(result("/x/c", false, 3))});
    pumpDisplays(3);
    EXPECT_EQ(view->displays.back(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(model->displayItems()[0], first);
    EXPECT_EQ(model->displayItems()[1]->totalSize(), 8u);
    EXPECT_EQ(model->displayItems()[2]->totalSize(), 3u);
}

TEST_F(ModelFixture, ChangesSayWhereRowsWent)
{
    using Positions = std::vector<std::uint32_t>;
    model->addMoreNodes({row(result("/x/b")), row(result("/x/d"))});
    pumpDisplays(1);
    EXPECT_TRUE(view->changes.back().reset);

    model->addMoreNodes({row(result("/x/e")), row(result("/x/a")), row(result("/x/c"))});
    pumpDisplays(2);
    EXPECT_FALSE(view->changes.back().reset);
    // The new list is a, b, c, d, e, so a, c and e land at 0, 2 and 4. Rows b and d keep their
    // order between themselves, which is why `keptOrder` is empty.
    EXPECT_EQ(view->changes.back().inserted, (Positions{0, 2, 4}));
    EXPECT_TRUE(view->changes.back().keptOrder.empty());

    model->setCurrentColumnReversed(true);
    pumpDisplays(3);
    // Entry i is where old row i went: a moves from 0 to 4, and c stays at 2.
    EXPECT_EQ(view->changes.back().keptOrder, (Positions{4, 3, 2, 1, 0}));
    EXPECT_TRUE(view->changes.back().inserted.empty() && view->changes.back().removed.empty());

    // The list now runs e, d, c, b, a, so index 2 is c and index 1 is d.
    const UINode::Ptr c = model->displayItems()[2], d = model->displayItems()[1];
    model->removeNodes({c});
    pumpDisplays(4);
    EXPECT_EQ(view->changes.back().removed, Positions{2});

    // A row made anew for a file keeps the old row's place; rows still listed keep theirs.
    auto renewed = std::make_shared<UINode>(d->fileURL, nullptr, d, EnvironmentWindow{}, false, std::vector<std::string>{});
    model->substituteItems(d, renewed);
    pumpDisplays(5);
    // With c gone the list is e, d, b, a, so d still stands at 1.
    EXPECT_EQ(view->changes.back().replaced, Positions{1});
    EXPECT_TRUE(view->changes.back().removed.empty() && view->changes.back().inserted.empty());
    EXPECT_EQ(names(view->shown), (std::vector<std::string>{"e", "d", "b", "a"}));

    // clear() tells the views before it returns; no pumping is needed before the checks.
    model->clear();
    EXPECT_TRUE(view->changes.back().reset);
    EXPECT_TRUE(view->shown.empty());
}

TEST_F(ModelFixture, ShowResultsReplacesEverythingAndCompletesAfterTheViews)
{
    model->addMoreNodes({row(result("/x/a")), row(result("/x/b"))});
    pumpDisplays(1);
    std::vector<std::size_t> toldBeforeCompletion;
    model->showResults({}, [&] { toldBeforeCompletion.push_back(view->displays.size()); });
    pumpUntil([&] { return !toldBeforeCompletion.empty(); });
    // The completion runs once, and by then the view has seen both the first batch and the emptied
    // list.
    EXPECT_EQ(toldBeforeCompletion, std::vector<std::size_t>{2});
    EXPECT_TRUE(model->displayItems().empty());
    model->showResults({row(result("/y/z"))}, {});
    pumpDisplays(3);
    EXPECT_EQ(view->displays.back(), std::vector<std::string>{"z"});
}

TEST_F(ModelFixture, RemovingTakesRowsFromTheListAndFromExpandedRows)
{
    auto folder = row(result("/x/F", true));
    auto child = row(result("/x/F/inner"));
    // dynamic() is taken as a copy here. Editing it does nothing to the row until changed() hands
    // it back.
    auto state = folder->dynamic();
    state.children = {child, row(result("/x/F/other"))};
    folder->changed(state);
    auto b = row(result("/x/b"));
    model->addMoreNodes({folder, b, row(result("/x/a"))});
    pumpDisplays(1);

    // One call takes b out of the list itself and `child` out of the expanded folder that holds
    // it, and both arrive with a single display.
    model->removeNodes({b, child});
    pumpDisplays(2);
    EXPECT_EQ(view->displays.back(), (std::vector<std::string>{"a", "F"}));
    EXPECT_EQ(names(folder->children()), std::vector<std::string>{"other"});
    model->addMoreNodes({row(result("/x/c"))}); // a later batch brings no removed row back
    pumpDisplays(3);
    EXPECT_EQ(view->displays.back(), (std::vector<std::string>{"a", "c", "F"}));

    // Removal goes by the row and not by its path. As it should bring no display of its own, the
    // resort after it supplies one to wait for.
    model->removeNodes({row(result("/x/a"))}); // same path, another row: not held
    model->resortResults();
    pumpDisplays(4);
    EXPECT_EQ(view->displays.size(), 4u); // the removal published nothing
}

TEST_F(ModelFixture, ExpandedRowsAreSortedAgainWhenOneOfTheirChildrenArrives)
{
    auto folder = row(result("/x/F", true));
    auto state = folder->dynamic();
    // The children start as z, a, so a sort of them can be seen as a, z.
    state.children = {row(result("/x/F/z")), row(result("/x/F/a"))};
    folder->changed(state);
    model->addMoreNodes({folder});
    pumpDisplays(1);
    EXPECT_EQ(names(folder->children()), (std::vector<std::string>{"z", "a"}));
    // No path of this batch lies in the folder, so its children stay unsorted.
    model->addMoreNodes({row(result("/y/unrelated"))});
    pumpDisplays(2);
    EXPECT_EQ(names(folder->children()), (std::vector<std::string>{"z", "a"}));
    // This is another node than the child already held, with the same path inside /x/F; its
    // arrival is enough to have the folder's children sorted.
    model->addMoreNodes({row(result("/x/F/a"))});
    pumpDisplays(3);
    EXPECT_EQ(names(folder->children()), (std::vector<std::string>{"a", "z"}));
    model->setCurrentColumnReversed(true); // a full re-sort visits every row with children
    pumpDisplays(4);
    EXPECT_EQ(names(folder->children()), (std::vector<std::string>{"z", "a"}));
}

TEST_F(ModelFixture, SubstitutedRowsTakeThePlaceAndPathOfTheOldOne)
{
    auto old = row(result("/x/b"));
    model->addMoreNodes({row(result("/x/a")), old, row(result("/x/c"))});
    pumpDisplays(1);
    auto renamed = row(result("/x/z"));
    model->substituteItems(old, renamed);
    pumpDisplays(2);
    // The new row stands where b stood, between a and c, although its name would sort after both:
    // a substitution does not sort.
    EXPECT_EQ(view->displays.back(), (std::vector<std::string>{"a", "z", "c"}));

    // The substituted row still answers for the path /x/b, so the new b is dropped as already
    // listed. /x/z counts as unknown and is added, and the merge sorts the list again, giving z
    // twice.
    model->addMoreNodes({row(result("/x/b")), row(result("/x/z"))});
    pumpDisplays(3);
    EXPECT_EQ(view->displays.back(), (std::vector<std::string>{"a", "c", "z", "z"}));
}

TEST_F(ModelFixture, TrimmingKeepsTheNewestRows)
{
    // The rows are made one second apart on a clock moved by hand, so their ages differ by known
    // steps. The clock is taken away again before the model gets the rows.
    auto clock = std::make_shared<ManualClock>();
    Clock::setShared(clock);
    std::vector<UINode::Ptr> rows;
    for (const char* name : {"/x/old", "/x/mid", "/x/new"}) {
        rows.push_back(row(result(name)));
        clock->advance(1.0);
    }
    Clock::setShared(nullptr);
    model->addMoreNodes(rows);
    pumpDisplays(1);
    // Three rows are not over a limit of three, so this call brings no display; the limit of two
    // drops the oldest row and brings the second.
    model->removeOldestItemsOver(3);
    model->removeOldestItemsOver(2);
    pumpDisplays(2);
    main.loop->runUntilIdle();
    EXPECT_EQ(view->displays.size(), 2u);
    EXPECT_EQ(view->displays.back(), (std::vector<std::string>{"mid", "new"}));
}

TEST_F(ModelFixture, AMergeQueuedBeforeClearDoesNotBringItsRowsBack)
{
    model->addMoreNodes({row(result("/x/a"))});
    // The merge has run and its publication waits on the main queue.
    while (main.loop->pendingCount() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // clear() shows the empty list at once, ahead of the waiting publication, which must then find
    // itself out of date.
    model->clear();
    EXPECT_EQ(view->displays, std::vector<std::vector<std::string>>{{}});
    main.loop->runUntilIdle();
    EXPECT_TRUE(model->displayItems().empty());

    model->addMoreNodes({row(result("/x/a"))}); // the node set was emptied too
    pumpDisplays(2);
    EXPECT_EQ(view->displays.back(), std::vector<std::string>{"a"});
}

TEST_F(ModelFixture, ALongInsertionReachesTheViewsInPartsOneTurnEach)
{
    // The first display is a reset, which carries the list whole. One row sent ahead makes the
    // long batch an insertion into a list already shown.
    model->addMoreNodes({row(result("/x/m"))});
    pumpDisplays(1);
    // Two full parts and five rows more need three parts, so the view has four displays once the
    // batch is in.
    const std::size_t total = 2 * UINodeModel::displayPartRows + 5;
    const auto scattered = [](std::size_t count, const std::string& prefix) {
        std::vector<UINode::Ptr> rows;
        // 7919 is prime, so unless `count` is a multiple of it the numbers below `count` each come
        // up once, out of order: for 10 they run 0, 9, 8 and so on. A repeated path would be
        // merged away and the totals would fall short.
        for (std::size_t i = 0; i < count; ++i)
            rows.push_back(row(result("/x/" + prefix + std::to_string((i * 7919) % count))));
        return rows;
    };
    model->addMoreNodes(scattered(total, "r"));
    pumpDisplays(2);
    // The view checks every part against the list it then shows; each part is a turn of its own.
    for (int turn = 0; turn < 10 && view->displays.size() < 4; ++turn) {
        const std::size_t before = view->displays.size();
        main.loop->runOnce();
        EXPECT_LE(view->displays.size(), before + 1);
    }
    main.loop->runUntilIdle();
    ASSERT_EQ(view->changes.size(), 4u);
    std::size_t inserted = 0;
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_FALSE(view->changes[i].reset);
        EXPECT_LE(view->changes[i].inserted.size(), UINodeModel::displayPartRows);
        // Every part but the last says more follows, so a view may draw once at the end.
        EXPECT_EQ(view->changes[i].morePartsFollow, i < 3) << i;
        inserted += view->changes[i].inserted.size();
    }
    EXPECT_EQ(inserted, total);
    EXPECT_EQ(model->displayItems().size(), total + 1);

    // A clear while parts wait drops the rest.
    view->onDisplay = [&] {
        // The clear comes in the middle of display five, the first part of the new batch. It
        // records display six before it returns, and this condition is then false, so the callback
        // does not clear again.
        if (view->displays.size() == 5) {
            EXPECT_EQ(view->shown.size(), total + 1 + UINodeModel::displayPartRows);
            model->clear();
        }
    };
    model->addMoreNodes(scattered(total, "s"));
    pumpDisplays(6);
    main.loop->runUntilIdle();
    EXPECT_EQ(view->displays.size(), 6u);
    EXPECT_TRUE(model->displayItems().empty());
    // The part shown before the clear said more would follow; the clear's own display ends that.
    EXPECT_TRUE(view->changes[4].morePartsFollow);
    EXPECT_FALSE(view->changes[5].morePartsFollow);
}

TEST_F(ModelFixture, AColumnChangeQueuesItsScanBeforeTheResort)
{
    std::vector<UINode::Ptr> rows;
    for (auto [name, rank] : {std::pair{"/x/a", 5}, std::pair{"/x/b", 9}}) {
        SearchResult r = result(name);
        r.tryCollectSummaryLines = true;
        r.contentSearchResultsRank = rank;
        rows.push_back(row(r));
    }
    model->addMoreNodes(rows);
    pumpDisplays(1);
    std::vector<std::size_t> requiredAtDisplay;
    // Notes, at each display after the first, how many rows wait for a required check.
    view->onDisplay = [&] { requiredAtDisplay.push_back(model->checkQueueSnapshot().required.size()); };
    model->setCurrentColumnReversed(true);
    model->setCurrentColumn(Column::rank);
    pumpDisplays(3);
    // The display for the new direction sees none waiting. The one for the rank column already
    // sees both rows, so they were queued before the list was sorted.
    EXPECT_EQ(requiredAtDisplay, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(view->displays.back(), (std::vector<std::string>{"b", "a"}));
}

TEST(VisibleCheckQueueTest, OrderAndLimits)
{
    auto nodes = [](int n) {
        std::vector<UINode::Ptr> made;
        for (int i = 0; i < n; ++i)
            made.push_back(row(result("/r/" + std::to_string(i))));
        return made;
    };
    auto all = nodes(6);
    VisibleCheckQueue queue;
    // The repeated row counts once, leaving 4 and 0 required.
    queue.require({all[4], all[0], all[4]});
    // The first list is on screen, the second is near it.
    queue.show({all[0], all[1]}, {all[2], all[3]});
    EXPECT_EQ(names(queue.required), std::vector<std::string>{"4"}); // now on screen: no longer required
    queue.show({all[2]}, {all[5]});
    // The page to come, then rows that left the screen unchecked, then older nearby rows.
    EXPECT_EQ(names(queue.nearby), (std::vector<std::string>{"5", "0", "1", "3"}));
    std::vector<std::string> taken;
    // Without leave for background work, popNext gives the visible row, then the required one, and
    // then nothing. The second half of the pair marks a nearby row and would add a star here.
    while (auto next = queue.popNext(false))
        taken.push_back(next->first->displayName() + (next->second ? "*" : ""));
    EXPECT_EQ(taken, (std::vector<std::string>{"2", "4"}));
    EXPECT_EQ(queue.popNext(true)->second, true);

    queue.removeAll();
    auto many = nodes(150);
    queue.show({}, many);
    EXPECT_EQ(queue.nearby.size(), VisibleCheckQueue::nearbyLimit);
    EXPECT_FALSE(queue.hasForegroundWork());

    using R = VisibleCheckQueue::Range;
    // Ranges leave out their end, and the second value is the first row seen before. From 41 to 40
    // is a scroll up, so the page of 20 above 40 comes next. Without a known earlier row the page
    // below is taken, and past the total it shrinks to an empty range.
    const std::vector<std::tuple<R, std::optional<std::size_t>, std::size_t, R>> ranges = {
        {{40, 60}, 41, 1000, {20, 40}}, // scrolled up
        {{10, 30}, 15, 1000, {0, 10}},  // clamped at row 0
        {{40, 60}, 30, 1000, {60, 80}}, // scrolled down
        {{40, 60}, std::nullopt, 1000, {60, 80}},
        {{40, 60}, 40, 70, {60, 70}},   // no movement, clipped to the total
        {{40, 60}, 40, 50, {50, 50}},
    };
    for (const auto& [visible, previous, total, expected] : ranges)
        EXPECT_EQ(VisibleCheckQueue::upcomingRange(visible, previous, total), expected);

    // The flag sets the limit, three when true and one when false; checks already running are
    // taken off it.
    EXPECT_EQ(UINodeModel::freeCheckSlots(true, 0), 3);
    EXPECT_EQ(UINodeModel::freeCheckSlots(true, 2), 1);
    EXPECT_EQ(UINodeModel::freeCheckSlots(false, 0), 1);
    EXPECT_EQ(UINodeModel::freeCheckSlots(false, 1), 0);
}

} // namespace
} // namespace tarnivo
