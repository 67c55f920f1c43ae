/*
 * Turns a query text into commands, search words and a boolean expression for a search to read.
 * parse splits the text into tokens, hands those after the colon to the command matcher, sorts the
 * remaining ones into search, minus and wildcard words, and then builds the expression and the
 * search arguments. The steps share one token list and one command list, and later steps rely on
 * earlier results. The expression refers to commands by their position in the list, so the list
 * must be complete and in its final order before the expression is built.
 */
#include "query/QueryContainer.h"

#include "core/DefaultsStore.h"
#include "core/StringUtils.h"
#include "query/CaseSensitive.h"
#include "query/CommandRoles.h"
#include "query/ExactNameCommand.h"
#include "query/NotIncludingWords.h"
#include "query/TextSupport.h"
#include "query/WholeWords.h"
#include "query/WildcardWords.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace tarnivo {

namespace {

using TokenSet = std::unordered_set<SentenceComponent>;

constexpr const char* diacriticInsensitiveKey = "diacriticInsensitiveSearch";
constexpr const char* showAppsFoundAnywhereKey = "showAppsFoundAnywhere";

bool hasRole(const Command& command, CommandRole role)
{
    // A command that does not derive from CommandWithRole has no role and never matches.
    const auto* r = dynamic_cast<const CommandWithRole*>(&command);
    return r && r->commandRole() == role;
}

// Only these commands may become operands of the boolean expression; parse gives the tokens of the
// others no command index.
bool isLeafEligible(const Command& command)
{
    const auto traits = command.traits();
    return traits.supportsBooleanCombination || traits.bringsEngines;
}

template <typename T> bool anyIs(const std::vector<std::shared_ptr<Command>>& commands)
{
    return std::any_of(commands.begin(), commands.end(), [](const std::shared_ptr<Command>& c) {
        return dynamic_cast<const T*>(c.get()) != nullptr;
    });
}

std::string joinedOriginalCase(const SentenceComponents& tokens)
{
    std::string out;
    for (const SentenceComponent& t : tokens) {
        if (!out.empty())
            out += ' ';
        out += t.textOriginalCase;
    }
    return out;
}

} // namespace

QueryContainer::QueryContainer(const QueryParseContext& context) : volumes_(context.volumes)
{
    const DefaultsStore& defaults = context.defaults ? *context.defaults : DefaultsStore::standard();
    wantsDiacriticInsensitiveSearch_ = defaults.boolValue(diacriticInsensitiveKey);
    showAppsFromAnywhere_ = defaults.boolValue(showAppsFoundAnywhereKey);
}

// Has to compare each preference the constructor reads: one added there but not here would let a
// query parsed under the old setting pass as current.
bool QueryContainer::preferencesHold(const DefaultsStore& defaults) const
{
    return defaults.boolValue(diacriticInsensitiveKey) == wantsDiacriticInsensitiveSearch_ &&
           defaults.boolValue(showAppsFoundAnywhereKey) == showAppsFromAnywhere_;
}

QueryContainer::QueryContainer(std::string_view text, const QueryParseContext& context)
    : QueryContainer(context)
{
    baseString_ = std::string(text);
    // A pasted line break separates words like a space. The stored text is the replaced one, so
    // two queries that differ only in a line break against a space compare equal.
    std::replace(baseString_.begin(), baseString_.end(), '\n', ' ');
    baseStringLowercase_ = lowercased(baseString_);
    parse(context);
}

