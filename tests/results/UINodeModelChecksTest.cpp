/*
 * Drives a window's row model through a run loop whose clock moves only when a test moves it. Rows
 * reported as visible are queued, a timer falls due when the clock advances, and the findings come
 * back through the main loop to a view and an owner that record what reaches them. Work on other
 * threads takes real time, so tests wait on conditions or pump for a short while. Folder sizing
 * and thumbnails follow the same reports of visible rows, and a loader that holds its requests
 * lets a test decide when an image arrives.
 */
#include "results/UINodeModel.h"

#include "results/FolderSizingTask.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/platform_fs/TempTree.h"
#include "tests/results/ResultsTestSupport.h"
#include "tests/core/SafetyLimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tarnivo {
namespace {

using test::result;
using Hint = UINodeModelVisualState;

// Plays both the selection delegate and the progress view, and keeps what the model tells it in
// the order it came.
struct Owner final : UINodeSelectionDelegate, UIUpdateProgress {
    std::vector<std::string> spinner;
    std::vector<std::pair<std::int64_t, std::uint64_t>> sizes;
    std::vector<UINode::Ptr> relevantItems() const override { return {}; }
    void refreshSelection() override {}
    void selectionSizeCalculated(std::int64_t itemCount, std::uint64_t totalBytes) override
    {
        sizes.emplace_back(itemCount, totalBytes);
    }
    // The model gets the window's query from here, so a test that needs a content command sets
    // `query` before it reports rows.
    std::shared_ptr<const QueryContainer> currentQuery() const override { return query; }
    std::shared_ptr<UIUpdateProgress> progressView() const override { return progress.lock(); }
    void startUIUpdateProgress() override { spinner.push_back("start"); }
    void stopUIUpdateProgress() override { spinner.push_back("stop"); }
    // Weak because the fixture points it at this same object; a shared pointer would keep the
    // owner alive through itself.
    std::weak_ptr<UIUpdateProgress> progress;
    std::shared_ptr<const QueryContainer> query;
};

// Separates a new display of the whole list, which is counted, from the reload of a single row,
// which is kept by node.
struct CountingView final : UINodeModelDelegate {
    int displays = 0;
    std::vector<UINode::Ptr> reloaded;
    void displayChanged(const DisplayChange&) override { ++displays; }
    void reloadNode(const UINode::Ptr& node) override { reloaded.push_back(node); }
};

// Members are destroyed in reverse order. The model holds a raw pointer to `defaults` and a
// callback that reads `searching`, so both must stay declared above it.
struct SchedulerFixture : ::testing::Test {
    test::ScopedRunLoop main;
    test::ScopedIconSource icons;
    testing::TempTree tree;
    // The size column starts hidden, which keeps folder sizing out of tests that don't turn it on.
    std::unique_ptr<DefaultsStore> defaults = test::memoryDefaults({{"sizeIsVisible", false}});
    // Atomic, so a test can flip it while the model's callback reads it from another thread.
    std::atomic<bool> searching{false};
    std::shared_ptr<UINodeModel> model =
        UINodeModel::create({defaults.get(), [this] { return searching.load(); }});
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<CountingView> view = std::make_shared<CountingView>();

