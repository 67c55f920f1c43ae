/*
 * Checks the catalog of search criteria on two levels: which rows each caller gets, and what the
 * command examples behind the rows do to a query text. For the row layout, nested criteria are
 * flattened to strings, so one comparison covers title, kind and nesting. For the examples, the
 * fixture first registers the content search engines; then an example is parsed to a command,
 * toggled into a text, looked for there and toggled out again. The last test covers the step
 * between catalog and text field, where markers in the toggled text become a selection.
 */
#include "query/SearchArgumentsCatalog.h"
#include "content/client/ScrivletXPC.h"
#include "content/search/ContentSearchEngines.h"
#include "content/search/ContentSearchType.h"
#include "core/DefaultsStore.h"
#include "query/Command.h"
#include "query/QueryContainer.h"
#include "query/QueryTextSelection.h"
#include "query/SizeCommand.h"
#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

namespace Catalog = SearchArgumentsCatalog;

// One line per criterion: the title and what it does, submenus flattened with their parent's title.
std::vector<std::string> describe(const std::vector<SearchCriterion>& list, const std::string& prefix = "")
{
    // The kind is a variant, so the chain of get_if tests finds the alternative a criterion holds.
    // Whatever matches no branch is written as "--", which is how separators show up in the
    // expected lines.
    std::vector<std::string> lines;
    for (const auto& c : list) {
        const auto& v = c.kind.value;
        if (const auto* e = std::get_if<CriterionKind::CommandExample>(&v))
            lines.push_back(prefix + c.title + " = " + e->example);
        else if (const auto* o = std::get_if<SearchOption>(&v))
            lines.push_back(prefix + c.title + " option " + std::to_string(int(*o)));
        else if (const auto* a = std::get_if<ConfigAction>(&v))
            lines.push_back(prefix + c.title + " config " + std::to_string(int(*a)));
        else if (const auto* s = std::get_if<CriterionKind::Submenu>(&v)) {
            // A submenu gives its own line first and its items after it. The recursion passes the
            // whole path as prefix, so a separator inside a submenu reads "Name or Path Length >
            // --" and can't be mistaken for one at the top level.
            lines.push_back(prefix + c.title + " >");
            for (auto& line : describe(s->items, prefix + c.title + " > "))
                lines.push_back(line);
        } else if (std::holds_alternative<CriterionKind::Tags>(v))
            lines.push_back(prefix + c.title + " tags");
        else
            lines.push_back(prefix + "--");
    }
    return lines;
}

TEST(SearchArgumentsCatalog, RowsPerCaller)
{
    // What one caller should see. The row count covers top-level rows only, since submenu items
    // are nested inside their parent row.
    struct Case {
        SearchArgumentsContext context;
        bool isAppStore;
        bool image;
        size_t rows;
        // The row at index 27 as describe() writes it. It depends on the context: the query editor
        // gets a command example, the search window a config action.
        std::string textContentRow;
        bool mail;
        bool imageMenu;
    };
    // The counts follow from two switches. The full list has 37 rows; the App Store build lacks
    // the mail row (36), and without image support two rows go (35). With both, 37 - 1 - 2 = 34.
    // The context changes the kind of a row but not the count.
    const Case cases[] = {
        {SearchArgumentsContext::queryEditor, false, true, 37, "Text Content = : content \"text\"", true, true},
        {SearchArgumentsContext::searchWindow, true, false, 34, "Text Content... config 0", false, false},
        {SearchArgumentsContext::searchWindow, false, true, 37, "Text Content... config 0", true, true},
        {SearchArgumentsContext::queryEditor, true, true, 36, "Text Content = : content \"text\"", false, true},
        {SearchArgumentsContext::queryEditor, false, false, 35, "Text Content = : content \"text\"", true, false},
    };
    // The fullest variant, flattened with its submenus, serves the spot checks after the loop. Its
    // indexes are therefore not those of the top-level list.
    const auto fixed = describe(Catalog::criteria(SearchArgumentsContext::queryEditor, false, true));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        const auto list = Catalog::criteria(c.context, c.isAppStore, c.image);
        // Has to stop the test on a mismatch, because the lines below index the list up to row 27.
        ASSERT_EQ(list.size(), c.rows);
        const auto lines = describe(list);
        // A list of one criterion, so that describe() can be used on a single row. The front line
        // is the row itself even if it had submenu items.
        const auto top = describe({list[27]});
        EXPECT_EQ(top.front(), c.textContentRow);
        // Looks at top-level titles only; a submenu item with the same title would not count.
        auto has = [&](const std::string& title) {
            return std::any_of(list.begin(), list.end(), [&](const auto& r) { return r.title == title; });
        };
        EXPECT_EQ(has("Mail Search"), c.mail);
        EXPECT_EQ(has("Image Recognition"), c.imageMenu);
        // The first 27 rows never change.
        for (size_t i = 0; i < 27; ++i)
            EXPECT_EQ(describe({list[i]}),
                      describe({Catalog::criteria(SearchArgumentsContext::queryEditor, false, true)[i]}));
        // The number is the integer value of the ConfigAction enumerator, as with the options.
        // Reordering either enum changes the expected strings here even if the menu looks the
        // same.
        EXPECT_EQ(describe({list.back()}).front(), "Show Command Reference config 2");
    }
    // Spot checks of the fixed rows and submenus.
    const std::vector<std::string> expected = {"Show Invisible Items option 0",
                                               "--",
                                               "Size Larger Than = : bigger than 100mb",
                                               "Size Smaller Than = : smaller than 100mb",
                                               "Size Approximately = : about 1mb",
                                               "Size Is Exactly = : exact size 1024b",
                                               "--"};
    // These seven rows have no submenus, so the flattened lines and the top-level rows still run
    // in step here.
    EXPECT_EQ(std::vector<std::string>(fixed.begin(), fixed.begin() + 7), expected);
    EXPECT_NE(std::find(fixed.begin(), fixed.end(), "Kind > Using Uniform Type Identifier (UTI) = : is public.data"),
              fixed.end());
    EXPECT_NE(std::find(fixed.begin(), fixed.end(), "Name or Path Length > --"), fixed.end());
    EXPECT_NE(std::find(fixed.begin(), fixed.end(), "Image Recognition > Show Categories... config 1"), fixed.end());
    EXPECT_NE(std::find(fixed.begin(), fixed.end(), "Label or Tag tags"), fixed.end());
    // After the mail row, the sound-alike switch: nothing between them.
    const auto mail = std::find(fixed.begin(), fixed.end(), "Mail Search = : mailsearch \"text\"");
    // The next line reads through the iterator and the one after it, so a missing mail row must
    // end the test here.
    ASSERT_NE(mail, fixed.end());
    EXPECT_EQ(*(mail + 1), "Match Similar Sounding Words (Slow) option 1");
    // The desktop's file index serves these, named as the desktop names it.
    EXPECT_NE(std::find(fixed.begin(), fixed.end(), "File Index Author = : author \"joni mitchell\""),
              fixed.end());
    EXPECT_NE(std::find(fixed.begin(), fixed.end(), "File Index Metadata = : metadata \"comedy\""),
              fixed.end());
}

