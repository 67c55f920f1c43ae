/*
 * Edits queries through a QueryViewModel and checks the text that results. The name text, the
 * minus words and the command rows are separate ways into one query, and each has its own step
 * that carries a change into it: changedSearchText(), ok() and commandChanged(). Setting a field
 * or a row value comes first, the matching call second. One test also reads the log file to check
 * what was recorded around each row edit.
 */
#include "query/QueryViewModel.h"
#include "content/client/ScrivletXPC.h"
#include "content/search/ContentSearchEngines.h"
#include "content/search/ContentSearchType.h"
#include "core/DefaultsStore.h"
#include "core/Logger.h"
#include "query/Command.h"
#include "query/CommandRowEditorView.h"
#include "query/ExactNameCommand.h"
#include "tests/core/UtilsTestSupport.h"

#include <fstream>

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

// The position of the row whose command writes `text`.
std::size_t rowOf(const QueryViewModel& model, const std::string& text)
{
    // Rows need not follow the typed order, so tests look them up by text instead of assuming a
    // position. A missing row marks the test as failed without ending it.
    const auto rows = model.commandRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i]->commandToString() == text)
            return i;
    ADD_FAILURE() << "no row " << text;
    return rows.size();
}

TEST(QueryViewModel, WildcardRewrites)
{
    struct Case {
        std::string text;
        MatchKind kind;
        std::string result;
    };
    // Each token loses at most one star at either end before the new kind adds its own: "**x**"
    // becomes "*x*", and startsWith then appends one, giving "*x**". Tabs and spaces between
    // tokens survive unchanged, and a lone star or an empty text comes back as it was.
    const Case cases[] = {
        {"report*", MatchKind::endsWith, "*report"}, {"*a* b", MatchKind::contains, "a b"},
        {"**x**", MatchKind::startsWith, "*x**"},    {"*", MatchKind::startsWith, "*"},
        {"", MatchKind::endsWith, ""},               {"  a\tb ", MatchKind::startsWith, "  a*\tb* "},
        {"*a", MatchKind::isExactly, "a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modifyTokens(c.text, c.kind), c.result) << c.text;

    for (const auto kind : {MatchKind::contains, MatchKind::isExactly, MatchKind::startsWith, MatchKind::endsWith})
        EXPECT_EQ(matchKindFromTitle(matchKindTitle(kind)), kind);
    EXPECT_EQ(matchKindFromTitle("is exactly"), std::nullopt);

    struct Disabled {
        MatchKind kind;
        std::string name;
        bool disabled;
    };
    // The contains kind is on offer when there is a star to strip, as in "rep*". With an empty
    // name, startsWith and endsWith have no word to attach a star to, yet isExactly stays
    // available.
    const Disabled disabled[] = {
        {MatchKind::contains, "report", true},   {MatchKind::contains, "rep*", false},
        {MatchKind::contains, "", true},         {MatchKind::isExactly, "", false},
        {MatchKind::startsWith, "", true},       {MatchKind::startsWith, "a", false},
        {MatchKind::endsWith, "", true},         {MatchKind::endsWith, "a", false},
    };
    for (const auto& d : disabled)
        EXPECT_EQ(matchKindDisabled(d.kind, d.name), d.disabled) << matchKindTitle(d.kind) << " " << d.name;
}

TEST(QueryViewModel, NameRowRewritesTheWordsBeforeTheColonOnly)
{
    // The minus words are in excludeText, without their minus, right after construction, whereas
    // the name text is read after loadNameText().
    QueryViewModel model("report -old : bigger than 3kb");
    EXPECT_EQ(model.excludeText, "old");
    model.loadNameText();
    EXPECT_EQ(model.nameText, "report");
    EXPECT_EQ(model.nameLabel(), "Name contains:");

    model.chooseMatchKind(MatchKind::startsWith);
    EXPECT_EQ(model.nameText, "report*");
    EXPECT_EQ(model.nameLabel(), "Name:");
    // The star of the previous kind is taken off first, so "report*" turns into "*report" and not
    // "*report*".
    model.chooseMatchKind(MatchKind::endsWith);
    EXPECT_EQ(model.nameText, "*report");
    // An exact match and a contains match have the same words, "report"; the ExactNameCommand in
    // the query is what tells them apart. Choosing contains therefore has to remove it again.
    model.chooseMatchKind(MatchKind::isExactly);
    EXPECT_EQ(model.nameText, "report");
    EXPECT_TRUE(model.query().findCommand<ExactNameCommand>());
    EXPECT_EQ(model.nameLabel(), "Name is:");
    model.chooseMatchKind(MatchKind::contains);
    EXPECT_FALSE(model.query().findCommand<ExactNameCommand>());

    // The new words replace "report" while -old and the command stay. The command comes back in
    // its own wording, "larger than", although "bigger than" was typed.
    model.nameText = "memo";
    model.changedSearchText();
    EXPECT_EQ(model.query().baseString(), "memo -old : larger than 3kb");
}

TEST(QueryViewModel, MinusWordsReachTheQueryOnOkOnly)
{
    QueryViewModel model("report -old");
    // Setting the field leaves the query as it was. ok() then swaps the old minus words for the
    // new ones and puts a minus before each, so "tmp copy" becomes "-tmp -copy".
    model.excludeText = "tmp copy";
    EXPECT_EQ(model.query().baseString(), "report -old");
    EXPECT_EQ(model.ok(), "report -tmp -copy");
}

TEST(QueryViewModel, RemovingARowKeepsTheOthersInOrder)
{
    QueryViewModel model("a : locked .jpg max depth 3");
    ASSERT_EQ(model.commandRows().size(), 3u);
    model.removeRow(rowOf(model, ".jpg"));
    EXPECT_EQ(model.query().baseString(), "a : locked max depth 3");
    // A position past the last row changes nothing.
    model.removeRow(7);
    EXPECT_EQ(model.query().baseString(), "a : locked max depth 3");

    // One removal takes away both "bigger than" parts, leaving just the command of the other kind.
    QueryViewModel sizes("a : bigger than 1kb bigger than 2kb smaller than 9kb");
    sizes.removeRow(0);
    EXPECT_EQ(sizes.query().baseString(), "a : smaller than 9kb");

    QueryViewModel empty("report");
    EXPECT_TRUE(empty.commandRows().empty());
}

TEST(QueryViewModel, RowEditsRewriteTheTextAndAnEmptiedRowIsRefused)
{
    // Gives the test its own cache folder, from which the log is read below. Logging is a static
    // switch, so it is turned on before the first edit and off again before the test ends, or
    // later tests would log too.
    test::ScopedXdg xdg;
    Logger::shouldLog = true;
    QueryViewModel model("a : max depth 3 modified today inside Documents");
    const auto rows = model.commandRows();
    ASSERT_EQ(rows.size(), 3u);
    const auto depthCommand = rows[rowOf(model, "max depth 3")];
    auto depth = depthCommand->commandRowEditorView();
    // Sets the value on the command itself; the query text still says 3 until commandChanged() is
    // called. Control 1 is the editable one in this row and in the folder row.
    dynamic_cast<CommandRow&>(*depth).setValue(1, std::int64_t(5));
    model.commandChanged(depthCommand.get());
    EXPECT_EQ(model.query().baseString(), "a : max depth 5 modified today inside Documents");
    EXPECT_FALSE(model.problem());

    const auto folderCommand = model.commandRows()[rowOf(model, "inside Documents")];
    const auto folder = folderCommand->commandRowEditorView();
    // An emptied folder cannot be written back as a command, so the change is refused: problem()
    // is set and the text keeps "inside Documents".
    dynamic_cast<CommandRow&>(*folder).setValue(1, std::string(""));
    model.commandChanged(folderCommand.get());
    EXPECT_TRUE(model.problem());
    EXPECT_EQ(model.query().baseString(), "a : max depth 5 modified today inside Documents");
    // The rows show the kept text again.
    const auto shown = model.commandRows()[rowOf(model, "inside Documents")]->commandRowEditorView();
    EXPECT_EQ(dynamic_cast<CommandRow&>(*shown).value(1), RowValue(std::string("Documents")));

    model.commandChanged(nullptr); // a change without a command is only logged
    EXPECT_EQ(model.query().baseString(), "a : max depth 5 modified today inside Documents");
    Logger::shouldLog = false;

    // Each edit logs the query before it, and an edit taken the query after it, each with the text of
    // every command it shows as a row.
    std::vector<std::string> logged;
    // Keeps each line from its marker onwards, so whatever the logger writes before the marker
    // does not affect the comparison.
    std::ifstream in(xdg.dir("cache") / "tarnivo" / "Today's Log.txt");
    for (std::string line; std::getline(in, line);)
        for (const char* start : {"initial: ", "result: ", "Empty command?"})
            if (const auto at = line.find(start); at != std::string::npos)
                logged.push_back(line.substr(at));
    // The first entry shows the old text beside "max depth 5" because the row had already changed
    // the command when the model was told. The refused edit has an "initial" entry but no
    // "result". Spacing counts: two spaces precede "Commands:" in the first kind of entry, one in
    // the second.
    const std::vector<std::string> expected{
        "initial: a : max depth 3 modified today inside Documents  Commands:[modified today, inside Documents, "
        "max depth 5]",
        "result: a : max depth 5 modified today inside Documents Commands:[modified today, inside Documents, "
        "max depth 5]",
        "initial: a : max depth 5 modified today inside Documents  Commands:[modified today, inside \"\", "
        "max depth 5]",
        "Empty command?"};
    EXPECT_EQ(logged, expected);
}

TEST(QueryViewModel, TheContentRowIsTallerThanTheOthers)
{
    // The engines are registered before the model parses a query that holds a content command.
    ContentSearchEngines::registerAll(std::make_shared<ScrivletXPC>(),
                                      std::make_shared<ContentSearchTypeSettings>(DefaultsStore::standard()));
    QueryViewModel model("a : content \"figures\" locked");
    const auto rows = model.commandRows();
    ASSERT_EQ(rows.size(), 2u);
    // The content command is typed first but shown second, so index 0 is the locked row.
    EXPECT_EQ(QueryViewModel::rowHeight(*rows[0]), 35);
    EXPECT_EQ(QueryViewModel::rowHeight(*rows[1]), 160);
}

} // namespace
} // namespace tarnivo
