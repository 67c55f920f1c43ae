#include "query/SearchAutoComplete.h"

#include "core/StringUtils.h"
#include "query/DeepCompare.h"
#include "query/TextSupport.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/edits.h>

#include <algorithm>
#include <mutex>

namespace tarnivo {

namespace {

struct RegisteredSources {
    std::mutex mutex;
    AutoCompleteSources sources;
};

RegisteredSources& registered()
{
    static RegisteredSources instance;
    return instance;
}

std::vector<std::string> candidatesOf(const AutoCompleteSources::Source& source)
{
    return source ? source() : std::vector<std::string>();
}

// Where the last occurrence of `needle` (lower-cased) lies in `text`, compared in lower case: byte offsets
// of the start and end in `text`.
std::optional<std::pair<std::size_t, std::size_t>> lastOccurrenceIgnoringCase(std::string_view text,
                                                                              std::string_view needle)
{
    UErrorCode status = U_ZERO_ERROR;
    std::string lowered;
    icu::StringByteSink<std::string> sink(&lowered);
    icu::Edits edits;
    icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink,
                              &edits, status);
    if (U_FAILURE(status) || needle.empty())
        return std::nullopt;
    const std::size_t at = lowered.rfind(needle);
    if (at == std::string::npos)
        return std::nullopt;
    // The lower-cased text may differ in length from the text; the edits map its offsets back.
    auto map = edits.getFineIterator();
    const int32_t start = map.sourceIndexFromDestinationIndex(static_cast<int32_t>(at), status);
    const int32_t end = map.sourceIndexFromDestinationIndex(static_cast<int32_t>(at + needle.size()), status);
    if (U_FAILURE(status) || start < 0 || end < start)
        return std::nullopt;
    return std::pair{static_cast<std::size_t>(start), static_cast<std::size_t>(end)};
}

} // namespace

AutoCompleteSources AutoCompleteSources::shared()
{
    std::lock_guard lock(registered().mutex);
    return registered().sources;
}

void AutoCompleteSources::registerApplicationNames(Source source)
{
    std::lock_guard lock(registered().mutex);
    registered().sources.applicationNames = std::move(source);
}

std::optional<AutoCompleteResult> SearchAutoComplete::suggestCompletion(const QueryContainer& query,
                                                                        TextRange selectedRange,
                                                                        std::vector<std::string> historyQueries)
{
    AutoCompleteSources sources = AutoCompleteSources::shared();
    sources.historyQueries = [&historyQueries] { return historyQueries; };
    return suggestCompletion(query, selectedRange, sources, SharedLanguageTables().tables());
}

std::optional<AutoCompleteResult> SearchAutoComplete::suggestCompletion(const QueryContainer& query,
                                                                        TextRange selectedRange,
                                                                        const AutoCompleteSources& sources,
                                                                        const LanguageTables& tables)
{
    const std::string& text = query.rawString();
    if (!hasContents(text) || text.back() == ' ')
        return std::nullopt;
    // The field counts UTF-16 units, the tokens characters: accents, marks and emoji take more than one unit.
    const int location = GraphemeOffsets(text).graphemeIndex(selectedRange.location, TextUnit::utf16Units);
    const bool inWordBeforeColon = locationInRange(location, query.allWords());

    std::vector<std::string> candidates;
    if (inWordBeforeColon)
        candidates = candidatesOf(sources.applicationNames);
    else
        for (auto& completion : LanguageParse::completionsFor(query.allWords(), tables))
            candidates.push_back(std::move(completion.prediction));
    for (auto& entry : candidatesOf(sources.historyQueries))
        candidates.push_back(std::move(entry));

    const auto best = suggestCompletion(candidates, text);
    if (!best || inWordBeforeColon)
        return best;
    const auto next = nextWordFor(best->text, text, selectedRange);
    if (!next)
        return std::nullopt;
    return AutoCompleteResult{*next, true};
}

std::optional<AutoCompleteResult>
SearchAutoComplete::suggestCompletion(const std::vector<std::string>& strings, std::string_view input)
{
    if (characterCount(trimmingPunctuation(input)) < 2)
        return std::nullopt;
    const DeepCompareInput typed(input);
    std::vector<std::pair<const std::string*, int>> ranked; // candidate, value
    for (const auto& candidate : strings) {
        const deepCompareResult result = deepCompare(candidate, typed);
        if (result.exact())
            return std::nullopt;
        if (result.kind != deepCompareResult::Kind::not_)
            ranked.emplace_back(&candidate, result.value());
    }
    int bestValue = 0;
    for (const auto& [candidate, value] : ranked)
        bestValue = std::max(bestValue, value);
    std::vector<std::pair<const std::string*, int>> best; // candidate, length
    for (const auto& [candidate, value] : ranked)
        if (value == bestValue)
            best.emplace_back(candidate, characterCount(*candidate));
    if (best.empty())
        return std::nullopt;
    const auto shortest = std::min_element(best.begin(), best.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
    return AutoCompleteResult{*shortest->first, false};
}

std::optional<std::string> SearchAutoComplete::nextWordFor(std::string_view suggestion,
                                                           std::string_view current, TextRange)
{
    const SentenceComponents typed = SentenceWords(current);
    if (typed.empty())
        return std::nullopt;
    const std::string& last = typed.back().textLowered;
    const SentenceComponents words = SentenceWords(suggestion);
    std::size_t remembered = 0;
    for (std::size_t i = 0; i < words.size(); ++i)
        if (words[i].textLowered.starts_with(last))
            remembered = i;
    if (words.empty() || !words[remembered].textLowered.starts_with(last))
        return std::nullopt;
    const auto occurrence = lastOccurrenceIgnoringCase(current, last);
    if (!occurrence)
        return std::nullopt;
    std::string completed(current.substr(0, occurrence->first));
    completed += words[remembered].textLowered;
    completed += current.substr(occurrence->second);
    // The completion may only extend what was typed.
    if (!lowercased(completed).starts_with(lowercased(current)))
        return std::nullopt;
    return completed;
}

SplitAtColon SearchAutoComplete::splitStringAtColon(std::string_view text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return {std::string(text), {}, false};
    return {std::string(text.substr(0, colon)), std::string(text.substr(colon + 1)), true};
}

bool SearchAutoComplete::locationInRange(int location, const SentenceComponents& parts)
{
    return std::any_of(parts.begin(), parts.end(), [location](const SentenceComponent& part) {
        return !part.isAfterAColon && part.position.lowerBound <= location &&
               location <= part.position.upperBound;
    });
}

} // namespace tarnivo