class SearchArgumentsCatalogQueries : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        // Runs once, before the first test of the suite. Commands such as ": content" belong to
        // content search, so its engines must be registered before the tests parse such examples.
        ContentSearchEngines::registerAll(
            std::make_shared<ScrivletXPC>(),
            std::make_shared<ContentSearchTypeSettings>(DefaultsStore::standard()));
    }
    // Settings of its own.
    test::ScopedXdg xdg;
};

// Every command example of the catalog means a command, and toggling it on an empty query and again takes
// it out.
TEST_F(SearchArgumentsCatalogQueries, EveryExampleTogglesOnAndOff)
{
    std::vector<std::string> examples;
    // A std::function rather than a plain auto lambda, because the lambda calls itself by name to
    // go down into submenus.
    std::function<void(const std::vector<SearchCriterion>&)> walk = [&](const auto& list) {
        for (const auto& c : list) {
            if (const auto* e = std::get_if<CriterionKind::CommandExample>(&c.kind.value))
                examples.push_back(e->example);
            if (const auto* s = std::get_if<CriterionKind::Submenu>(&c.kind.value))
                walk(s->items);
        }
    };
    // The fullest variant of the catalog, so the mail and image rows' examples are covered too.
    walk(Catalog::criteria(SearchArgumentsContext::queryEditor, false, true));
    for (const auto& example : examples) {
        SCOPED_TRACE(example);
        if (example.starts_with(": author") || example.starts_with(": metadata"))
            continue; // commands whose factories live above the query language and content search
        const auto command = Catalog::commandForExample(example);
        if (!command) {
            // Records the failure and goes on instead of asserting, so one bad example does not
            // hide the others.
            ADD_FAILURE() << "no command";
            continue;
        }
        const auto on = Catalog::toggledQuery("", example);
        if (!on) {
            ADD_FAILURE() << "no toggle";
            continue;
        }
        // A folder example inserts a placeholder name the user types over, and a date example today's date
        // in the short style: neither parses back as the same command until the user has typed.
        if (example.starts_with(": inside") || example.starts_with(": excluding folder") ||
            example.starts_with(": modified") || example.starts_with(": created"))
            continue;
        // The part to select after toggling on is the command's own example text, which may still
        // hold ** markers.
        EXPECT_EQ(on->autoSelect, command->commandExample());
        // What the window writes into its field.
        const auto shown = QueryTextSelection::withAutoSelect(on->query, on->autoSelect);
        // Toggling on must leave something selected for the user to type over, and the markers
        // must not reach the visible text.
        EXPECT_TRUE(shown.selection) << on->query;
        EXPECT_EQ(shown.text.find("**"), std::string::npos) << shown.text;
        EXPECT_TRUE(Catalog::isCommandActive(example, shown.text)) << shown.text;
        // Toggles the shown text, not on->query, since the field holds the text without markers
        // when the user picks the row again.
        const auto off = Catalog::toggledQuery(shown.text, example);
        // The fallback "x" makes a missing result fail here. The next check falls back to an empty
        // query, which would pass, so it relies on this one to catch that case.
        EXPECT_EQ(off.value_or(ToggledQuery{"", "x"}).autoSelect, "");
        EXPECT_TRUE(QueryContainer(off.value_or(ToggledQuery{}).query).commandsFoundInQuery().empty())
            << off.value_or(ToggledQuery{}).query;
    }
}