void QueryContainer::parse(const QueryParseContext& context)
{
    allWords_ = SentenceComponent::parseWords(baseString_, std::nullopt, true);

    // Commands of the command area, extension commands first and content commands last.
    SentenceComponents afterColon;
    for (const SentenceComponent& t : allWords_)
        if (t.isAfterAColon)
            afterColon.push_back(t);
    // Text from peers and pastes may be long: past the limit of the boolean parser the command area is not
    // matched at all.
    commandAreaIsTooLong_ = afterColon.size() > BooleanParser::maxTokens;
    CommandRecogniserResult recognised = commandAreaIsTooLong_  ? CommandRecogniserResult{}
                                         : context.makeCommands ? context.makeCommands(afterColon)
                                                                : LanguageParse::makeCommands(afterColon);
    TokenSet recognisedSet;
    for (const SentenceComponent& t : recognised.usedParts)
        if (recognisedSet.insert(t).second)
            allRecoginsedParts_.push_back(t);
    // 0: extension commands, 1: all others, 2: content commands; each group in the matcher's order.
    const auto orderGroup = [](const Command& c) {
        return hasRole(c, CommandRole::extension) ? 0 : hasRole(c, CommandRole::contentSearch) ? 2 : 1;
    };
    // Three passes keep the matcher's order within each group. Null commands are dropped here, so
    // the later loops can dereference without a check.
    for (int group = 0; group < 3; ++group)
        for (const auto& c : recognised.commands)
            if (c && orderGroup(*c) == group)
                commandsFoundInQuery_.push_back(c);

    matchIsCaseSensitive_ = anyIs<CaseSensitive>(commandsFoundInQuery_);
    matchWholeWords_ = anyIs<WholeWords>(commandsFoundInQuery_);
    matchExactName_ = anyIs<ExactNameCommand>(commandsFoundInQuery_);

    SentenceComponents commandArea;
    for (const SentenceComponent& t : allWords_)
        if (t.isAfterAColon || !commandArea.empty())
            commandArea.push_back(t);

    const auto shortcut =
        std::find_if(commandArea.begin(), commandArea.end(),
                     [](const SentenceComponent& t) { return t.textLowered == "shortcut"; });
    // The name is everything after the first "shortcut", in its original case: ": shortcut My Key"
    // gives "My Key". With "shortcut" as the last token there is no name.
    if (shortcut != commandArea.end() && shortcut + 1 != commandArea.end())
        shortcutKeywordName_ = joinedOriginalCase(SentenceComponents(shortcut + 1, commandArea.end()));

    for (const SentenceComponent& t : allWords_) {
        if (t.isBooleanOperator())
            booleanOperatorWords_.push_back(t);
        if (t.isStructuralParen())
            structuralParenWords_.push_back(t);
    }

    // A token may be recognised by the matcher yet consumed by no resulting command. It is then
    // invalid without being unused, which is why the two lists test different sets. Unrecognised
    // structural parentheses count as unused but not as invalid.
    TokenSet consumed;
    for (const auto& c : commandsFoundInQuery_)
        for (const SentenceComponent& t : c->commandConsumedParts())
            consumed.insert(t);
    for (const SentenceComponent& t : commandArea) {
        if (!recognisedSet.count(t) && !t.isBooleanOperator())
            unusedCommandAreaWords_.push_back(t);
        if (!consumed.count(t) && !t.isStructuralParen() && !t.isBooleanOperator())
            invalidCommandAreaWords_.push_back(t);
    }

    // OR tokens stay in this list, which lets isORCommandSearch look for a final one. Words after
    // the colon that the matcher did not recognise are in it too.
    for (const SentenceComponent& t : allWords_)
        if (!recognisedSet.count(t) && !t.isStructuralParen())
            searchWordParts_.push_back(t);
    for (const SentenceComponent& t : searchWordParts_)
        if (!t.isAfterAColon)
            wordsBeforeColon_.push_back(t);

    // Minus words and wildcard words become the last one or two commands.
    for (const SentenceComponent& t : wordsBeforeColon_) {
        // A quoted "-old" is an ordinary search word, not an exclusion.
        if (!t.wasInQuotes && !t.textLowered.empty() && t.textLowered.front() == '-')
            searchWordsWithMinus_.push_back(t);
        else
            searchWordsWithoutMinus_.push_back(t);
    }
    if (!searchWordsWithMinus_.empty()) {
        std::vector<std::string> words;
        for (const SentenceComponent& t : searchWordsWithMinus_)
            words.push_back(t.textLowered);
        commandsFoundInQuery_.push_back(std::make_shared<NotIncludingWords>(std::move(words)));
    }
    SentenceComponents wildcardTokens;
    // Wildcard words are not taken out of searchWordsWithoutMinus_, so they become search words
    // below as well.
    for (const SentenceComponent& t : searchWordsWithoutMinus_)
        if (t.wildcard != SentenceComponent::Wildcard::none)
            wildcardTokens.push_back(t);
    if (!wildcardTokens.empty())
        commandsFoundInQuery_.push_back(std::make_shared<WildcardWords>(std::move(wildcardTokens)));

    for (const SentenceComponent& t : searchWordsWithoutMinus_) {
        if (t.isOR()) {
            includesORStatement_ = true;
            continue;
        }
        searchWords_.push_back(t.textLowered);
        searchWordsOriginalCase_.push_back(t.textOriginalCase);
    }
    // "red car OR bike" gives the groups {red, car} and {bike}. A leading or doubled OR adds no
    // empty group.
    if (includesORStatement_) {
        std::vector<std::string> group;
        for (const SentenceComponent& t : searchWordsWithoutMinus_) {
            if (t.isAfterAColon)
                continue;
            if (t.isOR()) {
                if (!group.empty())
                    orStringGroups_.push_back(std::move(group));
                group.clear();
            } else {
                group.push_back(lowercased(t.textOriginalCase));
            }
        }
        if (!group.empty())
            orStringGroups_.push_back(std::move(group));
    }
    // Copied before the commands add their extra search strings, so those are not highlighted
    // unless a command also returns them as highlight strings.
    searchWordsHighlightStrings_ = matchIsCaseSensitive_ ? searchWordsOriginalCase_ : searchWords_;

    // The expression over words and the commands that may be its operands.
    std::unordered_map<SentenceComponent, int> commandForToken;
    // The stored number is the command's position in commandsFoundInQuery_; if two eligible
    // commands consume the same token, the later one wins. Inserting or reordering commands after
    // this point would make the leaves name the wrong commands.
    for (std::size_t i = 0; i < commandsFoundInQuery_.size(); ++i)
        if (isLeafEligible(*commandsFoundInQuery_[i]))
            for (const SentenceComponent& t : commandsFoundInQuery_[i]->commandConsumedParts())
                commandForToken[t] = static_cast<int>(i);
    booleanExpr_ = BooleanExpr::parseUnified(
        allWords_, [&](const SentenceComponent& t) { return recognisedSet.count(t) > 0; },
        [&](const SentenceComponent& t) -> std::optional<int> {
            const auto it = commandForToken.find(t);
            return it == commandForToken.end() ? std::nullopt : std::optional<int>(it->second);
        });

    for (std::size_t i = 0; i < commandsFoundInQuery_.size(); ++i) {
        const Command& c = *commandsFoundInQuery_[i];
        // A command that is one alternative of an OR adds no extra search strings, as an item may
        // match through the other alternative.
        if (!isLeafEligible(c) || !booleanExpr_.hasCommandLeafUnderOr({static_cast<int>(i)}))
            for (std::string& s : c.commandImpExtraSearchStrings())
                searchWords_.push_back(std::move(s));
        for (std::string& s : c.commandExtraHighlightStrings())
            searchWordsHighlightStrings_.push_back(std::move(s));
    }

    // booleanExpr_ stays as parsed, since the questions about leaves and OR are answered from it;
    // only this copy is collapsed.
    matchExpr_ = findCommand<ExactNameCommand>() ? booleanExpr_.collapsedForExact() : booleanExpr_;
    // Runs last because its fallback word comes from searchWords_, which by now also holds the
    // strings supplied by commands.
    computeQuerySearchArguments();
}

