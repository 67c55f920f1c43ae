/*
 * Keeps a working query and changes it by text: an edit parses the current text into a
 * QueryEditor, applies one operation and takes over the editor's result. commandChanged goes the
 * other way and writes the text from commands that were already edited in place. nameText and
 * excludeText are buffers beside the query: the first is written in by changedSearchText, the
 * second by ok.
 */
#include "query/QueryViewModel.h"

#include "core/LogFunc.h"
#include "query/Command.h"
#include "query/CommandRoles.h"
#include "query/ExactNameCommand.h"
#include "query/QueryEditor.h"

#include <array>
#include <cctype>

namespace tarnivo {

namespace {

// matchKindTitle indexes this table by the enum's value, so the rows must stay in the order of
// MatchKind.
constexpr std::array<std::pair<MatchKind, std::string_view>, 4> titles = {{
    {MatchKind::contains, "contains"},
    {MatchKind::isExactly, "is"},
    {MatchKind::startsWith, "starts with"},
    {MatchKind::endsWith, "ends with"},
}};

QueryContainer parsed(std::string_view text)
{
    return QueryContainer(text);
}

// The cast is needed because isspace is undefined for negative values, which bytes of non-ASCII
// UTF-8 text have where char is signed.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

} // namespace

std::string_view matchKindTitle(MatchKind kind) { return titles[static_cast<std::size_t>(kind)].second; }

std::optional<MatchKind> matchKindFromTitle(std::string_view title)
{
    for (const auto& [kind, text] : titles)
        if (text == title)
            return kind;
    return std::nullopt;
}

// "contains" only strips asterisks, so it is disabled when the text has none.
bool matchKindDisabled(MatchKind kind, std::string_view nameText)
{
    switch (kind) {
    case MatchKind::startsWith:
    case MatchKind::endsWith: return nameText.empty();
    case MatchKind::isExactly: return false;
    case MatchKind::contains: return nameText.empty() || nameText.find('*') == std::string_view::npos;
    }
    return false;
}

// Works on alternating runs of spaces and non-spaces. For startsWith, "*foo bar" becomes "foo*
// bar*"; for isExactly, "foo bar".
std::string modifyTokens(std::string_view text, MatchKind kind)
{
    std::string result;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at;
        const bool space = isSpace(text[at]);
        while (end < text.size() && isSpace(text[end]) == space)
            ++end;
        std::string_view run = text.substr(at, end - at);
        at = end;
        if (space) {
            result += run;
            continue;
        }
        if (run.starts_with('*'))
            run.remove_prefix(1);
        // Tested after the prefix is cut, so a lone "*" is already empty here and is not cut
        // twice.
        if (run.ends_with('*'))
            run.remove_suffix(1);
        if (kind == MatchKind::endsWith)
            result += '*';
        result += run;
        if (kind == MatchKind::startsWith)
            result += '*';
    }
    return result;
}

// The text is parsed twice because excludeText is declared before query_ and is therefore
// initialised first, when query_ cannot be read yet.
QueryViewModel::QueryViewModel(const std::string& queryText)
    : excludeText(parsed(queryText).searchWordsWithMinusString()), query_(parsed(queryText))
{
}

void QueryViewModel::loadNameText()
{
    nameText = QueryEditor::searchWordsText(query_);
    changedSearchText();
}

// An exact-name command outranks asterisks in the choice of label.
std::string QueryViewModel::nameLabel() const
{
    if (query_.findCommand<ExactNameCommand>())
        return "Name is:";
    return nameText.find('*') != std::string::npos ? "Name:" : "Name contains:";
}

void QueryViewModel::changedSearchText()
{
    // Starts from the text, so in-place command changes not yet written back through
    // commandChanged are not carried over.
    QueryEditor editor(parsed(query_.baseString()));
    editor.replaceSearchWords(nameText);
    query_ = editor.current();
}

void QueryViewModel::chooseMatchKind(MatchKind kind)
{
    matchKind = kind;
    nameText = modifyTokens(nameText, kind);
    // The words go into the query first, because the editor below starts from its text.
    changedSearchText();
    QueryEditor editor(parsed(query_.baseString()));
    if (kind == MatchKind::isExactly)
        editor.insert(std::make_shared<ExactNameCommand>(), false);
    else
        editor.remove(ExactNameCommand());
    query_ = editor.current();
}

// A command without a role makes the cast give null and gets the low row.
double QueryViewModel::rowHeight(const Command& command)
{
    const auto* withRole = dynamic_cast<const CommandWithRole*>(&command);
    return withRole && withRole->commandRole() == CommandRole::contentSearch ? 160 : 35;
}

void QueryViewModel::removeRow(std::size_t row)
{
    // The index counts in display order, which can differ from query order, so it must be looked
    // up in this list.
    const auto rows = commandRows();
    if (row >= rows.size())
        return;
    QueryEditor editor(parsed(query_.baseString()));
    editor.remove(*rows[row]);
    query_ = editor.current();
    problem_.reset();
}

namespace {

// The commands a query shows as rows, each as its text, for the log: "[max depth 3, modified today]".
std::string commandsDescription(const QueryContainer& query)
{
    std::string text = "[";
    bool first = true;
    for (const auto& command : QueryStyling::commandsForDisplay(query)) {
        text += (first ? "" : ", ") + command->commandToString();
        first = false;
    }
    return text + "]";
}

} // namespace

void QueryViewModel::commandChanged(const Command* edited)
{
    if (!edited) {
        LogFunc("Empty command?");
        return;
    }
    // The text is still the one from before the edit, while the commands listed are the already
    // edited objects.
    LogFunc("initial: " + query_.baseString() + "  Commands:" + commandsDescription(query_));
    auto changed = QueryEditor::changedQuery(query_);
    // Comparing the number of commands detects a loss: if three commands read back as two, the
    // change is refused.
    if (changed.commandsFoundInQuery().size() != query_.commandsFoundInQuery().size()) {
        problem_ = "The change cannot be written as query text; the query is kept as it was.";
        // The rows' commands were changed in place: parse the kept text again so they show it.
        query_ = parsed(query_.baseString());
        return;
    }
    problem_.reset();
    query_ = std::move(changed);
    LogFunc("result: " + query_.baseString() + " Commands:" + commandsDescription(query_));
}

// nameText and excludeText are left alone; loadNameText refreshes the first.
void QueryViewModel::setQueryText(const std::string& text)
{
    query_ = parsed(text);
    problem_.reset();
}

std::string QueryViewModel::ok()
{
    QueryEditor editor(parsed(query_.baseString()));
    // Minus words in the working query give way here to excludeText, including those that came in
    // through setQueryText.
    editor.replaceNotWords(excludeText);
    query_ = editor.current();
    return query_.baseString();
}

} // namespace tarnivo