// The size rows' examples read as the size command that compares as their titles say.
TEST_F(SearchArgumentsCatalogQueries, SizeExamplesMeanTheirComparison)
{
    // Each example with the form the command writes itself in. The wording may differ: "about 1mb"
    // comes back as "size 1mb", and "exact size 1024b" as "== 1024b".
    const std::pair<std::string, std::string> cases[] = {
        {": bigger than 100mb", "larger than 100mb"},
        {": smaller than 100mb", "smaller than 100mb"},
        {": about 1mb", "size 1mb"},
        {": exact size 1024b", "== 1024b"},
    };
    for (const auto& [example, text] : cases) {
        // The cast gives null both when the example has no command and when it has one of another
        // type, so the assertion below covers both.
        const auto command = std::dynamic_pointer_cast<SizeCommand>(Catalog::commandForExample(example));
        ASSERT_TRUE(command) << example;
        EXPECT_EQ(command->commandToString(), text);
        // The whole example has to read as one command: "exact size 1024b" must not also yield a
        // second one from its "size 1024b" part.
        EXPECT_EQ(QueryContainer(example).commandsFoundInQuery().size(), 1u) << example;
    }
}

TEST_F(SearchArgumentsCatalogQueries, ExampleWithoutCommandChangesNothing)
{
    EXPECT_FALSE(Catalog::commandForExample("just words"));
    // The query holds the very same words, yet the answer is no: activity is a matter of commands,
    // not of matching text.
    EXPECT_FALSE(Catalog::isCommandActive("just words", "just words"));
    // No value means there is nothing to write back, so the caller's query stays as it is.
    EXPECT_FALSE(Catalog::toggledQuery("report", "just words"));
}

TEST_F(SearchArgumentsCatalogQueries, SizeCommandsCountOnlyWhenTheyCompareTheSameWay)
{
    const std::string larger = ": bigger than 100mb";
    // The amounts differ (100mb and 3kb) but the direction is the same, and that alone decides.
    EXPECT_TRUE(Catalog::isCommandActive(larger, "report : bigger than 3kb"));
    EXPECT_FALSE(Catalog::isCommandActive(larger, "report : smaller than 3kb"));
    // The opposite comparison does not count as active, so the toggle adds a command instead of
    // removing the one there. The query ends up with both.
    const auto added = Catalog::toggledQuery("report : smaller than 3kb", larger);
    ASSERT_TRUE(added);
    const QueryContainer query(added->query);
    EXPECT_EQ(query.commandsFoundInQuery().size(), 2u) << added->query;
}

TEST_F(SearchArgumentsCatalogQueries, AnyContentCommandMarksTheTextContentRow)
{
    const std::string example = ": content \"text\"";
    // The quoted text plays no part in the match, so the row stays marked after the user has
    // replaced the placeholder.
    EXPECT_TRUE(Catalog::isCommandActive(example, "report : content \"quarterly figures\""));
    EXPECT_FALSE(Catalog::isCommandActive(example, "report : bigger than 3kb"));
}

TEST(QueryTextSelection, MarkersSelectWhatTheyEncloseElseThePortion)
{
    using Range = QueryTextSelection::Range;
    struct Case {
        std::string text, portion;
        QueryTextSelection expected;
    };
    // Ranges are start and length in the text after the markers are gone. In ": inside **folder**"
    // the first marker stands at 9, so "folder" is selected at {9, 6}. With two pairs the first is
    // selected and both are stripped. A lone ** is no pair: it stays, and the portion "b" is found
    // at 5. An empty or absent portion selects nothing, whereas "****" encloses nothing and gives
    // an empty range at 0, which is still a selection.
    const Case cases[] = {
        {": inside **folder**", "inside **folder**", {": inside folder", Range{9, 6}}},
        {"a **b** c **d**", "", {"a b c d", Range{2, 1}}},
        {"a ** b", "b", {"a ** b", Range{5, 1}}},
        {": bigger than 3kb", "bigger than 3kb", {": bigger than 3kb", Range{2, 15}}},
        {": locked", "absent", {": locked", std::nullopt}},
        {": locked", "", {": locked", std::nullopt}},
        {"****", "", {"", Range{0, 0}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QueryTextSelection::withAutoSelect(c.text, c.portion), c.expected) << c.text;
}

} // namespace
} // namespace tarnivo