void QueryContainer::computeQuerySearchArguments()
{
    QuerySearchArguments args;
    // With a command under an OR no command contributes, so no single alternative shapes arguments
    // that belong to the whole query. The first search word still fills an unset word.
    if (!booleanExprUsesCommandOr())
        for (const auto& c : commandsFoundInQuery_)
            c->commandImpQuerySearchArguments(args);
    if (!args.word && !searchWords_.empty())
        args.word = searchWords_.front();
    querySearchArguments_ = std::move(args);
}

// MARK: Derived values

bool QueryContainer::isLiveDirectoryPrompt() const
{
    return liveDirectoryPromptPath(baseString_).has_value();
}

// The result is a view into text and is valid only as long as that text. "  /Users" gives
// "/Users", while "a /Users" gives none.
std::optional<std::string_view> liveDirectoryPromptPath(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos || text[first] != '/')
        return std::nullopt;
    return text.substr(first);
}

std::shared_ptr<Command> QueryContainer::commandWithRole(CommandRole role) const
{
    for (const auto& c : commandsFoundInQuery_)
        if (hasRole(*c, role))
            return c;
    return nullptr;
}

std::vector<std::shared_ptr<SearchDataSource>> QueryContainer::suppliedDataSources() const
{
    std::vector<std::shared_ptr<SearchDataSource>> out;
    for (const auto& c : commandsFoundInQuery_)
        for (auto& s : c->suppliedDataSources())
            out.push_back(std::move(s));
    return out;
}

