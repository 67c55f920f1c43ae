/*
 * Checks the order in which rows are listed for the display columns, both through a full sort with
 * UINode::sortNodes and through SortedNodes, which merges batches into a list that is already
 * sorted. Tables of small cases give input rows and the expected names. Further tests compare the
 * merged order with that of one full sort, and look at the settings that lift folders or matching
 * names in a name sort.
 */
#include "results/SortedNodes.h"
#include "results/UINode.h"

#include "tests/platform_fs/TempTree.h"
#include "tests/results/ResultsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace tarnivo {
namespace {

using test::names;

// A row as the sort sees it: from a result, with a row state edited by the case.
UINode::Ptr sortRow(const std::string& path, bool isDirectory = false, std::uint64_t size = 0,
                    std::int64_t modDate = 0, std::function<void(UINode::Changable&)> edit = {})
{
    SearchResult r = test::result(path, isDirectory, size);
    r.modDate = modDate;
    auto node = test::row(r);
    // The state is edited as a copy and reaches the row only through changed(). Without an edit
    // the row keeps what the result gave it.
    if (edit) {
        auto state = node->dynamic();
        edit(state);
        node->changed(state);
    }
    return node;
}

auto rank(std::int64_t value)
{
    // The value is captured by copy, since the edit runs inside sortRow after this function has
    // returned.
    return [value](UINode::Changable& c) { c.contentSearchResultsRank = value; };
}
auto tags(std::vector<std::string> value)
{
    return [value](UINode::Changable& c) { c.tagNames = value; };
}
auto kindText(std::string value)
{
    return [value](UINode::Changable& c) { c.displayKind = value; };
}

TEST(UINodeSorting, EveryColumnWithItsTieBreak)
{
    auto defaults = test::memoryDefaults();
    struct Case {
        const char* what;
        std::vector<UINode::Ptr> rows;
        Column column;
        bool reversed;
        std::vector<std::string> expected;
    };
    // Some cases turn on details. With tags, {"work", "Red"} and {"red", "Work"} both sort as red,
    // work, so the tie goes to the name and a precedes c. With kinds, "pdf" precedes "Text" only
    // because case is ignored; a plain byte order would turn them round. With sizes reversed, 9
    // comes first, but a still precedes b, as the tie-break does not turn with the column.
    const std::vector<Case> cases = {
        {"image keeps the input order",
         {sortRow("/b"), sortRow("/a"), sortRow("/c")}, Column::image, false, {"b", "a", "c"}},
        {"names: numbers by value, case ignored",
         {sortRow("/file10"), sortRow("/File2"), sortRow("/file1", true)}, Column::name, false,
         {"file1", "File2", "file10"}},
        {"names reversed", {sortRow("/file10"), sortRow("/File2"), sortRow("/file1")}, Column::name, true,
         {"file10", "File2", "file1"}},
        {"equal sizes go by name ascending, also reversed",
         {sortRow("/b", false, 5), sortRow("/a", false, 5), sortRow("/c", false, 9)}, Column::size, true,
         {"c", "a", "b"}},
        {"modification dates", {sortRow("/new", false, 0, 200), sortRow("/old", false, 0, 100)}, Column::modDate,
         false, {"old", "new"}},
        {"kind texts", {sortRow("/a", false, 0, 0, kindText("Text")), sortRow("/b", false, 0, 0, kindText("pdf"))},
         Column::kind, false, {"b", "a"}},
        {"inside: plain text order, capitals first",
         {sortRow("/x/apple/a"), sortRow("/x/Banana/b"), sortRow("/x/banana/c")}, Column::inside, false,
         {"b", "a", "c"}},
        {"path: plain text order", {sortRow("/b/z"), sortRow("/a/y"), sortRow("/B/x")}, Column::path, false,
         {"x", "y", "z"}},
        {"tags: sorted, joined, case ignored",
         {sortRow("/a", false, 0, 0, tags({"work", "Red"})), sortRow("/b", false, 0, 0, tags({"blue"})),
          sortRow("/c", false, 0, 0, tags({"red", "Work"}))},
         Column::tags, false, {"b", "a", "c"}},
        {"rank reversed, ties by name",
         {sortRow("/b", false, 0, 0, rank(3)), sortRow("/a", false, 0, 0, rank(3)), sortRow("/c", false, 0, 0, rank(7))},
         Column::rank, true, {"c", "a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy of the pointers taken before the sort, to compare the case's own list with
        // afterwards.
        const auto input = c.rows;
        EXPECT_EQ(names(UINode::sortNodes(c.rows, c.column, c.reversed, nullptr, *defaults)), c.expected);
        EXPECT_TRUE(UINode::sameIDs(c.rows, input)); // the input list is left as it was
    }
    EXPECT_TRUE(UINode::sortNodes({}, Column::name, false, nullptr, *defaults).empty());
}

TEST(UINodeSorting, EqualKeysKeepTheirInputOrder)
{
    auto defaults = test::memoryDefaults();
    std::vector<UINode::Ptr> rows;
    // The rows agree in name and size and their folders are out of order, so nothing but the place
    // in the input can decide.
    for (const char* folder : {"/3", "/1", "/2", "/0"})
        rows.push_back(sortRow(std::string(folder) + "/same.txt"));
    // Joins the folders into one string, so an order reads as "/3/1/2/0".
    auto inputFolders = [](const std::vector<UINode::Ptr>& nodes) {
        std::string order;
        for (const auto& n : nodes)
            order += n->displayPath();
        return order;
    };
    EXPECT_EQ(inputFolders(UINode::sortNodes(rows, Column::name, false, nullptr, *defaults)), "/3/1/2/0");
    // Reversing must not turn equal rows round, so a reversed sort cannot be a forward sort read
    // backwards.
    EXPECT_EQ(inputFolders(UINode::sortNodes(rows, Column::size, true, nullptr, *defaults)), "/3/1/2/0");
}

TEST(UINodeSorting, BatchesMergedInTurnGiveTheOrderOfOneSort)
{
    auto defaults = test::memoryDefaults();
    // Names and sizes repeat, so ties decide much of the order; batches of uneven length.
    std::vector<UINode::Ptr> rows;
    // Folder and file name together repeat after 35 rows: rows 0 and 35 are both /d0/f0.txt. Sizes
    // take four values and dates three.
    for (int i = 0; i < 60; ++i)
        rows.push_back(sortRow("/d" + std::to_string(i % 7) + "/f" + std::to_string(i % 5) + ".txt", i % 9 == 0,
                               static_cast<std::uint64_t>(i % 4), i % 3));
    auto paths = [](const std::vector<UINode::Ptr>& nodes) {
        std::vector<std::string> out;
        for (const auto& n : nodes)
            out.push_back(n->displayPath());
        return out;
    };
    // The image column is among them because it keeps the input order, so there a merge has to add
    // each batch at the end.
    for (Column column : {Column::name, Column::size, Column::modDate, Column::path, Column::image})
        for (bool reversed : {false, true}) {
            // Gives each pair of column and direction its own number in a failure message.
            SCOPED_TRACE(static_cast<int>(column) * 2 + reversed);
            SortedNodes merged(SortedNodes::orderingFor(column, reversed, nullptr, *defaults));
            // The start moves on by the old step before the step grows, so the batches hold 1, 4,
            // 7, 10, 13 and 16 rows, and the last is cut to the 9 that remain.
            for (std::size_t from = 0, step = 1; from < rows.size(); from += step, step += 3) {
                const std::vector<UINode::Ptr> batch(
                    rows.begin() + static_cast<std::ptrdiff_t>(from),
                    rows.begin() + static_cast<std::ptrdiff_t>(std::min(rows.size(), from + step)));
                const auto landed = merged.merge(batch);
                // Where the batch landed: ascending, and exactly its rows.
                ASSERT_EQ(landed.size(), batch.size());
                EXPECT_TRUE(std::is_sorted(landed.begin(), landed.end()));
                // Nodes are compared by address, as several rows share a path.
                std::set<const UINode*> placed, given;
                for (const auto at : landed)
                    placed.insert(merged.nodes().at(at).get());
                for (const auto& row : batch)
                    given.insert(row.get());
                EXPECT_EQ(placed, given);
            }
            EXPECT_EQ(paths(merged.nodes()), paths(UINode::sortNodes(rows, column, reversed, nullptr, *defaults)));
        }
}

TEST(UINodeSorting, LiftsApplyToNameSortsWithAQueryOnly)
{
    testing::TempTree tree; // packages are known by their folders
    const std::string bundle = tree.folder("Bundle.app");
    // Makes new rows at each call, so no case sees rows that an earlier one has sorted.
    auto rows = [&] {
        return std::vector<UINode::Ptr>{sortRow("/x/annual report.txt"), sortRow("/x/Repository", true),
                                        sortRow("/x/zoo", true), sortRow("/x/report.txt"), sortRow(bundle, true)};
    };
    struct Case {
        const char* what;
        DefaultsValue settings;
        const char* query;
        bool reversed;
        std::vector<std::string> expected;
    };
    // "annual report.txt" contains the query "repo" but does not start with it, so it is not
    // lifted. With both settings folders go first, and within folders and files alike the matching
    // names lead: Repository, zoo, then report.txt. Reversing mirrors the whole lifted order,
    // which is how the folders come to the bottom.
    const std::vector<Case> cases = {
        {"no lifts", {}, "repo", false, {"annual report.txt", "Bundle.app", "report.txt", "Repository", "zoo"}},
        {"folders first, packages stay among files",
         {{"moveFoldersToTop", true}},
         "repo",
         false,
         {"Repository", "zoo", "annual report.txt", "Bundle.app", "report.txt"}},
        {"a setting without a query does nothing",
         {{"moveFoldersToTop", true}, {"moveItemsStartingWithQueryToTop", true}},
         nullptr,
         false,
         {"annual report.txt", "Bundle.app", "report.txt", "Repository", "zoo"}},
        {"names starting with the query first",
         {{"moveItemsStartingWithQueryToTop", true}},
         "repo",
         false,
         {"report.txt", "Repository", "annual report.txt", "Bundle.app", "zoo"}},
        {"both: a matching folder first",
         {{"moveFoldersToTop", true}, {"moveItemsStartingWithQueryToTop", true}},
         "repo",
         false,
         {"Repository", "zoo", "report.txt", "annual report.txt", "Bundle.app"}},
        {"reversed: lifted rows at the bottom",
         {{"moveFoldersToTop", true}},
         "repo",
         true,
         {"report.txt", "Bundle.app", "annual report.txt", "zoo", "Repository"}},
        {"two words are joined", {{"moveItemsStartingWithQueryToTop", true}}, "annual report", false,
         {"annual report.txt", "Bundle.app", "report.txt", "Repository", "zoo"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A case without settings holds a null value, which is turned into an empty object here.
        auto defaults = test::memoryDefaults(c.settings.is_null() ? DefaultsValue::object() : c.settings);
        // The sort is given a plain pointer, so the query object has to live until the sort
        // returns. A null pointer means no query.
        auto query = c.query ? test::wordsQuery(c.query) : nullptr;
        EXPECT_EQ(names(UINode::sortNodes(rows(), Column::name, c.reversed, query.get(), *defaults)), c.expected);
    }
    // Lifts belong to the name column alone.
    auto defaults = test::memoryDefaults({{"moveFoldersToTop", true}});
    auto query = test::wordsQuery("repo");
    // No row was given a size, so all of them tie and fall back to the name order, where the
    // folders would show at the top if a lift applied.
    EXPECT_EQ(names(UINode::sortNodes(rows(), Column::size, false, query.get(), *defaults)),
              (std::vector<std::string>{"annual report.txt", "Bundle.app", "report.txt", "Repository", "zoo"}));
}

TEST(UINodeSorting, ANameThatChangesSortsByItsNewText)
{
    auto defaults = test::memoryDefaults();
    auto mail = sortRow("/m/1.emlx");
    auto other = sortRow("/m/2.emlx");
    // This sort comes before the name changes, so a sort key that a row kept from it would be out
    // of date in the second sort and leave mail first.
    EXPECT_EQ(names(UINode::sortNodes({other, mail}, Column::name, false, nullptr, *defaults)),
              (std::vector<std::string>{"1.emlx", "2.emlx"}));
    auto state = mail->dynamic();
    state.mailHeader = emlxParse::Header{"Zebra", "", "", {}};
    mail->changed(state);
    EXPECT_EQ(names(UINode::sortNodes({mail, other}, Column::name, false, nullptr, *defaults)),
              (std::vector<std::string>{"2.emlx", "Zebra"}));
}

} // namespace
} // namespace tarnivo
