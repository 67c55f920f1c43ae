#include "query/LanguageParse.h"
#include "query/QueryContainer.h"
#include "query/QueryStyling.h"
#include "query/SearchAutoComplete.h"

#include "core/StringUtils.h"

#include <benchmark/benchmark.h>

#include <string>

// The query field parses, styles and completes its text on every keystroke, and peers send query text.
// These time that work on the real template file for a typed query and for long pasted ones.

namespace {

using namespace tarnivo;

const std::string typedQuery = "annual report café -draft : case sensitive AND max depth 3 smal";

// Name words, and a command area that stays under the parse's limit of command-area words.
std::string longQuery(std::size_t bytes)
{
    std::string text;
    for (int i = 0; text.size() + 400 < bytes; ++i)
        text += "report" + std::to_string(i) + " café ";
    text += ": case sensitive";
    while (text.size() < bytes)
        text += " max depth 3 word";
    return text;
}

// Command-area tokens alone, as the matcher sees them, with no limit on their number.
SentenceComponents commandArea(std::size_t bytes)
{
    std::string text = ":";
    while (text.size() < bytes)
        text += " a is case max depth 3 b";
    return SentenceComponent::parseWords(text, std::nullopt, true);
}

// The cursor at the end, in the field's UTF-16 units.
TextRange endOf(const std::string& text)
{
    return {static_cast<int>(toUtf16(text).size()), 0};
}

// What one keystroke costs the field: parse, style and one suggestion.
void parseStyleComplete(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        QueryContainer query(text);
        benchmark::DoNotOptimize(QueryStyling::styleQueryString(query, true, TextUnit::utf16Units));
        benchmark::DoNotOptimize(SearchAutoComplete::suggestCompletion(query, endOf(text)));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_KeystrokeTyped(benchmark::State& state)
{
    parseStyleComplete(state, typedQuery);
}
BENCHMARK(BM_KeystrokeTyped)->Unit(benchmark::kMicrosecond);

void BM_KeystrokeLong(benchmark::State& state)
{
    parseStyleComplete(state, longQuery(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_KeystrokeLong)->Arg(2 << 10)->Arg(100 << 10)->Unit(benchmark::kMillisecond);

// One suggestion alone on the real template file, the query parsed beforehand.
void BM_Suggestion(benchmark::State& state)
{
    const std::string text =
        state.range(0) ? longQuery(static_cast<std::size_t>(state.range(0))) : typedQuery;
    const QueryContainer query(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(SearchAutoComplete::suggestCompletion(query, endOf(text)));
}
BENCHMARK(BM_Suggestion)->Arg(0)->Arg(2 << 10)->Arg(100 << 10)->Unit(benchmark::kMicrosecond);

void BM_MatcherCommandArea(benchmark::State& state)
{
    const SentenceComponents tokens = commandArea(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(LanguageParse::makeCommands(tokens));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tokens.size()));
}
BENCHMARK(BM_MatcherCommandArea)->Arg(2 << 10)->Arg(20 << 10)->Arg(100 << 10)->Unit(benchmark::kMillisecond);

} // namespace
