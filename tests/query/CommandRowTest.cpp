/*
 * Drives the editable rows of query commands without a user interface. A query is parsed into a
 * QueryContainer, a command hands out its row through commandRowEditorView(), controls are set or
 * read by index, and QueryEditor::changedQuery() writes the container back as text. An edit lands
 * in the command the row came from, so one container has to serve from the parse to the rewrite.
 * Values travel as RowValue, an integer for choices, numbers and dates and a string for typed
 * text.
 */
#include "query/AvailableHelpFileNames.h"
#include "query/Command.h"
#include "query/CommandRowEditorView.h"
#include "query/DateCommand.h"
#include "query/DateCommandWhen.h"
#include "query/DateHelper.h"
#include "query/QueryContainer.h"
#include "query/QueryEditor.h"
#include "query/QuerySearchArguments.h"
#include "query/SearchArgumentsCatalog.h"
#include "search/metadata/SpotlightEngines.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace tarnivo {
namespace {

QueryContainer parsed(const std::string& text)
{
    return QueryContainer(text);
}

// One change to a row: the index of the control and its new value. The type held by the value
// matters, since the string "7" given to the depth control is refused while the integer 7 is
// taken.
struct Edit {
    std::size_t control;
    RowValue value;
};

// Edits the first command's row as the editor's host does, writes the query text anew from the commands
// and parses it again.
std::string edited(const std::string& query, const std::vector<Edit>& edits)
{
    // Has to stay alive to the end, because the edits change the commands it holds and
    // changedQuery() reads them from there.
    const auto container = parsed(query);
    // front() must not be called on an empty list. The text returned instead matches no expected
    // query, so the comparison fails with the reason in its message.
    if (container.commandsFoundInQuery().empty())
        return "no command in " + query;
    // Owns the row; the plain pointer taken from it below is valid only while this view lives.
    const auto view = container.commandsFoundInQuery().front()->commandRowEditorView();
    auto* row = dynamic_cast<CommandRow*>(view.get());
    if (!row)
        return "no row for " + query;
    // Applied in order, each on top of the one before: for the size row "2.5" first changes the
    // number, then choice 1 changes the unit, which gives 2.5kb.
    for (const auto& edit : edits)
        row->setValue(edit.control, edit.value);
    // The command's text is written anew even when an edit was refused, so "bigger than 100mb"
    // comes back as "larger than 100mb".
    return QueryEditor::changedQuery(container).baseString();
}

// Parses the text again, so the value can come from nothing but the text. A missing command or row
// is reported as a string that equals no expected value.
RowValue readBack(const std::string& query, std::size_t control)
{
    const auto container = parsed(query);
    if (container.commandsFoundInQuery().empty())
        return std::string("no command");
    const auto view = container.commandsFoundInQuery().front()->commandRowEditorView();
    const auto* row = dynamic_cast<CommandRow*>(view.get());
    return row ? row->value(control) : RowValue(std::string("no row"));
}

// Every command with an editable row: a change in the row rewrites the query text, and the text parses back
// to a row showing the change. Values out of range are clamped, values that do not read are refused.
TEST(CommandRow, EditsRoundTripThroughQueryText)
{
    using V = std::int64_t;
    // The query is changed by the edits and must become text; control is then read from a fresh
    // parse of that text and must hold shown. Where several controls are edited, this one alone is
    // read back.
    struct Case {
        std::string query;
        std::vector<Edit> edits;
        std::string text;
        std::size_t control;
        RowValue shown;
    };
    // For a control with choices the integer is the position of the choice: "locked" has 0 and 1,
    // so 2 is refused and the text stays. Numbers are clamped instead, as 999 becomes 256 for the
    // depth and 5000 becomes 1000 for the name length. Typed text is normalised: ".PNG" loses its
    // dot and capitals, and 1.239 is rounded to 1.24.
    const Case cases[] = {
        {"a : max depth 4", {{1, V(7)}}, "a : max depth 7", 1, V(7)},
        {"a : max depth 4", {{1, V(999)}}, "a : max depth 256", 1, V(256)},
        {"a : max depth 4", {{1, V(-3)}}, "a : max depth 0", 1, V(0)},
        {"a : max depth 4", {{1, std::string("7")}}, "a : max depth 4", 1, V(4)},
        {"a : locked", {{0, V(1)}}, "a : not locked", 0, V(1)},
        {"a : locked", {{0, V(2)}}, "a : locked", 0, V(0)},
        {"a : is file", {{0, V(1)}}, "a : is folder", 0, V(1)},
        {"a : regex ab+", {{1, std::string("^x")}, {2, V(1)}}, "a : regex ^x not", 1, std::string("^x")},
        {"a : tag red", {{1, std::string("blue")}, {2, V(1)}}, "a : not tag blue", 2, V(1)},
        {"a : .jpg", {{1, std::string(".PNG")}}, "a : .png", 1, std::string("png")},
        {"a : .jpg", {{2, V(1)}}, "a : not .jpg", 2, V(1)},
        {"a : is image", {{1, std::string("audio")}}, "a : is audio", 1, std::string("audio")},
        {"a : bigger than 100mb", {{0, V(0)}}, "a : smaller than 100mb", 0, V(0)},
        {"a : bigger than 100mb", {{1, std::string("2.5")}, {2, V(1)}}, "a : larger than 2.5kb", 1,
         std::string("2.5")},
        {"a : bigger than 100mb", {{1, std::string("lots")}}, "a : larger than 100mb", 1, std::string("100")},
        {"a : bigger than 100mb", {{1, std::string("-4")}}, "a : larger than 100mb", 1, std::string("100")},
        {"a : bigger than 100mb", {{1, std::string("1.239")}}, "a : larger than 1.24mb", 1, std::string("1.24")},
        {"a : max name length 20", {{0, V(1)}, {2, V(5000)}}, "a : min name length 1000", 2, V(1000)},
        {"a : max path length 100", {{2, V(5000)}}, "a : max path length 1024", 2, V(1024)},
        {"a : modified today", {{0, V(1)}}, "a : created today", 0, V(1)},
        {"a : modified today", {{1, V(3)}}, "a : modified yesterday", 1, V(3)},
        {"a : inside Documents", {{1, std::string("Projects")}}, "a : inside Projects", 1, std::string("Projects")},
        {"a : excluding folder Backups", {{1, std::string("build")}}, "a : excluding folder \"build\"", 1,
         std::string("build")},
        // The metadata-index commands lower their text when parsed, but the user query keeps its case; a
        // double quote typed in the row stays inside the phrase.
        {"a : metadata \"comedy\"", {{1, std::string("Drama Film")}}, "a : metadata \"Drama Film\"", 1,
         std::string("drama film")},
        {"a : author \"smith\"", {{1, std::string("O\"Brien")}}, R"(a : author "O\"Brien")", 1,
         std::string("o\"brien")},
        {"a : spotlight \"Title == 'x'\"", {{1, std::string("Authors == \"Ann\"")}},
         R"(a : spotlight "Authors == \"Ann\"")", 1, std::string("Authors == \"Ann\"")},
    };
    // Runs before the first parse, so that what it registers is in place for the metadata, author
    // and spotlight cases.
    SpotlightEngines::registerAll();
    for (const auto& c : cases) {
        // Several cases share a query, so the expected text in the failure message tells which of
        // them failed.
        SCOPED_TRACE(c.query);
        const auto text = edited(c.query, c.edits);
        EXPECT_EQ(text, c.text);
        // Reads the text that was really produced, not c.text, so the two checks together cover
        // the whole way round.
        EXPECT_EQ(readBack(text, c.control), c.shown);
    }
}

