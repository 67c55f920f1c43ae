#include "query/QueryContainer.h"

#include "core/DefaultsStore.h"
#include "core/StringUtils.h"
#include "platform/fs/PathText.h"
#include "query/CaseSensitive.h"
#include "query/CommandRoles.h"
#include "query/ExactNameCommand.h"
#include "query/NotIncludingWords.h"
#include "query/Soundex.h"
#include "query/TextSupport.h"
#include "query/WholeWords.h"
#include "query/WildcardWords.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

namespace tarnivo {

namespace {

using TokenSet = std::unordered_set<SentenceComponent>;

bool hasRole(const Command& command, CommandRole role)
{
    const auto* r = dynamic_cast<const CommandWithRole*>(&command);
    return r && r->commandRole() == role;
}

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

// Cuts a text at the characters whose first scalar passes the test, dropping empty pieces.
template <typename Pred> std::vector<std::string> splitAt(std::string_view text, Pred isSeparator)
{
    std::vector<std::string> pieces;
    std::string current;
    for (const std::string& c : graphemeClusters(text)) {
        if (isSeparator(scalarAt(c, 0).first)) {
            if (!current.empty())
                pieces.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        pieces.push_back(std::move(current));
    return pieces;
}

bool isWholeWordSeparator(UChar32 c)
{
    if (c < 0)
        return false;
    if (u_isUWhiteSpace(c) || u_ispunct(c))
        return true;
    switch (u_charType(c)) {
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
        return true;
    default:
        return false;
    }
}

std::string cutAtFirstFullStop(std::string text)
{
    const auto dot = text.find('.');
    if (dot != std::string::npos)
        text.erase(dot);
    return text;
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
    wantsDiacriticInsensitiveSearch_ = defaults.boolValue("diacriticInsensitiveSearch");
    showAppsFromAnywhere_ = defaults.boolValue("showAppsFoundAnywhere");
}

QueryContainer::QueryContainer(std::string_view text, std::optional<SearchLocation> whereLocation,
                               bool soundex, const QueryParseContext& context)
    : QueryContainer(context)
{
    baseString_ = std::string(text);
    std::replace(baseString_.begin(), baseString_.end(), '\n', ' ');
    baseStringLowercase_ = lowercased(baseString_);
    soundex_ = soundex;
    whereLocation_ = std::move(whereLocation);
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
    for (int group = 0; group < 3; ++group)
        for (const auto& c : recognised.commands)
            if (c && orderGroup(*c) == group)
                commandsFoundInQuery_.push_back(c);

    // An "inside" command naming an existing folder decides the location.
    for (const auto& c : commandsFoundInQuery_) {
        const auto* scoped = dynamic_cast<const ScopedCommand*>(c.get());
        const std::optional<std::string> path = scoped ? scoped->absoluteScopePath() : std::nullopt;
        std::error_code error;
        if (path && std::filesystem::is_directory(*path, error)) {
            whereLocation_ = SearchLocation::fromURLs({*path}, lastPathComponent(*path));
            break;
        }
    }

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
    if (shortcut != commandArea.end() && shortcut + 1 != commandArea.end())
        shortcutKeywordName_ = joinedOriginalCase(SentenceComponents(shortcut + 1, commandArea.end()));

    for (const SentenceComponent& t : allWords_) {
        if (t.isBooleanOperator())
            booleanOperatorWords_.push_back(t);
        if (t.isStructuralParen())
            structuralParenWords_.push_back(t);
    }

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

    for (const SentenceComponent& t : allWords_)
        if (!recognisedSet.count(t) && !t.isStructuralParen())
            searchWordParts_.push_back(t);
    for (const SentenceComponent& t : searchWordParts_)
        if (!t.isAfterAColon)
            wordsBeforeColon_.push_back(t);

    // Minus words and wildcard words become the last one or two commands.
    for (const SentenceComponent& t : wordsBeforeColon_) {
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
    searchWordsHighlightStrings_ = matchIsCaseSensitive_ ? searchWordsOriginalCase_ : searchWords_;

    // The expression over words and the commands that may be its operands.
    std::unordered_map<SentenceComponent, int> commandForToken;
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
        if (!isLeafEligible(c) || !booleanExpr_.hasCommandLeafUnderOr({static_cast<int>(i)}))
            for (std::string& s : c.commandImpExtraSearchStrings())
                searchWords_.push_back(std::move(s));
        for (std::string& s : c.commandExtraHighlightStrings())
            searchWordsHighlightStrings_.push_back(std::move(s));
    }

    matchExpr_ = findCommand<ExactNameCommand>() ? booleanExpr_.collapsedForExact() : booleanExpr_;
    computeQuerySearchArguments();
    if (soundex_)
        for (const std::string& w : searchWords_)
            searchWordStringsSoundexValues_.push_back(Soundex::value(w));
}

void QueryContainer::computeQuerySearchArguments()
{
    QuerySearchArguments args;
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
    const auto first = baseString_.find_first_not_of(" \t");
    return first != std::string::npos && baseString_[first] == '/';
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

// MARK: Name matching

std::vector<std::string> QueryContainer::wholeWordsFromFileName(std::string_view name)
{
    return splitAt(name, isWholeWordSeparator);
}

EvalContext QueryContainer::makeEvalContext(bool diacriticInsensitive,
                                            std::function<bool(int)> evaluateCommand) const
{
    EvalContext ctx;
    ctx.caseSensitive = matchIsCaseSensitive_;
    ctx.wholeWords = matchWholeWords_;
    ctx.exactName = matchExactName_;
    ctx.diacriticInsensitive = diacriticInsensitive || wantsDiacriticInsensitiveSearch_;
    ctx.splitWholeWords = &QueryContainer::wholeWordsFromFileName;
    ctx.evaluateCommand = std::move(evaluateCommand);
    return ctx;
}

bool QueryContainer::booleanTreeMatches(std::string_view name, bool diacriticInsensitive,
                                        std::function<bool(int)> evaluateCommand) const
{
    return matchExpr_.matches(name, makeEvalContext(diacriticInsensitive, std::move(evaluateCommand)));
}

bool QueryContainer::fsItemNameStringIncludesWordsFromQuery(std::string_view name,
                                                            bool diacriticInsensitive) const
{
    if (!soundex_)
        return matchExpr_.matches(name, makeEvalContext(diacriticInsensitive, nullptr));
    const std::vector<std::string> pieces =
        splitAt(lastPathComponent(name), [](UChar32 c) { return c == ' ' || c == '.' || c == '/'; });
    for (const std::string& piece : pieces) {
        const std::string code = Soundex::value(piece);
        // A word too short for a code sounds like nothing.
        if (!code.empty() &&
            std::find(searchWordStringsSoundexValues_.begin(), searchWordStringsSoundexValues_.end(), code) !=
                searchWordStringsSoundexValues_.end())
            return true;
    }
    return false;
}

bool QueryContainer::isPossibleMatch(std::string_view name, bool diacriticInsensitive) const
{
    if (!commandsFoundInQuery_.empty()) {
        if (isORCommandSearch() || booleanExprUsesCommandOr())
            return true;
        return fsItemNameStringIncludesWordsFromQuery(name, diacriticInsensitive);
    }
    if (searchWords_.empty())
        return false;
    return fsItemNameStringIncludesWordsFromQuery(name, diacriticInsensitive);
}

bool QueryContainer::pathIsInQueryLocation(std::string_view path) const
{
    const std::string last = lastPathComponent(path);
    const auto dot = last.rfind('.');
    if (showAppsFromAnywhere_ && dot != std::string_view::npos && last.substr(dot + 1) == "app" &&
        cutAtFirstFullStop(lowercased(last)) == cutAtFirstFullStop(baseStringLowercase_))
        return true;
    if (whereLocation_ && querySearchArguments_.checkPathForResults)
        return volumes_ ? whereLocation_->pathIsInLocation(path, *volumes_)
                        : whereLocation_->pathIsInLocation(path);
    return true;
}

bool QueryContainer::isWordBasedSearch() const
{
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
    if (dynamic_cast<const WildcardWords*>(&command) || dynamic_cast<const NotIncludingWords*>(&command))
        return true;
    return booleanExprUsesCommandOr() && commandTreeLeafIndices().count(index) > 0;
}

bool QueryContainer::booleanExprUsesDataSourceOr() const
{
    const std::set<int> leaves = dataSourceLeafIndices();
    return !leaves.empty() && booleanExpr_.hasDataSourceUnderOr(leaves);
}

// MARK: Styling and display order

std::vector<TextRange> QueryContainer::wordRangesRecognisedByCommands(TextUnit unit) const
{
    return partLocationsToRanges(allRecoginsedParts_, baseString_, unit);
}

std::vector<TextRange> QueryContainer::wordRangesBooleanOperators(TextUnit unit) const
{
    return partLocationsToRanges(booleanOperatorWords_, baseString_, unit);
}

std::vector<TextRange> QueryContainer::wordRangesStructuralParens(TextUnit unit) const
{
    return partLocationsToRanges(structuralParenWords_, baseString_, unit);
}

std::vector<TextRange> QueryContainer::wordRangesNotRecognisedByCommands(TextUnit unit) const
{
    return partLocationsToRanges(unusedCommandAreaWords_, baseString_, unit);
}

std::vector<TextRange> QueryContainer::wordRangesInvalidCommandAreaWords(TextUnit unit) const
{
    return partLocationsToRanges(invalidCommandAreaWords_, baseString_, unit);
}

std::vector<QueryTextStyleRun> QueryContainer::styleQueryString(bool showErrors, TextUnit unit) const
{
    // One table of character offsets serves the whole text and every list of ranges.
    const GraphemeOffsets offsets(baseString_);
    std::vector<QueryTextStyleRun> runs;
    runs.push_back({TextRange{0, offsets.length(unit)}, std::nullopt});
    const auto add = [&](const SentenceComponents& tokens, QueryTextColor color) {
        for (const TextRange& r : partLocationsToRanges(tokens, offsets, unit))
            runs.push_back({r, color});
    };
    add(allRecoginsedParts_, usedColor());
    add(booleanOperatorWords_, operatorColor());
    add(structuralParenWords_, parenColor());
    if (showErrors)
        add(unusedCommandAreaWords_, errorColor());
    return runs;
}

std::vector<std::shared_ptr<Command>> QueryContainer::commandsFoundInQueryForDisplay() const
{
    std::vector<std::pair<int, std::shared_ptr<Command>>> ranked;
    for (const auto& c : commandsFoundInQuery_) {
        if (typeid(*c) == typeid(NotIncludingWords) || typeid(*c) == typeid(WildcardWords))
            continue;
        int priority = 200;
        if (dynamic_cast<const CaseSensitive*>(c.get()))
            priority = 0;
        else if (dynamic_cast<const ExactNameCommand*>(c.get()))
            priority = 100;
        else if (hasRole(*c, CommandRole::contentSearch))
            priority = 300;
        ranked.emplace_back(priority, c);
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::shared_ptr<Command>> out;
    for (auto& [p, c] : ranked)
        out.push_back(std::move(c));
    return out;
}

} // namespace tarnivo
