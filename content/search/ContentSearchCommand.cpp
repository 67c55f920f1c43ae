/*
 * Builds a content command from a parsed sentence, turns it back into query text, and hands each
 * result to ContentMatcher for judging. The variable parser reads the switch phrases into a list
 * of flags, and create merges that list with the sentence's own flags and sets the command's
 * fields. One phrase table serves parsing, creation and writing, so its order binds all three. A
 * command creates its cancellation and Activity item on first use. A copy takes over the query
 * fields but starts without either of them.
 */
#include "content/search/ContentSearchCommand.h"

#include "content/ScrivletCommunications.h"
#include "content/client/ScrivletXPC.h"
#include "content/search/ContentMatcher.h"
#include "query/QueryContainer.h"
#include "query/TextSupport.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tarnivo {

namespace {

// One switch under its two spellings: rawValue is compared with the flag keys that create
// receives, while phrase is what contentSearchVariable reads and commandToText writes.
struct FlagPhrase {
    ContentSearchFactory::Flag flag;
    std::string_view rawValue;
    std::string_view phrase;
};

// In the order the flags variable reads them and commandToText writes them.
constexpr std::array<FlagPhrase, 5> flagPhrases = {{
    {ContentSearchFactory::Flag::wholeWords, "wholeWords", "whole words"},
    {ContentSearchFactory::Flag::allWords, "allWords", "all words"},
    {ContentSearchFactory::Flag::allFiles, "allFiles", "all files"},
    {ContentSearchFactory::Flag::useOCR, "useOCR", "use OCR"},
    {ContentSearchFactory::Flag::caseSensitive, "caseSensitive", "case sensitive"},
}};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The pointer form of any_cast gives null for an argument of another type instead of throwing, so
// a missing argument and a wrong one look the same to create.
const SentenceComponent* textToken(const CommandArgs& args, std::size_t index)
{
    return index < args.size() ? std::any_cast<SentenceComponent>(&args[index]) : nullptr;
}

} // namespace

// Commas split before quotes are looked at, so quotes do not protect a comma: "a,b" in quotes
// gives the words a and b, each having lost the quote on its own side.
std::vector<std::string> searchWordParts(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    // The bound includes text.size() because substr accepts a start at the very end. For "a," the
    // second pass starts at 2, finds an empty piece and adds nothing; start then becomes 3 and the
    // loop ends.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view piece = text.substr(start, comma - start);
        if (!piece.empty())
            words.push_back(dequote(trimmed(piece)));
        start = comma + 1;
    }
    return words;
}

std::string dequote(std::string_view text)
{
    // The two ends are handled independently, so an unpaired quote is dropped too. A text of one
    // quote is empty after the first test, and the second then finds nothing to remove.
    if (text.starts_with('"'))
        text.remove_prefix(1);
    if (text.ends_with('"'))
        text.remove_suffix(1);
    return std::string(text);
}

// Only the address of the settings is kept, and copy() dereferences it, so the settings object
// must outlive the command and its copies.
ContentSearchCommand::ContentSearchCommand(const ContentSearchTypeSettings& settings,
                                           std::shared_ptr<ScrivletXPC> extraction)
    : CommandBase({.supportsBooleanCombination = true, .readsFiles = true}),
      disabledContentTypes(disabledTypes(settings)), extraction(std::move(extraction)), settings(&settings)
{
}

std::set<ContentSearchType> ContentSearchCommand::disabledTypes(const ContentSearchTypeSettings& settings)
{
    std::set<ContentSearchType> disabled;
    for (const auto type : ContentSearchTypes::allCases)
        if (!settings.isEnabled(type))
            disabled.insert(type);
    return disabled;
}

std::vector<std::string> ContentSearchCommand::searchWords(const QueryContainer& query) const
{
    auto words = searchWordParts(wordsToSearchForString);
    if (!caseSensitive && !query.matchIsCaseSensitive())
        for (auto& word : words)
            word = lowercased(word);
    return words;
}

std::string ContentSearchCommand::commandToText(bool example) const
{
    // Both texts are escaped: a quote in either must not end the text and start new query words.
    const std::string marker = example ? "**" : "";
    std::string text = "content \"" + marker + escapedQuotes(wordsToSearchForString) + marker + "\"";
    if (!wordsToExcludeString.empty())
        text += " without " + quotedPhrase(wordsToExcludeString);
    // Paired with flagPhrases by position, so both must change together. With wholeWord and useOCR
    // set and the search text foo, the result is: content "foo" whole words use OCR.
    const std::array<bool, 5> on = {wholeWord, allWords, searchBinaryFiles, useOCR, caseSensitive};
    for (std::size_t i = 0; i < flagPhrases.size(); ++i)
        if (on[i])
            text += " " + std::string(flagPhrases[i].phrase);
    return text;
}

CommandApplyResult ContentSearchCommand::commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                                         const QueryContainer& forQuery)
{
    return ContentMatcher::apply(*this, to, feedback, forQuery);
}

bool ContentSearchCommand::isTextExtractionCancelPending() const
{
    return ScrivletCommunications::shared().didCancel().message != 0;
}