// Every criterion the editor can show, and the user's own index query, names what this desktop has:
// its rows' texts and the titles of their help documents speak of no other platform.
TEST(CommandRow, TheRowsSpeakOfThisDesktop)
{
    SpotlightEngines::registerAll();
    // The catalogue's examples are appended to this one. The same string is the key looked up in
    // firstLabels at the end, so the two have to stay equal.
    std::vector<std::string> examples{": spotlight \"Title == 'x'\""};
    // A std::function rather than auto, because the lambda calls itself for the items of a
    // submenu, to whatever depth they nest. Criteria of other kinds are passed over.
    std::function<void(const std::vector<SearchCriterion>&)> collect =
        [&](const std::vector<SearchCriterion>& items) {
            for (const auto& item : items) {
                if (const auto* example = std::get_if<CriterionKind::CommandExample>(&item.kind.value))
                    examples.push_back(example->example);
                else if (const auto* submenu = std::get_if<CriterionKind::Submenu>(&item.kind.value))
                    collect(submenu->items);
            }
        };
    collect(SearchArgumentsCatalog::criteria(SearchArgumentsContext::queryEditor, false, true));
    // Title of the first label control met for each example, kept for the two checks after the
    // loop.
    std::map<std::string, std::string> firstLabels;
    for (const auto& example : examples) {
        const auto container = parsed("a " + example);
        for (const auto& command : container.commandsFoundInQuery()) {
            std::vector<std::string> texts;
            if (const auto help = command->helpFileName())
                texts.push_back(helpFileName(*help));
            // A view that is not a CommandRow adds no texts, which leaves the help title as the
            // one thing checked for that command.
            const auto view = command->commandRowEditorView();
            if (const auto* row = dynamic_cast<const CommandRow*>(view.get()))
                for (const auto& control : row->controls()) {
                    texts.insert(texts.end(), {control.title, control.placeholder});
                    texts.insert(texts.end(), control.choices.begin(), control.choices.end());
                    if (control.kind == RowControl::Kind::label && !firstLabels.contains(example))
                        firstLabels[example] = control.title;
                }
            // The search respects case and also matches inside longer words: a title with "Docker"
            // would fail because of "Dock".
            for (const auto& text : texts)
                for (const char* word :
                     {"Spotlight", "Finder", "menu bar", "Quick Look", "Cmd", "\u2318", "Dock"})
                    EXPECT_EQ(text.find(word), std::string::npos) << example << ": " << text;
        }
    }
    // An example that was never met gets an empty label here from operator[], so it fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(firstLabels[": spotlight \"Title == 'x'\""], "File index query");
    EXPECT_EQ(firstLabels[": metadata \"comedy\""], "File index metadata contains");
}

