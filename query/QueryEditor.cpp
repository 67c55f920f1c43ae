/*
 * Edits a query by writing a new text and parsing it, rather than by changing the parsed query in
 * place. An edit prepares the wanted command list or the replacement words, serialize merges them
 * with the current tokens into one text, and parse replaces current_ with the result. In between,
 * the text is a list of simple tokens, from which collapseBooleans prunes operators and
 * parentheses and which renderTokens joins with the right spaces.
 */
#include "query/QueryEditor.h"

#include "query/NotIncludingWords.h"
#include "query/TextSupport.h"
#include "query/WildcardWords.h"

#include <algorithm>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>

namespace tarnivo {

QueryEditor::QueryEditor(std::string_view query, const QueryParseContext& context)
    : context_(context), current_(query, context)
{
}

QueryEditor::QueryEditor(QueryContainer initial, const QueryParseContext& context)
    : context_(context), current_(std::move(initial))
{
}

// The commands in current_ come from the new parse, so a command pointer taken before an edit need
// not be among them afterwards.
void QueryEditor::parse(const std::string& text)
{
    current_ = QueryContainer(text, context_);
}

void QueryEditor::insert(const std::shared_ptr<Command>& command, bool useExample)
{
    // The same command, or one it may replace, is taken out first so that the two do not stand
    // side by side. A command whose id the query already holds is written at its old place, a new
    // one at the end of the command area.
    Commands commands = removeCommand(*command, current_.commandsFoundInQuery());
    commands.push_back(command);
    parse(serialize(current_, commands, std::nullopt, useExample ? command.get() : nullptr));
}

void QueryEditor::remove(const Command& command)
{
    parse(
        serialize(current_, removeCommand(command, current_.commandsFoundInQuery()), std::nullopt, nullptr));
}

void QueryEditor::replaceSearchWords(std::string_view words)
{
    std::string replacement(words);
    // Minus words belong to the text before the colon, which the replacement covers entirely, so
    // they have to be added back here.
    if (const auto minus = current_.findCommand<NotIncludingWords>(); minus && !minus->rawWords().empty())
        replacement += " " + minus->commandToString();
    parse(serialize(current_, current_.commandsFoundInQuery(), replacement, nullptr));
}

void QueryEditor::replaceNotWords(std::string_view text)
{
    const std::string rest = preColonText(current_, true);
    SentenceComponents tokens = SentenceWords(text);
    // "dog -old" becomes "-dog -old"; with "cat" as the remaining words, the text before the colon
    // is then "cat -dog -old". Empty input removes the minus words.
    for (auto& token : tokens)
        if (!token.textOriginalCase.starts_with("-"))
            token = token.copy("-" + token.textOriginalCase);
    const std::string minus = toString(tokens);
    const std::string replacement = minus.empty() ? rest : rest.empty() ? minus : rest + " " + minus;
    parse(serialize(current_, current_.commandsFoundInQuery(), replacement, nullptr));
}

QueryContainer QueryEditor::changedQuery(const QueryContainer& initial, const QueryParseContext& context)
{
    return QueryContainer(serialize(initial, initial.commandsFoundInQuery(), std::nullopt, nullptr), context);
}

std::string QueryEditor::searchWordsText(const QueryContainer& query)
{
    return preColonText(query, true);
}

// The parse builds these two from words before the colon, not from command-area tokens. serialize
// already writes those words as plain tokens, so writing the command as well would repeat them.
bool QueryEditor::isSyntheticCommand(const Command& command)
{
    return typeid(command) == typeid(NotIncludingWords) || typeid(command) == typeid(WildcardWords);
}

std::optional<QueryEditor::Tok> QueryEditor::structuralToken(const SentenceComponent& token)
{
    if (token.isStructuralParen())
        return Tok{token.textOriginalCase == "(" ? Tok::Kind::lparen : Tok::Kind::rparen, {}};
    if (token.isBooleanOperator())
        return Tok{Tok::Kind::op, token.textOriginalCase};
    return std::nullopt;
}

std::string QueryEditor::serialize(const QueryContainer& from, const Commands& commands,
                                   const std::optional<std::string>& preColonOverride,
                                   const Command* exampleForCommand)
{
    std::unordered_set<Uuid> newIDs;
    for (const auto& c : commands)
        newIDs.insert(c->id());
    std::unordered_set<Uuid> oldIDs;
    for (const auto& c : from.commandsFoundInQuery())
        oldIDs.insert(c->id());
    std::unordered_map<SentenceComponent, const Command*> commandOfToken;
    for (const auto& c : from.commandsFoundInQuery())
        if (!isSyntheticCommand(*c))
            for (const auto& token : c->commandConsumedParts())
                commandOfToken[token] = c.get();

    const auto textOf = [exampleForCommand](const Command& c) {
        return exampleForCommand && typeid(c) == typeid(*exampleForCommand) ? c.commandExample()
                                                                            : c.commandToString();
    };
    std::vector<Tok> before;
    std::vector<Tok> after;
    std::unordered_set<Uuid> written;
    for (const auto& t : from.allWords()) {
        auto& side = t.isAfterAColon ? after : before;
        if (const auto found = commandOfToken.find(t); found != commandOfToken.end()) {
            const Uuid& id = found->second->id();
            // A removed command's tokens go; a kept one is written where its first token stood.
            if (newIDs.count(id) && written.insert(id).second)
                side.push_back({Tok::Kind::word, textOf(*found->second)});
        } else if (auto structural = structuralToken(t)) {
            side.push_back(std::move(*structural));
        } else {
            side.push_back({Tok::Kind::word, wordToken(t)});
        }
    }
    for (const auto& c : commands)
        if (!oldIDs.count(c->id()) && !isSyntheticCommand(*c))
            after.push_back({Tok::Kind::word, textOf(*c)});

    // An override is used as it stands, and the tokens gathered from before the colon are then
    // ignored.
    const std::string beforeText =
        preColonOverride ? *preColonOverride : renderTokens(collapseBooleans(before));
    const std::string afterText = renderTokens(collapseBooleans(after));
    // "cat" and "pdf" give "cat : pdf". Without search words the colon is still written, as in ":
    // pdf", or the command text would be read as search words.
    if (afterText.empty())
        return beforeText;
    if (beforeText.empty())
        return ": " + afterText;
    return beforeText + " : " + afterText;
}

QueryEditor::Commands QueryEditor::removeCommand(const Command& command, const Commands& from)
{
    Commands kept;
    // If the id is present, only that command goes, and others of its class stay. Without an id
    // match, commands of the same class that accept the replacement go.
    const bool present =
        std::any_of(from.begin(), from.end(), [&](const auto& c) { return c->id() == command.id(); });
    for (const auto& c : from) {
        const bool goes = present ? c->id() == command.id()
                                  : typeid(*c) == typeid(command) && c->isReplaceableWith(command);
        if (!goes)
            kept.push_back(c);
    }
    return kept;
}

std::string QueryEditor::preColonText(const QueryContainer& from, bool dropMinusWords)
{
    std::vector<Tok> tokens;
    for (const auto& t : from.allWords()) {
        if (t.isAfterAColon)
            continue;
        // A quoted word that begins with a dash is kept, because the parse does not treat it as a
        // minus word either.
        if (auto structural = structuralToken(t))
            tokens.push_back(std::move(*structural));
        else if (!(dropMinusWords && !t.wasInQuotes && t.textOriginalCase.starts_with("-")))
            tokens.push_back({Tok::Kind::word, wordToken(t)});
    }
    return renderTokens(collapseBooleans(std::move(tokens)));
}

std::string QueryEditor::wordToken(const SentenceComponent& token)
{
    // Quotes inside the text are escaped as the tokenizer reads them, so the word reads back the same.
    std::string text = escapedQuotes(token.textOriginalCase);
    if (token.wasInQuotes)
        text = '"' + text + '"';
    // The star goes outside the quotes: a quoted prefix word is written as "red car"*.
    switch (token.wildcard) {
    case SentenceComponent::Wildcard::prefix:
        return text + "*";
    case SentenceComponent::Wildcard::suffix:
        return "*" + text;
    case SentenceComponent::Wildcard::none:
        break;
    }
    return text;
}

bool QueryEditor::isOpenBoundary(const Tok& token)
{
    return token.kind == Tok::Kind::op || token.kind == Tok::Kind::lparen;
}

bool QueryEditor::isCloseBoundary(const Tok& token)
{
    return token.kind == Tok::Kind::op || token.kind == Tok::Kind::rparen;
}

std::vector<QueryEditor::Tok> QueryEditor::collapseBooleans(std::vector<Tok> tokens)
{
    bool removed = true;
    // Repeats until a pass removes nothing, because one removal can expose another: "( ( ) )"
    // loses its inner pair first and the outer pair in the next pass. A repeat needs a removal, so
    // the loop ends.
    while (removed) {
        removed = false;
        for (std::size_t i = 0; i + 1 < tokens.size();) {
            if (tokens[i].kind == Tok::Kind::lparen && tokens[i + 1].kind == Tok::Kind::rparen) {
                tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i),
                             tokens.begin() + static_cast<std::ptrdiff_t>(i) + 2);
                removed = true;
            } else {
                ++i;
            }
        }
        for (std::size_t i = 0; i < tokens.size();) {
            if (tokens[i].kind != Tok::Kind::op) {
                ++i;
                continue;
            }
            // After pdf is removed from "(pdf) or jpg", the empty pair goes first; the "or" then
            // has no left operand and goes too, leaving "jpg". NOT needs no left operand, so a
            // leading "not jpg" stays.
            const bool isNOT = uppercased(tokens[i].text) == "NOT";
            const bool prevOpen = i == 0 || isOpenBoundary(tokens[i - 1]);
            const bool last = i + 1 == tokens.size();
            const bool nextClose = !last && isCloseBoundary(tokens[i + 1]);
            if (last || nextClose || (!isNOT && prevOpen)) {
                // The index stays where it is, as the next token has moved into this place.
                tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
            } else {
                ++i;
            }
        }
    }
    return tokens;
}

std::string QueryEditor::renderTokens(const std::vector<Tok>& tokens)
{
    std::string text;
    for (const auto& token : tokens) {
        const std::string written = token.kind == Tok::Kind::lparen   ? "("
                                    : token.kind == Tok::Kind::rparen ? ")"
                                                                      : token.text;
        // No space follows "(" or precedes ")", so the tokens ( a or b ) are written as "(a or
        // b)".
        if (text.empty())
            text = written;
        else if (written == ")" || text.ends_with("("))
            text += written;
        else
            text += " " + written;
    }
    return text;
}

} // namespace tarnivo