std::vector<std::shared_ptr<Command>> QueryContainer::copyCommandsFoundInQuery() const
{
    std::vector<std::shared_ptr<Command>> out;
    // The copies keep the order, so the leaf indices of the boolean expression fit them too.
    for (const auto& c : commandsFoundInQuery_)
        out.push_back(c->copy());
    return out;
}

std::string QueryContainer::searchWordsWithMinusString() const
{
    std::string out;
    for (const SentenceComponent& t : searchWordsWithMinus_) {
        if (!out.empty())
            out += ' ';
        std::string_view w = t.textOriginalCase;
        if (!w.empty() && w.front() == '-')
            w.remove_prefix(1);
        out += w;
    }
    return out;
}

std::string QueryContainer::debugDescription() const
{
    std::string out = baseString_ + ": ";
    for (const auto& c : commandsFoundInQuery_)
        out += c->debugDescription();
    return out;
}

// MARK: The boolean expression

bool QueryContainer::isWordBasedSearch() const
{
    // A command that stops word-based searches overrules the rest. Otherwise one command that is
    // more than a filter is enough, even without search words; with filters alone a search word is
    // needed.
    if (std::any_of(commandsFoundInQuery_.begin(), commandsFoundInQuery_.end(),
                    [](const auto& c) { return c->commandStopsWordBasedSearches(); }))
        return false;
    if (std::any_of(commandsFoundInQuery_.begin(), commandsFoundInQuery_.end(),
                    [](const auto& c) { return !c->commandIsOnlyAFilter(); }))
        return true;
    return !searchWords_.empty();
}

bool QueryContainer::isORCommandSearch() const
{
    // Recognised tokens and parentheses are not in searchWordParts_, so "cat OR : pdf" ends in OR
    // once pdf is recognised. An unrecognised word after the colon would be the last part instead
    // and give false.
    return includesORStatement_ && !searchWordParts_.empty() && searchWordParts_.back().isOR();
}

std::set<int> QueryContainer::dataSourceLeafIndices() const
{
    std::set<int> out;
    for (int i : commandTreeLeafIndices())
        if (i >= 0 && static_cast<std::size_t>(i) < commandsFoundInQuery_.size() &&
            commandIsDataSourceLeaf(*commandsFoundInQuery_[i]))
            out.insert(i);
    return out;
}

bool QueryContainer::commandIsHandledByBooleanTree(const Command& command, int index) const
{
    // Wildcard and minus commands count as handled in any query, whatever their index. Another
    // command needs both an OR that involves commands and an index among the leaves.
    if (dynamic_cast<const WildcardWords*>(&command) || dynamic_cast<const NotIncludingWords*>(&command))
        return true;
    return booleanExprUsesCommandOr() && commandTreeLeafIndices().count(index) > 0;
}

bool QueryContainer::booleanExprUsesDataSourceOr() const
{
    const std::set<int> leaves = dataSourceLeafIndices();
    return !leaves.empty() && booleanExpr_.hasDataSourceUnderOr(leaves);
}

} // namespace tarnivo