TEST(CommandRow, MinusWordsAreEditedAsACommaSeparatedList)
{
    const auto container = parsed("report -old -tmp");
    // Declared outside the loop to keep the row alive after it. If several commands offered a
    // CommandRow, the last one would be used.
    std::shared_ptr<CommandRowEditorView> view;
    for (const auto& command : container.commandsFoundInQuery())
        if (auto candidate = command->commandRowEditorView(); dynamic_cast<CommandRow*>(candidate.get()))
            view = candidate;
    auto* row = dynamic_cast<CommandRow*>(view.get());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value(1), RowValue(std::string("-old, -tmp")));
    // Split at the commas this gives " draft ", "", " -copy" and a line break. Trimming and
    // dropping the empty pieces leaves two words, and "draft" is not given a minus.
    row->setValue(1, std::string(" draft ,, -copy,\n"));
    EXPECT_EQ(row->value(1), RowValue(std::string("draft, -copy")));
}

// The date row keeps what its day and range pickers show while another kind is chosen.
TEST(CommandRow, DateRowChoosesKindsAndKeepsItsPickers)
{
    // Positions of the row's controls, from 0 to 4; the order has to match that of controls().
    enum { what, when, day, from, to };
    const auto container = parsed("a : modified today");
    auto& command = *container.commandsFoundInQuery().front();
    const auto view = command.commandRowEditorView();
    auto* row = dynamic_cast<CommandRow*>(view.get());
    ASSERT_TRUE(row);
    // Read before any edit, the range pickers supply the test's own today and tomorrow in seconds,
    // so the clock need not be fixed.
    const auto today = std::get<std::int64_t>(row->value(from));
    const auto tomorrow = std::get<std::int64_t>(row->value(to));
    EXPECT_GT(tomorrow, today);
    EXPECT_FALSE(row->controls()[from].visible);

    // Asks the command rather than the row, which shows whether an edit reaches the search. The
    // arguments are new at each call, so no earlier range can linger.
    const auto range = [&] {
        QuerySearchArguments arguments;
        command.commandImpQuerySearchArguments(arguments);
        return arguments.modificationDate;
    };

    // "date range" untouched tests today.
    row->setValue(when, std::int64_t(6));
    EXPECT_TRUE(row->controls()[from].visible);
    EXPECT_EQ(range(), (DateRange{today, tomorrow}));
    // A range picked while another kind is chosen comes back with "date range".
    row->setValue(from, today - 86400);
    EXPECT_EQ(range(), (DateRange{today - 86400, tomorrow}));
    // Choice 2 is today. The range ignores the picked start, but the picker must keep it for
    // later.
    row->setValue(when, std::int64_t(2));
    EXPECT_EQ(range(), (DateRange{today, tomorrow}));
    // Also set while today is chosen. "to" is now two days back and "from" still one, so the end
    // is raised to the start below.
    row->setValue(to, today - 2 * 86400);
    row->setValue(when, std::int64_t(6));
    // "to" before "from": nothing is accepted.
    EXPECT_EQ(range(), (DateRange{today - 86400, today - 86400}));
    // A specific day tests that day; "accessed" tests last access dates.
    row->setValue(when, std::int64_t(5));
    // The day picker was never touched, so it still stands at today.
    EXPECT_TRUE(row->controls()[day].visible);
    EXPECT_EQ(range(), (DateRange{today, tomorrow}));
    row->setValue(what, std::int64_t(2));
    // Access dates put no bound on modification dates, so the range has to vanish.
    EXPECT_EQ(range(), std::nullopt);
    // "a : " takes four characters, so the command's text must begin right after it.
    EXPECT_EQ(QueryEditor::changedQuery(container).baseString().find("accessed"), 4u);
}

TEST(CommandRow, DateRowShowsNoKindForEver)
{
    // Built directly, since the kind chosen here is one that the row has no choice for.
    DateCommand command(DateCommandWhen::relative(WhenType::ever), DateCommandWhat::modificationDate);
    const auto before = command.commandToString();
    const auto view = command.commandRowEditorView();
    // -1 means that no choice is selected. The cast to a reference throws if the view is not a
    // CommandRow.
    EXPECT_EQ(dynamic_cast<CommandRow&>(*view).value(1), RowValue(std::int64_t(-1)));
    // Making and reading a row must not alter the command.
    EXPECT_EQ(command.commandToString(), before);
}

} // namespace
} // namespace tarnivo
