/*
 * Applies one edit to each parsed query text, then compares the text the editor writes and the
 * commands its query holds. A table pairs each starting text with a function that edits and with
 * the expected outcome, and one loop gives every row an editor of its own. A second test covers
 * the helper that extracts the search words alone. Contexts point to the preferences inside the
 * fixture, so the fixture is declared before anything that parses.
 */
#include "query/QueryEditor.h"
#include "query/CaseSensitive.h"
#include "query/ExtensionCommand.h"
#include "query/MaxDepth.h"
#include "query/QueryStyling.h"
#include "tests/query/QueryTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace tarnivo {

namespace {

// Parses with the program's templates and factories and private, empty preferences.
struct EditorFixture {
    // Must stay above defaults, whose initialiser reads folder.path: members are built in
    // declaration order.
    test::TempFolder folder;
    DefaultsStore defaults{folder.path / "defaults.json"};
    QueryParseContext context() const
    {
        // The context keeps a plain pointer into this fixture and is valid no longer than the
        // fixture is.
        QueryParseContext c;
        c.defaults = &defaults;
        return c;
    }
};

// The order is the one used for display, which can differ from the typed one: ": exact case
// sensitive" lists "case sensitive" first.
std::vector<std::string> commandTexts(const QueryContainer& q)
{
    std::vector<std::string> texts;
    for (const auto& c : QueryStyling::commandsForDisplay(q))
        texts.push_back(c->commandToString());
    return texts;
}

// Finds a command by the exact text it writes; the first match wins and null means none. The
// returned pointer shares ownership, so the command stays alive while the editor removes it.
std::shared_ptr<Command> commandWritten(const QueryEditor& e, const std::string& text)
{
    for (const auto& c : e.current().commandsFoundInQuery())
        if (c->commandToString() == text)
            return c;
    return nullptr;
}

} // namespace

TEST(QueryEditor, EditsWriteTextThatParsesToTheCommandsShown)
{
    EditorFixture f;
    using Op = std::function<void(QueryEditor&)>;
    const auto insert = [](std::shared_ptr<Command> c, bool example = false) -> Op {
        return [c, example](QueryEditor& e) { e.insert(c, example); };
    };
    // The lookup waits until the edit runs, because the command belongs to the row's editor, which
    // does not exist while the table is built. A failed ASSERT leaves this lambda alone, and the
    // loop still checks that row's expectations.
    const auto remove = [](std::string text) -> Op {
        return [text](QueryEditor& e) {
            const auto c = commandWritten(e, text);
            ASSERT_TRUE(c) << text;
            e.remove(*c);
        };
    };
    struct Case {
        std::string text;
        Op op;
        std::string expected;
        std::optional<std::vector<std::string>> commands; // absent: example texts, which read as words
    };
    // An inserted command goes to the end and displaces one of its kind: "max depth 3 exact" plus
    // max depth 2 gives "exact max depth 2". Unrecognised words such as junk stay. Removing an
    // operand also takes its OR, AND or parentheses, and removing the last command takes the
    // colon. In the last column {{}} demands an empty list, while nullopt skips the check.
    const std::vector<Case> cases = {
        {"report", insert(std::make_shared<MaxDepth>(2)), "report : max depth 2", {{"max depth 2"}}},
        {"report : case sensitive",
         insert(std::make_shared<MaxDepth>(2)),
         "report : case sensitive max depth 2",
         {{"case sensitive", "max depth 2"}}},
        {"report : max depth 3 exact",
         insert(std::make_shared<MaxDepth>(2)),
         "report : exact max depth 2",
         {{"exact", "max depth 2"}}},
        {": exact",
         insert(std::make_shared<CaseSensitive>()),
         ": exact case sensitive",
         {{"case sensitive", "exact"}}},
        {"report : junk max depth 3",
         insert(std::make_shared<CaseSensitive>()),
         "report : junk max depth 3 case sensitive",
         {{"case sensitive", "max depth 3"}}},
        {"report : max depth 3", remove("max depth 3"), "report", {{}}},
        {": max depth 3", remove("max depth 3"), "", {{}}},
        {": case sensitive OR max depth 3", remove("max depth 3"), ": case sensitive", {{"case sensitive"}}},
        {"a : max depth 3 OR exact", remove("max depth 3"), "a : exact", {{"exact"}}},
        {"a : (max depth 3) AND exact", remove("max depth 3"), "a : exact", {{"exact"}}},
        {"a (b OR c) : exact", remove("exact"), "a (b OR c)", {{}}},
        {"report -old : exact",
         [](QueryEditor& e) { e.replaceSearchWords("invoice 2024"); },
         "invoice 2024 -old : exact",
         {{"exact"}}},
        {"report -x : exact",
         [](QueryEditor& e) { e.replaceNotWords("old -tmp"); },
         "report -old -tmp : exact",
         {{"exact"}}},
        {": .pdf", insert(std::make_shared<ExtensionCommand>("doc", true), true), ": .**pdf** not .**doc**",
         std::nullopt},
        // Phrases, wildcards, case and escaped quotes come back as typed.
        {"\"Big Report\" *memo Draft* say \\\"hi\\\" \"a \\\"b\\\"\" : case sensitive",
         insert(std::make_shared<MaxDepth>(1)),
         "\"Big Report\" *memo Draft* say \\\"hi\\\" \"a \\\"b\\\"\" : case sensitive max depth 1",
         {{"case sensitive", "max depth 1"}}},
        {"x : max depth 3",
         [&f](QueryEditor& e) {
             // Changes the command object in place, which leaves the text behind, then builds the
             // text from the changed query and parses it into a new editor.
             e.current().findCommand<MaxDepth>()->maxDepth = 5;
             e = QueryEditor(QueryEditor::changedQuery(e.current(), f.context()), f.context());
         },
         "x : max depth 5",
         {{"max depth 5"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QueryEditor editor(c.text, f.context());
        // Copied before the edit so that rows whose expected text holds a star can compare their
        // search words afterwards.
        const QueryContainer before = editor.current();
        c.op(editor);
        EXPECT_EQ(editor.string(), c.expected);
        if (c.commands)
            EXPECT_EQ(commandTexts(editor.current()), *c.commands);
        // Words before the colon read back as the same words.
        if (c.expected.find('*') != std::string::npos)
            EXPECT_EQ(editor.current().searchWordsOriginalCase(), before.searchWordsOriginalCase());
    }
}

TEST(QueryEditor, SearchWordsTextLeavesOutMinusWordsAndCommands)
{
    EditorFixture f;
    // The quotes make the minus in "-kept" part of the phrase, so it stays, while the bare -old is
    // dropped. The OR group keeps its parentheses.
    const QueryContainer q("report -old (a OR b) \"-kept\" : exact", f.context());
    EXPECT_EQ(QueryEditor::searchWordsText(q), "report (a OR b) \"-kept\"");
}

} // namespace tarnivo
