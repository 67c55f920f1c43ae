/*
 * Runs the on-screen check of a result row against real files and compares the returned action and
 * changes with the expected ones. The check hands its findings back in a copy of the row's dynamic
 * state and leaves the row alone, so a test that checks a row twice passes the first findings to
 * `changed` in between. One table covers missing files, icons, aliases and tags; another covers
 * reads of a query's content command. The last two tests follow a row from list to grid and read
 * real tags from files under the current directory.
 */
#include "results/UINode.h"

#include "query/UTIAssistant.h"
#include "tests/platform_fs/TempTree.h"
#include "tests/results/ResultsTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tarnivo {
namespace {

using Action = UINode::VisibleCheckResultAction;
using Hint = UINodeModelVisualState;

// Each case builds its own row and runs one check without a query, so no content command takes
// part. What the check does depends on the file on disk, the state the row starts in, the view
// asking and whether the tags column shows.
TEST(UINodeChecks, ActionRules)
{
    test::ScopedIconSource icons;
    testing::TempTree tree;
    const std::string here = tree.file("here.txt", "x");
    const std::string gone = tree.path("gone.txt");
    const std::string link = tree.symlink("link.txt", here);
    const std::string folder = tree.folder("Folder");

    // `result` edits the search result before the row is built from it; `before` edits the state
    // of the finished row. An empty function in `result`, `before` or `expect` skips that step.
    struct Case {
        const char* what;
        std::string path;
        std::function<void(SearchResult&)> result;
        std::function<void(UINode::Changable&)> before;
        Hint hint;
        bool tagsShown;
        Action action;
        std::function<void(const UINode::Changable&)> expect;
    };
    // Set on the row's state rather than on the search result, so it goes in through `before`.
    auto deleteIfMissing = [](UINode::Changable& c) { c.deleteFromResultsIfMissing = true; };
    // With the details loaded and the list already recorded, the list has no step left to run. The
    // removal flag stays set, so the outcome depends on the file alone: `none` while it exists,
    // `remove` once it is gone.
    auto allDone = [](UINode::Changable& c) {
        c.deleteFromResultsIfMissing = true;
        c.hasLoadedAdditionalDetails = true;
        c.visualStatesChecked = {Hint::list};
    };
    // A case whose text begins with dots repeats the one before it with a single input changed:
    // first the path, then the visibility of the tags column.
    const std::vector<Case> cases = {
        {"a vanished list row is removed", gone, {}, deleteIfMissing, Hint::list, false, Action::remove,
         [](const auto& c) { EXPECT_TRUE(c.hasLoadedAdditionalDetails); }},
        {"a vanished grid row reloads: the icons step comes after the removal test", gone, {}, deleteIfMissing,
         Hint::icons, false, Action::reload,
         [](const auto& c) {
             // The preview counts as tried although the file is missing, and the row is marked as
             // not eligible for one.
             EXPECT_TRUE(c.hasTriedToLoadPreview);
             EXPECT_FALSE(c.isPreviewEligible);
         }},
        {"a row checked for the list returns at once", here, {}, allDone, Hint::list, true, Action::none, {}},
        {"... or is removed once its file is gone", gone, {}, allDone, Hint::list, true, Action::remove, {}},
        {"a first check of a plain row only records itself", here, {}, {}, Hint::list, false, Action::changed,
         [](const auto& c) {
             // The action is `changed` and not `reload`: the check has something to store, but
             // nothing the row displays is different.
             EXPECT_TRUE(c.hasLoadedAdditionalDetails);
             EXPECT_EQ(c.visualStatesChecked, UINodeModelVisualStates{Hint::list});
         }},
        {"the grid asks for its icon and thumbnail eligibility", here, {}, {}, Hint::icons, false, Action::reload,
         [&](const auto& c) {
             // The description names both the file and the size, so an icon taken for another path
             // or at another size than 256 fails here.
             EXPECT_EQ(test::CountingIconSource::describe(c.displayIcon256xLarge), "file:" + here + "@256");
             EXPECT_TRUE(c.isPreviewEligible);
         }},
        {"folders never get thumbnails", folder, [](SearchResult& r) { r.isDirectory = true; }, {}, Hint::icons,
         false, Action::reload, [](const auto& c) { EXPECT_FALSE(c.isPreviewEligible); }},
        {"a symbolic link shows as an alias", link, {}, {}, Hint::list, false, Action::reload,
         [](const auto& c) { EXPECT_EQ(c.displayKind, "Symbolic Link"); }},
        {"a vanished file on a present volume is struck through", gone,
         [](SearchResult& r) { r.strikeThroughDisplayNameIfMissing = true; }, {}, Hint::list, false,
         Action::reload, [](const auto& c) { EXPECT_TRUE(c.displayStrikeThroughText); }},
        {"a file that is there is not", here, [](SearchResult& r) { r.strikeThroughDisplayNameIfMissing = true; },
         {}, Hint::list, false, Action::changed, [](const auto& c) { EXPECT_FALSE(c.displayStrikeThroughText); }},
        {"tags load only while the tags column shows", here,
         [](SearchResult& r) { r.tags = std::vector<std::string>{"Red"}; },
         [](UINode::Changable& c) { c.hasLoadedTagNames = false; }, Hint::list, true, Action::reload,
         [](const auto& c) {
             // The flag was cleared in `before`; without that the row could count its tags as
             // loaded already and the check would have nothing to fetch.
             EXPECT_TRUE(c.hasLoadedTagNames);
             EXPECT_EQ(c.tagNames, std::vector<std::string>{"Red"});
         }},
        {"... and not while it is hidden", here, [](SearchResult& r) { r.tags = std::vector<std::string>{"Red"}; },
         [](UINode::Changable& c) { c.hasLoadedTagNames = false; }, Hint::list, false, Action::changed,
         [](const auto& c) { EXPECT_FALSE(c.hasLoadedTagNames); }},
    };
    for (const auto& c : cases) {
        // Adds the case's text to any failure below, which would otherwise point at the same line
        // for all cases.
        SCOPED_TRACE(c.what);
        SearchResult r = test::result(c.path);
        if (c.result)
            c.result(r);
        // The row is built after `c.result` has run, because the edits have to be in the result it
        // is made from.
        auto node = test::row(r);
        // `state` is a copy, so the edits reach the row only through `changed`.
        if (c.before) {
            auto state = node->dynamic();
            c.before(state);
            node->changed(state);
        }
        // Taken after `before` has been applied, so the comparison further down shows just what
        // the check itself did to the row.
        const auto old = node->dynamic();
        // A new environment per case keeps one case's column setting from reaching the next.
        test::CheckEnvironment environment(DefaultsValue{{"tagsIsVisible", c.tagsShown}});
        auto checked = node->visibleOnScreenChecksModern(nullptr, c.hint, environment.sources());
        EXPECT_EQ(checked.action, c.action);
        EXPECT_FALSE(checked.foundItems);
        EXPECT_EQ(node->dynamic(), old); // the check never stores its findings
        if (c.expect)
            c.expect(checked.changes);
    }
}

// Rows start at rank 3, so a scripted rank of 3 means no change and 7 means a new rank. In the
// fourth case the read is cancelled but returns rank 7: the row reloads with rank 7 and still
// wants its lines. In the third the rank stays 3, so the same cancel gives just `changed`.
TEST(UINodeChecks, MatchLinesAndRanksComeFromAReadOfTheQuerysContentCommand)
{
    testing::TempTree tree;
    const std::string file = tree.file("report.txt", "x");
    const auto summary = [](std::string line) {
        FoundItem item;
        item.type = FoundItem::Category::summary;
        item.title = std::move(line);
        return item;
    };
    struct Case {
        const char* what;
        bool wantsLines;
        std::vector<FoundItem> items;
        std::int64_t rank;
        bool cancelPending;
        bool withCommand;
        Action action;
        // The wish for lines ends when a read completes, whether or not it found any; a cancelled
        // read leaves it set.
        bool wantsLinesAfter;
        std::int64_t rankAfter;
        // The reads expected after the first check, and again after the second.
        std::size_t reads;
    } cases[] = {
        {"match lines found", true, {summary("a line")}, 3, false, true, Action::reload, true, 3, 1},
        {"nothing found settles it", true, {}, 3, false, true, Action::reload, false, 3, 1},
        {"a cancelled read settles nothing", true, {}, 3, true, true, Action::changed, true, 3, 1},
        {"... but a new rank shows", true, {}, 7, true, true, Action::reload, true, 7, 1},
        {"no content command, no read", true, {summary("a line")}, 7, false, false, Action::changed, true, 3, 0},
        {"no lines wanted, no read", false, {summary("a line")}, 7, false, true, Action::changed, false, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Shared with the content command, so the test can count the reads after the command has
        // moved into the query.
        auto script = std::make_shared<test::ContentScript>();
        script->items = c.items;
        script->rank = c.rank;
        script->cancelPending = c.cancelPending;
        // The query without the command has the word but nothing to read the file with, which
        // gives the case with zero reads.
        const auto query = c.withCommand ? test::wordsQuery("report : content",
                                                            std::make_shared<test::ScriptedContentCommand>(script))
                                         : test::wordsQuery("report");
        SearchResult r = test::result(file);
        r.tryCollectSummaryLines = c.wantsLines;
        r.contentSearchResultsRank = 3;
        // This and the next line mark the row as already matched by its content, so the
        // expectations on the recorded read can tell that both marks were cleared for it.
        r.searchResultSuppliedBy = SearchResultSupplier::spotlightContent;
        r.searchResultMatchUsingContent = true;
        auto node = test::row(r);
        test::CheckEnvironment environment;
        auto checked = node->visibleOnScreenChecksModern(query.get(), Hint::list, environment.sources());
        EXPECT_EQ(checked.action, c.action);
        EXPECT_EQ(checked.changes.tryCollectSummaryLines, c.wantsLinesAfter);
        EXPECT_EQ(checked.changes.contentSearchResultsRank, c.rankAfter);
        // Found items come back only with a reload and at least one item. A read that completes
        // empty reloads the row too, but carries none.
        EXPECT_EQ(checked.foundItems.has_value(), c.action == Action::reload && !c.items.empty());
        const auto reads = script->reads.value();
        // An assertion, because the code below indexes `reads`; it ends the test at the first
        // wrong count.
        ASSERT_EQ(reads.size(), c.reads);
        if (!reads.empty()) {
            // The file is read again, not taken as matched by whoever supplied it.
            EXPECT_EQ(reads[0].searchResultSuppliedBy, SearchResultSupplier::none);
            EXPECT_FALSE(reads[0].searchResultMatchUsingContent);
        }
        // Collected once per row, even when a cancel left the lines wanted.
        node->changed(checked.changes);
        // The first findings are stored by now, so this check has to see from the row's state that
        // its read is done.
        node->visibleOnScreenChecksModern(query.get(), Hint::list, environment.sources());
        EXPECT_EQ(script->reads.value().size(), c.reads);
    }
}

// The state records each view separately. After the list's findings are stored, the grid still has
// its own step to do and reloads; once that is stored too, the same grid check returns `none`.
TEST(UINodeChecks, AGridCheckAfterAListCheckRunsTheViewStepOnly)
{
    test::ScopedIconSource icons;
    testing::TempTree tree;
    auto node = test::row(test::result(tree.file("a.txt")));
    test::CheckEnvironment environment;
    // Without storing the changes the row would still count as unchecked, and the grid check would
    // run the first-time steps as well.
    node->changed(node->visibleOnScreenChecksModern(nullptr, Hint::list, environment.sources()).changes);
    auto grid = node->visibleOnScreenChecksModern(nullptr, Hint::icons, environment.sources());
    EXPECT_EQ(grid.action, Action::reload);
    node->changed(grid.changes);
    EXPECT_EQ(node->state()->visualStatesChecked, (UINodeModelVisualStates{Hint::list, Hint::icons}));
    EXPECT_EQ(node->visibleOnScreenChecksModern(nullptr, Hint::icons, environment.sources()).action, Action::none);
}

// User attributes live where the file system keeps them: the build tree, not the temporary folder.
struct TaggableFolder {
    // `mkdtemp` replaces the X characters in the string itself, so the pattern must be writable.
    // If it fails, `path` stays empty, which the test asserts against before it uses the folder.
    TaggableFolder()
    {
        std::string pattern = (std::filesystem::current_path() / "tagged-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    // The overload with an error code is used so that a failed removal doesn't throw out of the
    // destructor.
    ~TaggableFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string file(const std::string& name, const std::string& content = "")
    {
        // The stream is a temporary that closes at the end of this statement, so the content is in
        // the file before the path is returned.
        std::ofstream(path + "/" + name) << content;
        return path + "/" + name;
    }
    std::string path;
};

// Rows are built straight from a path here, without a search result, and take their kind text from
// the file.
TEST(UINodeChecks, KindTextsTagsAndLabelColoursReachTheRows)
{
    TaggableFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string photo = folder.file("photo.jpg");
    const std::string odd = folder.file("notes.zzqx9");
    std::filesystem::create_directory(folder.path + "/Stuff");
    // A true result means the tags could not be written. The test is then skipped, since the tag
    // expectations below could not hold.
    if (setTagNames(photo, {"Red", "Project"}))
        GTEST_SKIP() << "this file system keeps no user attributes";

    auto row = [](const std::string& path) {
        return std::make_shared<UINode>(path, nullptr, nullptr, EnvironmentWindow{}, false, std::vector<std::string>{});
    };
    auto photoRow = row(photo);
    EXPECT_EQ(photoRow->displayKind(), "JPEG image");
    // Compared with the assistant's own answer, because the text for an unknown extension is not
    // fixed here; the next line rules out that both are empty.
    EXPECT_EQ(row(odd)->displayKind(), UTIAssistant::shared().kindStringForFile(odd));
    EXPECT_FALSE(row(odd)->displayKind().empty());
    EXPECT_EQ(row(folder.path + "/Stuff")->displayKind(), "Folder");

    // The tags column has to show, or the check would leave the tags unread.
    test::CheckEnvironment environment(DefaultsValue{{"tagsIsVisible", true}});
    auto checked = photoRow->visibleOnScreenChecksModern(nullptr, Hint::list, environment.sources());
    EXPECT_EQ(checked.action, Action::reload);
    EXPECT_EQ(checked.changes.tagNames, (std::vector<std::string>{"Red", "Project"}));
    ASSERT_EQ(checked.changes.labelColors.size(), 1u); // only "Red" is a label name
    const auto& names = fileLabelNames();
    // The position of "Red" among the label names is also the position of its colour, so the two
    // lists must stay in the same order.
    const auto red = std::find(names.begin(), names.end(), "Red") - names.begin();
    EXPECT_EQ(checked.changes.labelColors[0], fileLabelColors()[static_cast<std::size_t>(red)]);
    // The check also passes the names it reads to the environment's tags, including "Project",
    // which has no label colour.
    const auto known = environment.tags.tagsForDisplay();
    EXPECT_NE(std::find(known.begin(), known.end(), "Project"), known.end());
}

} // namespace
} // namespace tarnivo