    SchedulerFixture()
    {
        // Can't be done inside `Owner`, since the weak pointer needs the shared one that already
        // owns the object.
        owner->progress = owner;
        model->setSelectionDelegate(owner);
        model->addDelegate(view);
        model->setupVisibleItemsChecks();
    }
    // Runs before any member is destroyed, so the model is released while the run loop, defaults,
    // owner and view still exist.
    ~SchedulerFixture() override { test::releaseModel(main, model); }
    UINode::Ptr fileRow(const std::string& name)
    {
        return test::row(result(tree.file(name, "x")));
    }
    // Moves time by one timer period, then runs what falls due and what the check queue sends back,
    // until `done` holds, or for a short while when nothing is awaited. While awaiting, time moves on a
    // period at a time: a task on another thread (a sizing pass paused by a search) may set its timer
    // only after the first step, later still on a busy machine.
    void tick(const std::function<bool()>& done = {})
    {
        // The model's clock, in seconds. The deadlines below use the real clock instead, because
        // work on other threads doesn't follow this one.
        main.clock->advance(0.2);
        if (done) {
            const auto giveUp = std::chrono::steady_clock::now() + test::safetyLimit;
            // Waits up to 100 ms of real time for `done`; if it doesn't hold by then, the model's
            // time moves on by another period.
            while (!main.loop->runUntil(done, std::chrono::milliseconds(100))) {
                // An assertion in a helper leaves only the helper: after a timeout the test is
                // marked as failed but goes on with its next line.
                ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "timed out";
                main.clock->advance(0.2);
            }
            return;
        }
        // With nothing to wait for, 30 ms of real time gives other threads a chance to send work
        // back. Tests use this form before they check that something did not happen.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
        while (std::chrono::steady_clock::now() < until) {
            main.loop->runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Pumps until nothing more reaches the view for a while. The clock stands still, so nothing falls
    // due: only work already on the model's threads lands (slow builds take their time with it).
    void settle()
    {
        // Starting at -1 makes the first round run. A round lasts 300 ms, and another follows if
        // the display count moved: with 2 displays before and 3 after, it goes round again. Row
        // reloads are not counted.
        for (int seen = -1; seen != view->displays;) {
            seen = view->displays;
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
            while (std::chrono::steady_clock::now() < until) {
                main.loop->runUntilIdle();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
    static bool examined(const UINode::Ptr& node) { return node->hasLoadedAdditionalDetails(); }
};

// Five of eight rows are reported, and the check must reach those five and leave the others alone.
TEST_F(SchedulerFixture, RowsOnScreenAreExaminedAndTheSpinnerFollows)
{
    std::vector<UINode::Ptr> rows;
    for (int i = 0; i < 8; ++i)
        rows.push_back(fileRow("f" + std::to_string(i)));
    model->nodesBecameVisible({rows[0], rows[1], rows[2], rows[3], rows[4]}, {}, Hint::list);
    tick([&] { return std::all_of(rows.begin(), rows.begin() + 5, examined); });
    // The condition above can hold before the spinner has been told to stop, so one more period
    // passes before its last entry is read.
    tick();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(examined(rows[i])) << i;
    EXPECT_FALSE(examined(rows[5]));
    EXPECT_EQ(owner->spinner.front(), "start");
    EXPECT_EQ(owner->spinner.back(), "stop");

    // Reporting the same rows again queues nothing.
    model->nodesBecameVisible({rows[0], rows[1], rows[2], rows[3], rows[4]}, {}, Hint::list);
    EXPECT_FALSE(model->checkQueueSnapshot().hasForegroundWork());
    // The grid examines its rows once more for its own step.
    model->nodesBecameVisible({rows[0]}, {}, Hint::icons);
    // The clock has not moved since the report, so the row is still waiting in the queue.
    EXPECT_EQ(model->checkQueueSnapshot().visible.size(), 1u);
    tick([&] { return !view->reloaded.empty(); });
    EXPECT_NE(rows[0]->state()->displayIcon256xLarge, nullptr);
    // The list checks of these plain rows found nothing new to show, so the grid's reload is the
    // first and only one the view receives.
    EXPECT_EQ(view->reloaded, std::vector<UINode::Ptr>{rows[0]});
}

// Goes from the query's content command to the finished child rows: the owner supplies the query,
// the check reads the file, and the model turns the found items into children.
TEST_F(SchedulerFixture, MatchLinesFoundOnScreenBecomeChildRowsMarkedWithTheContentWords)
{
    auto script = std::make_shared<test::ContentScript>();
    script->words = {"budget plan", "q3"};
    for (const char* line : {"first", "second"}) {
        FoundItem item;
        item.type = FoundItem::Category::summary;
        item.title = line;
        script->items.push_back(item);
    }
    owner->query = test::wordsQuery("report : content", std::make_shared<test::ScriptedContentCommand>(script));
    SearchResult r = result(tree.file("report.txt", "x"));
    // Must be set before the row is built; a row that wants no lines is not read.
    r.tryCollectSummaryLines = true;
    auto node = test::row(r);
    model->nodesBecameVisible({node}, {}, Hint::list);
    tick([&] { return !view->reloaded.empty(); });
    EXPECT_EQ(node->kind(), UINode::Kind::fileWithFoundItems);
    // The read completed, so the row stops asking for lines.
    EXPECT_FALSE(node->tryCollectSummaryLines());
    // The count in brackets is the number of child rows, here the two scripted lines.
    EXPECT_EQ(node->displayName(), "report.txt (2)");
    const auto children = node->children();
    EXPECT_EQ(test::names(children), (std::vector<std::string>{"first", "second"}));
    // The words come from the content command and are not the query's own word "report".
    for (const auto& child : children)
        EXPECT_EQ(child->displayWordsToHighlight(), script->words);
}

// Nearby rows are held back by a running search and by an inactive application, tested one at a
// time, and are examined once neither applies.
TEST_F(SchedulerFixture, NearbyRowsWaitForAnActiveIdleApplication)
{
    auto onScreen = fileRow("visible");
    auto near1 = fileRow("near1");
    auto near2 = fileRow("near2");
    searching = true;
    model->nodesBecameVisible({onScreen}, {near1, near2}, Hint::list);
    tick([&] { return examined(onScreen); });
    // One more period in which a nearby row could wrongly be examined; the expectation below means
    // little without it.
    tick();
    EXPECT_FALSE(examined(near1));

    searching = false;
    model->appIsActive = false;
    tick();
    EXPECT_FALSE(examined(near1));

    model->appIsActive = true;
    tick([&] { return examined(near1) && examined(near2); });
    EXPECT_EQ(std::count(owner->spinner.begin(), owner->spinner.end(), "start"), 1); // nearby rows don't spin
}

TEST_F(SchedulerFixture, VanishedRowsLeaveTheModel)
{
    SearchResult r = result(tree.file("soon-gone.txt"));
    // Asks for the row to be tested against the disk, as the removal depends on it.
    r.checkToSeeIfItExists = true;
    auto node = test::row(r);
    model->addMoreNodes({node, fileRow("stays")});
    // The first display must be counted before the file goes, so that the second can be put down
    // to the removal.
    main.loop->runUntil([&] { return view->displays == 1; });
    std::filesystem::remove(node->fileURL);
    model->nodesBecameVisible(model->displayItems(), {}, Hint::list);
    tick([&] { return view->displays == 2; });
    // Asserted first because the next line reads element 0.
    ASSERT_EQ(model->displayItems().size(), 1u);
    EXPECT_EQ(model->displayItems()[0]->displayName(), "stays");
}

// Sizes arrive one by one, but the list is sorted again once for all of them, at the next timer
// period.
TEST_F(SchedulerFixture, ChangedSizesResortOncePerTick)
{
    defaults->set("sizeIsVisible", true);
    std::vector<UINode::Ptr> folders;
    for (const char* name : {"A", "B", "C"}) {
        // B holds 500 bytes, A and C hold 10 each, so the order by size differs from the order of
        // adding.
        tree.file(std::string(name) + "/f", std::string(name[0] == 'B' ? 500 : 10, 'x'));
        folders.push_back(test::row(result(tree.path(name), true)));
    }
    model->addMoreNodes(folders);
    main.loop->runUntil([&] { return view->displays == 1; });
    model->setCurrentColumnReversed(true);
    model->setCurrentColumn(Column::size);
    main.loop->runUntil([&] {
        return std::all_of(folders.begin(), folders.end(), [](const auto& f) { return f->hasCalculatedFolderSize(); });
    });
    // The clock stands still here, so displays already under way land before the count is taken
    // while the new sort stays pending.
    settle();
    const int before = view->displays;
    tick([&] { return view->displays > before; });
    settle();
    EXPECT_EQ(view->displays, before + 1);
    // A further period without new sizes must not cause another display.
    tick();
    settle();
    EXPECT_EQ(view->displays, before + 1);
    // Largest first because the column is reversed. A and C are equal and still appear in the
    // order A, C.
    EXPECT_EQ(test::names(model->displayItems()), (std::vector<std::string>{"B", "A", "C"}));
}

// The folder contributes 1000 + 300 = 1300 bytes: the hidden file, the link's target and the other
// file system are left out. With the 100000 bytes of the plain file that makes 101300, for two
// selected rows.
TEST_F(SchedulerFixture, SelectionSizesCountRegularFilesOnOneFileSystem)
{
    tree.file("big.bin", std::string(100000, 'x'));
    tree.file("Sel/a.txt", std::string(1000, 'x'));
    tree.file("Sel/.hidden", std::string(5000, 'x'));
    tree.symlink("Sel/link-to-big", tree.path("big.bin"));
    tree.file("Sel/Sub/b.txt", std::string(300, 'x'));
    tree.folder("Sel/Sub/mnt");
    testing::TmpfsMount mount(tree.path("Sel/Sub/mnt"));
    // Written only when the mount worked. Otherwise the file would lie on the same file system as
    // the folder and its 7000 bytes would be counted.
    if (mount.mounted)
        tree.file("Sel/Sub/mnt/c.txt", std::string(7000, 'x'));

    auto folder = test::row(result(tree.path("Sel"), true));
    auto file = test::row(result(tree.path("big.bin"), false, 100000));
    FoundItem member;
    member.title = "inside";
    // A found item inside a file adds neither to the count nor to the bytes, although it has a
    // size of its own.
    member.size = 123;
    auto found = std::make_shared<UINode>(member, std::vector<std::string>{}, tree.path("big.bin"),
                                          EnvironmentWindow{}, nullptr);
    model->updateSelectionSize({folder, file, found});
    ASSERT_TRUE(main.loop->runUntil([&] { return !owner->sizes.empty(); }));
    EXPECT_EQ(owner->sizes.back(), (std::pair<std::int64_t, std::uint64_t>{2, 101300}));
    // The folder's row shows its size although the size column is hidden.
    EXPECT_EQ(folder->displayTotalSize(), "1 KB");
    // The plain file's row had its size from the start, so only the folder's row is reloaded.
    EXPECT_EQ(view->reloaded, std::vector<UINode::Ptr>{folder});

    model->updateSelectionSize({found});
    ASSERT_TRUE(main.loop->runUntil([&] { return owner->sizes.size() == 2; }));
    // A selection of found items alone is still reported, as zero rows and zero bytes.
    EXPECT_EQ(owner->sizes.back(), (std::pair<std::int64_t, std::uint64_t>{0, 0}));
    model->updateSelectionSize({});
    // No run loop turn comes between the call and this line, so an empty selection has to be
    // answered inside the call.
    EXPECT_EQ(owner->sizes.size(), 3u); // at once
    // Placed last, so that all the expectations above have run before the test is reported as
    // skipped.
    if (!mount.mounted)
        GTEST_SKIP() << "no tmpfs mount here: the other file system was not exercised";
}

// Runs one job on each queue and has it report its own thread's nice value and name.
TEST(FolderSizingTask, SizesNobodyWaitsForRunAtBackgroundPriorityOnNamedThreads)
{
    // Asked by thread id because Linux keeps the nice value per thread; the process id would give
    // the main thread's.
    const int own = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    FolderSizingQueues queues;
    // Utility first: the queue for sizes someone waits for never runs at background priority.
    for (const auto priority :
         {FolderSizingTask::Priority::utility, FolderSizingTask::Priority::userInitiated}) {
        // Shared with the job, so the promise outlives this scope if the wait below gives up
        // first.
        auto seen = std::make_shared<std::promise<std::pair<int, std::string>>>();
        auto answer = seen->get_future();
        queues.start(priority, [seen](FolderSizingTask&) {
            // Linux limits thread names to 16 bytes including the final null.
            char name[16] = {};
            ::pthread_getname_np(::pthread_self(), name, sizeof name);
            seen->set_value({::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())), name});
        });
        // Without this assertion `get` would block for good on a job that never ran.
        ASSERT_EQ(answer.wait_for(test::safetyLimit), std::future_status::ready);
        const auto [nice, name] = answer.get();
        const bool utility = priority == FolderSizingTask::Priority::utility;
        // A test run that is itself at nice 15 expects 15 from the background queue, and one at 0
        // expects 10.
        EXPECT_EQ(nice, utility ? std::max(own, 10) : own);
        EXPECT_EQ(name, utility ? "FolderSizingBg" : "FolderSizing");
    }
    // The lower priority must stay on the queue's thread and not reach the caller's.
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())), own);
}

// The stages build on each other: hidden column, sizing held by a search, sizing of the visible
// folder, a pass cancelled by a change of sort column, and finally sizing for the sort. Changing
// one stage affects those after it.
TEST_F(SchedulerFixture, FolderSizingFollowsTheScreenTheSortAndTheSearches)
{
    std::vector<UINode::Ptr> folders;
    for (const char* name : {"A", "B", "C"}) {
        tree.file(std::string(name) + "/f", "xyz");
        folders.push_back(test::row(result(tree.path(name), true)));
    }
    const auto a = folders[0], b = folders[1], c = folders[2];
    model->addMoreNodes(folders);
    main.loop->runUntil([&] { return view->displays == 1; });
    model->nodesBecameVisible({b}, {}, Hint::list);
    tick();
    EXPECT_FALSE(b->hasCalculatedFolderSize()); // the size column is hidden: nothing is sized
    EXPECT_EQ(b->displayTotalSize(), "--");

    defaults->set("sizeIsVisible", true);
    searching = true;
    // Called directly, since no new report of visible rows follows the change of setting.
    model->scheduleFolderSizing();
    // The placeholder text appears even while a search holds the sizing back.
    tick([&] { return b->displayTotalSize() == "Calculating\u2026"; });
    tick();
    EXPECT_FALSE(b->hasCalculatedFolderSize()); // waits while a search runs

    searching = false;
    // The held pass waits on a timer of its own, so the clock moves further than one period before
    // the wait.
    main.clock->advance(1.0);
    tick([&] { return b->hasCalculatedFolderSize(); });
    EXPECT_EQ(b->displayTotalSize(), "3 bytes");
    EXPECT_FALSE(a->hasCalculatedFolderSize()); // off screen and not sorted by size
    EXPECT_EQ(a->displayTotalSize(), "--");

    searching = true;
    // Sorting by size needs the size of all folders, so A and C are now included although they are
    // off screen.
    model->setCurrentColumn(Column::size);
    tick([&] { return a->displayTotalSize() == "Calculating\u2026" && c->displayTotalSize() == "Calculating\u2026"; });
    model->setCurrentColumn(Column::name); // cancels the waiting pass and restores its texts
    tick([&] { return a->displayTotalSize() == "--" && c->displayTotalSize() == "--"; });
    searching = false;
    // Gives the cancelled pass the time in which it would have gone on, so that a missing size
    // really shows the cancel.
    main.clock->advance(1.0);
    tick();
    EXPECT_FALSE(a->hasCalculatedFolderSize());

    model->setCurrentColumn(Column::size);
    tick([&] { return a->hasCalculatedFolderSize() && c->hasCalculatedFolderSize(); });
}

// A loader that keeps every request until the test answers it, and notes the withdrawn ones.
struct HeldThumbnails final : ThumbnailLoading {
    struct Request {
        std::string path;
        std::int64_t pixels;
        Deliver deliver;
        TokenRef token;
    };
    // Kept in the order asked and not removed when answered or withdrawn, so the sizes the tests
    // compare are running totals.
    std::vector<Request> requests;
    std::vector<std::string> cancelled;
    TokenRef load(const std::string& path, std::int64_t, double pointSize, double scale, Deliver deliver,
                  std::function<void()>) override
    {
        requests.push_back({path, pixelSize(pointSize, scale), std::move(deliver), std::make_shared<Token>()});
        // The same pointer as the stored one, which is how `cancel` finds the request again.
        return requests.back().token;
    }
    void cancel(const TokenRef& token) override
    {
        // Notes the path and leaves the request in place; a token from elsewhere matches nothing
        // and adds nothing.
        for (const auto& request : requests)
            if (request.token == token)
                cancelled.push_back(request.path);
    }
};

// The loader is installed after the base fixture has built the model and removed before that
// fixture releases it.
struct ThumbnailFixture : SchedulerFixture {
    std::shared_ptr<HeldThumbnails> loader = std::make_shared<HeldThumbnails>();
    ThumbnailFixture() { ThumbnailLoading::install(loader); }
    ~ThumbnailFixture() override { ThumbnailLoading::install(nullptr); }
    // Sets the eligibility directly in the row's state, so thumbnail tests don't have to run a
    // check first.
    UINode::Ptr eligibleRow(const std::string& name)
    {
        auto node = fileRow(name);
        auto changes = node->dynamic();
        changes.isPreviewEligible = true;
        node->changed(std::move(changes));
        return node;
    }
};

// No clock is moved: requests go out within the report of visible rows itself, and a delivered
// image reaches the row at once.
TEST_F(ThumbnailFixture, GridRowsAskOnceAtTheGridsSizeAndShowWhatArrives)
{
    const auto a = eligibleRow("a.jpg"), b = eligibleRow("b.jpg"), plain = fileRow("c.txt");
    model->thumbnailPointSize = 64;
    model->thumbnailScale = 2;
    model->nodesBecameVisible({a, b, plain}, {}, Hint::list);
    EXPECT_TRUE(loader->requests.empty()) << "the list shows no thumbnails";
    model->nodesBecameVisible({a, b, plain}, {}, Hint::icons);
    model->nodesBecameVisible({a, b, plain}, {}, Hint::icons);
    ASSERT_EQ(loader->requests.size(), 2u) << "one request per eligible row while it is out";
    // 64 points at scale 2 make 128 pixels.
    EXPECT_EQ(loader->requests[0].pixels, 128);

    const ImageRef image = std::make_shared<RowImage>();
    loader->requests[0].deliver(image);
    EXPECT_EQ(a->state()->displayPreview, image);
    // The size kept beside the image lets the model tell later whether it is large enough for the
    // grid.
    EXPECT_EQ(a->state()->displayPreviewPixelSize, 128);
    EXPECT_EQ(view->reloaded.back(), a);
    model->nodesBecameVisible({a, b}, {}, Hint::icons);
    // A has its thumbnail at 128 pixels and B's request is still unanswered, so neither asks.
    EXPECT_EQ(loader->requests.size(), 2u) << "a thumbnail of that size is not asked for again";
    model->thumbnailPointSize = 128;
    model->nodesBecameVisible({a, b}, {}, Hint::icons);
    // 128 points at scale 2 now need 256 pixels. B's first request is still out, so one new
    // request is made and not two.
    ASSERT_EQ(loader->requests.size(), 3u) << "a larger grid asks for a larger one";
    EXPECT_EQ(loader->requests[2].pixels, 256);
}

TEST_F(ThumbnailFixture, RequestsOfRowsOffScreenAreWithdrawn)
{
    const auto a = eligibleRow("a.jpg"), b = eligibleRow("b.jpg"), c = eligibleRow("c.jpg");
    model->nodesBecameVisible({a, b}, {}, Hint::icons);
    // B stays on screen and keeps its request, A leaves and loses it, and C asks for the third
    // one.
    model->nodesBecameVisible({b, c}, {}, Hint::icons);
    EXPECT_EQ(loader->cancelled, std::vector<std::string>{a->fileURL});
    // A new display list forgets the rows last reported; their requests still go.
    model->lastVisibleNodes.clear();
    model->nodesBecameVisible({}, {}, Hint::icons);
    EXPECT_EQ(loader->cancelled.size(), 3u);

    model->nodesBecameVisible({a}, {}, Hint::icons);
    // Withdrawing A's first request must not stop it from asking again when it returns.
    ASSERT_EQ(loader->requests.size(), 4u);
    // Released here and not left to the fixture, whose destructor runs after the expectation below
    // and after the loader has been removed.
    test::releaseModel(main, model);
    EXPECT_EQ(loader->cancelled.size(), 4u) << "a closed window withdraws its requests";
}

// The question covers all live models, so a model left over from another test with rows still
// waiting would make the first expectation fail.
TEST(UINodeModelRegistry, AnyWindowWithRowsWaiting)
{
    test::ScopedRunLoop main;
    auto model = UINodeModel::create();
    EXPECT_FALSE(UINodeModel::anyNewlyVisibleNodes());
    // The path need not exist, because the run loop is not run and the row just waits in the
    // queue.
    model->addRequiredChecks({test::row(result("/x/a"))});
    EXPECT_TRUE(UINodeModel::anyNewlyVisibleNodes());
    model->clearCheckNodes();
    EXPECT_FALSE(UINodeModel::anyNewlyVisibleNodes());
    const auto before = UINodeModel::allInstances().size();
    model.reset();
    // Compared with the earlier count instead of zero, so other live models don't matter. Dropping
    // the last pointer must take the model off the list at once.
    EXPECT_EQ(UINodeModel::allInstances().size(), before - 1);
}

} // namespace
} // namespace tarnivo
