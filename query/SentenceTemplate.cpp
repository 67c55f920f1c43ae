#include "query/SentenceTemplate.h"

#include "query/TextSupport.h"

#include <algorithm>
#include <numeric>

namespace tarnivo {

namespace {

std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start)
            pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

int characterCount(std::string_view text)
{
    return static_cast<int>(graphemeClusters(text).size());
}

} // namespace

namespace {

// The two keys of "~parser/~completor", or absent when the word is not exactly two non-empty names.
std::optional<std::pair<std::string, std::string>> splitVariableWord(std::string_view word)
{
    const std::size_t slash = word.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == word.size() ||
        word.find('/', slash + 1) != std::string_view::npos)
        return std::nullopt;
    return std::pair{std::string(word.substr(0, slash)), std::string(word.substr(slash + 1))};
}

} // namespace

std::string variableKey(std::string_view word)
{
    const auto keys = splitVariableWord(word);
    return keys ? keys->first : std::string(word);
}

std::string completorKey(std::string_view word)
{
    const auto keys = splitVariableWord(word);
    return keys ? keys->second : std::string(word);
}

TemplateWordStatistics::TemplateWordStatistics(SentenceComponent w)
    : word(std::move(w)), characters_(graphemeClusters(word.textLowered))
{
}

bool TemplateWordStatistics::isVariable() const
{
    return word.textOriginalCase.starts_with("~");
}

FindCharInResult TemplateWordStatistics::findCharIn(const std::string& character)
{
    if (currentOffset >= static_cast<int>(characters_.size()) || characters_[currentOffset] != character)
        return {FindCharInResult::Kind::failed, 0, 0};
    ++currentOffset;
    ++charactersMatched;
    return {currentOffset == static_cast<int>(characters_.size()) ? FindCharInResult::Kind::keywordMatched
                                                                  : FindCharInResult::Kind::inProgress,
            0, 0};
}

FindCharInResult TemplateWordStatistics::add(const SentenceComponents& tokens,
                                             const VariableParsers& variableParsers,
                                             const VariableCompletors& completors)
{
    const auto parser = variableParsers.find(variableKey(word.textOriginalCase));
    if (parser == variableParsers.end() || !parser->second)
        return {FindCharInResult::Kind::failed, 0, 0};
    if (!completors.empty()) {
        const auto completor = completors.find(completorKey(word.textOriginalCase));
        if (completor != completors.end() && completor->second) {
            if (auto completion = completor->second(tokens)) {
                variableCompletion = *completion;
                charactersMatched = characterCount(variableCompletion);
                return {FindCharInResult::Kind::completed, characterCount(word.textOriginalCase), 0};
            }
        }
    }
    auto result = parser->second(tokens);
    if (!result)
        return {FindCharInResult::Kind::failed, 0, 0};
    // A parser that claims more than it was offered is held to what it was offered.
    const int taken = std::clamp(result->numberOfConsumedWords, 0, static_cast<int>(tokens.size()));
    result->numberOfConsumedWords = taken;
    consumedParts.assign(tokens.begin(), tokens.begin() + taken);
    variableParserResult = std::move(result);
    charactersMatched = 0;
    for (const auto& t : consumedParts)
        charactersMatched += characterCount(t.textLowered);
    return {FindCharInResult::Kind::parsed, charactersMatched, taken};
}

std::optional<SentenceTemplate> SentenceTemplate::fromLine(std::string_view line)
{
    SentenceComponents tokens = SentenceComponent::parseWords(line, std::nullopt, false);
    if (tokens.empty())
        return std::nullopt;
    const std::string last = tokens.back().textOriginalCase;
    const auto pieces = split(last, '/');
    if (pieces.empty())
        return std::nullopt;
    SentenceTemplate t;
    t.debugTemplate = std::string(line);
    tokens.pop_back();
    t.components = std::move(tokens);
    for (const auto& c : t.components)
        t.words.push_back(c.textOriginalCase);
    t.command = pieces.front();
    t.numberOfKeywords = static_cast<int>(t.components.size());
    if (last.find('/') != std::string::npos) {
        for (const auto& part : split(pieces.back(), ',')) {
            const auto kv = split(part, '=');
            if (kv.size() == 2)
                t.flags[kv[0]] = kv[1];
        }
    }
    return t;
}