// Only the presence of exclusions is compared, not their words: a command without "a" can stand in
// for one without "b". An exclusion text of commas alone yields no words and counts as having
// none.
bool ContentSearchCommand::isReplaceableWith(const Command& otherCmd) const
{
    const auto* other = dynamic_cast<const ContentSearchCommand*>(&otherCmd);
    return other && excludeWords().empty() == other->excludeWords().empty();
}

ContentFileActivity& ContentSearchCommand::currentFileActivity(const SearchDataSourceDelegate* feedback)
{
    if (!fileActivity) {
        // Without a search, the item's cancel skips in the command's own cancellation, which its matcher
        // reads.
        currentCancellation(feedback);
        fileActivity =
            feedback ? ContentFileActivity::forSearch(feedback)
                     : std::make_shared<ContentFileActivity>(cancellation, ActivityController::shared());
    }
    return *fileActivity;
}

// The null test is needed beside the pointer comparison: cancellationSearch starts as null, so a
// first call without a search would find the pointers equal and dereference an empty cancellation.
ContentSearchCancellation& ContentSearchCommand::currentCancellation(const SearchDataSourceDelegate* feedback)
{
    // A copy judges for one search at a time; a row's collection of its lines reports to none.
    if (!cancellation || cancellationSearch != feedback) {
        cancellation = ContentSearchCancellation::forSearch(feedback);
        cancellationSearch = feedback;
    }
    return *cancellation;
}

// Going through the constructor reads the disabled categories anew, and the extraction client is
// shared. The file activity, cancellation and fileKinds cache are left out, so each copy builds
// its own. A new query field must be added here or copies lose it.
std::shared_ptr<Command> ContentSearchCommand::copy() const
{
    auto copied = std::make_shared<ContentSearchCommand>(*settings, extraction);
    copied->wordsToSearchForString = wordsToSearchForString;
    copied->wordsToExcludeString = wordsToExcludeString;
    copied->allWords = allWords;
    copied->caseSensitive = caseSensitive;
    copied->wholeWord = wholeWord;
    copied->searchBinaryFiles = searchBinaryFiles;
    copied->useOCR = useOCR;
    copied->wasExistingCommand = wasExistingCommand;
    copied->removeCommand = removeCommand;
    return copied;
}

std::shared_ptr<Command> ContentSearchFactory::create(const std::string& /*commandName*/, const CommandArgs& args,
                                                      const CommandFlags& flags) const
{
    bool without = false;
    Flags switches;
    for (const auto& [key, value] : flags) {
        // A key counts only with the value "1"; with another value it is as good as absent.
        if (value != "1")
            continue;
        if (key == "without")
            without = true;
        for (const auto& phrase : flagPhrases)
            if (key == phrase.rawValue)
                switches.push_back(phrase.flag);
    }
    // The search text is the one required argument; without it there is no command.
    const SentenceComponent* text = textToken(args, 0);
    if (!text)
        return nullptr;
    auto command = makeCommand();
    command->wordsToSearchForString = text->textOriginalCase;
    if (without && args.size() >= 2)
        if (const auto* exclusion = textToken(args, 1))
            command->wordsToExcludeString = exclusion->textLowered;
    // The exclusion takes a place among the arguments only after "without": the flags list is then
    // at index 2, else at index 1. A switch given both as a key and in that list does no harm,
    // since has() asks only for presence.
    const std::size_t flagsIndex = without ? 2 : 1;
    if (flagsIndex < args.size())
        if (const auto* read = std::any_cast<Flags>(&args[flagsIndex]))
            switches.insert(switches.end(), read->begin(), read->end());
    const auto has = [&](Flag flag) { return std::find(switches.begin(), switches.end(), flag) != switches.end(); };
    command->allWords = has(Flag::allWords);
    command->caseSensitive = has(Flag::caseSensitive);
    command->wholeWord = has(Flag::wholeWords);
    command->searchBinaryFiles = has(Flag::allFiles);
    command->useOCR = has(Flag::useOCR);
    return command;
}

std::shared_ptr<ContentSearchCommand> ContentSearchFactory::makeCommand() const
{
    return std::make_shared<ContentSearchCommand>(*contentTypes, extraction);
}

// Each pass looks for a phrase at the current position, starting after the last one matched. If
// every word is one token, "all words use OCR" consumes 4. In "use OCR all words" only the first 2
// are consumed, because "all words" comes earlier in the table.
std::optional<VariableParserResult> ContentSearchFactory::contentSearchVariable(SentenceComponentsView input)
{
    Flags value;
    int consumed = 0;
    std::size_t next = 0;
    while (next < flagPhrases.size() && consumed < static_cast<int>(input.size())) {
        bool found = false;
        for (std::size_t i = next; i < flagPhrases.size(); ++i) {
            const auto phrase = SentenceWords(flagPhrases[i].phrase);
            const auto result = compare(input.subspan(consumed), phrase);
            // A match that covers no tokens is refused, since it would set a flag that the input
            // never named.
            if (result.isMatch() && result.coveredTokens > 0) {
                value.push_back(flagPhrases[i].flag);
                consumed += result.coveredTokens;
                next = i + 1;
                found = true;
                break;
            }
        }
        if (!found)
            break;
    }
    // Input without a phrase still succeeds, with an empty list and 0 consumed, so the switches
    // are optional.
    return VariableParserResult{std::move(value), consumed};
}

} // namespace tarnivo