std::optional<TemplateWordStatsResult>
SentenceTemplate::processInput(int startPosition, bool fullkeywordsOnly, const SentenceComponents& input,
                               const VariableParsers& variableParsers,
                               const VariableCompletors& variableCompletors) const
{
    // The input written with single spaces, as characters, and where each token starts in it.
    std::vector<std::string> text;
    std::vector<int> tokenStarts;
    for (const auto& token : input) {
        if (!text.empty())
            text.emplace_back(" ");
        tokenStarts.push_back(static_cast<int>(text.size()));
        auto chars = graphemeClusters(token.textLowered);
        text.insert(text.end(), std::make_move_iterator(chars.begin()), std::make_move_iterator(chars.end()));
    }
    const int n = static_cast<int>(text.size());

    std::vector<TemplateWordStatistics> stats;
    stats.reserve(components.size());
    for (const auto& c : components)
        stats.emplace_back(c);
    const VariableCompletors noCompletors;

    std::size_t k = 0;
    int i = 0;
    int matched = 0;
    bool stop = false;
    bool wordsRanOut = false;
    while (i < n && !stop) {
        while (i < n && text[i] == " ")
            ++i;
        if (i >= n)
            break;
        if (k >= stats.size()) {
            wordsRanOut = true;
            break;
        }
        TemplateWordStatistics& word = stats[k];
        FindCharInResult outcome;
        if (!word.isVariable()) {
            outcome = word.findCharIn(text[i]);
        } else {
            const auto at = std::find(tokenStarts.begin(), tokenStarts.end(), i);
            SentenceComponents offered;
            if (at != tokenStarts.end()) {
                offered.assign(input.begin() + (at - tokenStarts.begin()), input.end());
            } else {
                std::string rest;
                for (int j = i; j < n; ++j)
                    rest += text[j];
                offered = SentenceWords(rest);
            }
            outcome =
                word.add(offered, variableParsers, fullkeywordsOnly ? noCompletors : variableCompletors);
        }
        switch (outcome.kind) {
        case FindCharInResult::Kind::failed:
            stop = true;
            ++i;
            break;
        case FindCharInResult::Kind::inProgress:
            ++i;
            break;
        case FindCharInResult::Kind::keywordMatched: {
            ++matched;
            ++k;
            const auto after = std::upper_bound(tokenStarts.begin(), tokenStarts.end(), i);
            if (after != tokenStarts.begin())
                word.consumedParts = {input[(after - tokenStarts.begin()) - 1]};
            ++i;
            break;
        }
        case FindCharInResult::Kind::parsed:
            ++k;
            if (outcome.advance >= 1 || fullkeywordsOnly)
                ++matched;
            i += outcome.advance + outcome.tokensTaken;
            break;
        case FindCharInResult::Kind::completed:
            ++k;
            i += outcome.advance + 1;
            break;
        }
    }
    if (!stop && !wordsRanOut) {
        // Slots left when the text ran out may accept nothing (a slot with a default).
        for (; k < stats.size(); ++k) {
            if (!stats[k].isVariable())
                break;
            const auto outcome = stats[k].add({}, variableParsers, variableCompletors);
            if (outcome.kind != FindCharInResult::Kind::parsed || outcome.advance != 0)
                break;
            ++matched;
        }
    }

    TemplateWordStatsResult result;
    result.numberOfKeywordsMatched = matched;
    result.numberOfCharactersMatched = std::accumulate(
        stats.begin(), stats.end(), 0, [](int sum, const auto& s) { return sum + s.charactersMatched; });
    result.position = {startPosition, startPosition + i};
    result.prediction = predict(stats);
    if (fullkeywordsOnly ? matched < 1 : result.numberOfCharactersMatched < 1)
        return std::nullopt;
    result.sentenceTemplate = *this;
    result.stats = std::move(stats);
    return result;
}

std::string SentenceTemplate::predict(const std::vector<TemplateWordStatistics>& stats)
{
    std::string text;
    for (const auto& word : stats) {
        if (!text.empty())
            text += ' ';
        const bool active = word.charactersMatched > 0;
        if (!word.isVariable()) {
            text += word.word.textLowered;
        } else if (!word.variableCompletion.empty()) {
            text += word.variableCompletion;
        } else {
            for (std::size_t j = 0; j < word.consumedParts.size(); ++j)
                text += (j ? " " : "") + word.consumedParts[j].textLowered;
        }
        if (!active)
            break;
    }
    return text;
}

SentenceComponents TemplateWordStatsResult::consumedParts() const
{
    SentenceComponents parts;
    for (const auto& s : stats)
        parts.insert(parts.end(), s.consumedParts.begin(), s.consumedParts.end());
    return parts;
}

std::vector<std::any> TemplateWordStatsResult::args() const
{
    std::vector<std::any> values;
    for (const auto& s : stats)
        if (s.isVariable() && s.variableParserResult && s.variableParserResult->value.has_value())
            values.push_back(s.variableParserResult->value);
    return values;
}

} // namespace tarnivo
