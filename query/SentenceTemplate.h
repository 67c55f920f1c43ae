#pragma once

#include "query/SentenceComponent.h"
#include "query/VariableParserResult.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// Keys of a variable word: "~a/~b" splits into parser key "~a" and completor key "~b"; any word that does not
// split into exactly two non-empty pieces at slashes uses the whole word for both.
std::string variableKey(std::string_view word);
std::string completorKey(std::string_view word);

// The outcome of offering input to one template word.
struct FindCharInResult {
    enum class Kind { completed, parsed, failed, inProgress, keywordMatched };
    Kind kind = Kind::failed;
    int advance = 0;     // completed: the advance; parsed: the characters of the tokens taken
    int tokensTaken = 0; // parsed: how many tokens the parser took
};

// The scan state of one template word; made fresh for every scan.
struct TemplateWordStatistics {
    explicit TemplateWordStatistics(SentenceComponent word);

    SentenceComponent word;
    int charactersMatched = 0;
    int currentOffset = 0;
    std::optional<VariableParserResult> variableParserResult;
    std::string variableCompletion;
    SentenceComponents consumedParts;

    bool isVariable() const;
    // Offers one (lower-case) character to a keyword.
    FindCharInResult findCharIn(const std::string& character);
    // Offers tokens to a variable slot; completors empty in command-making mode.
    FindCharInResult add(const SentenceComponents& tokens, const VariableParsers& variableParsers,
                         const VariableCompletors& completors);

  private:
    std::vector<std::string> characters_; // grapheme clusters of word.textLowered
};

// A closed range [lowerBound, upperBound].
struct ClosedRange {
    int lowerBound = 0;
    int upperBound = 0;
    bool operator==(const ClosedRange&) const = default;
};

struct TemplateWordStatsResult;

// One parsed line of the template resource.
struct SentenceTemplate {
    std::string debugTemplate;
    SentenceComponents components; // the line's tokens except the last (the command token)
    std::vector<std::string> words;
    std::string command;
    int numberOfKeywords = 0;
    std::map<std::string, std::string> flags;

    // Absent for a line that cannot be a template: no tokens, or a last token that names no command.
    static std::optional<SentenceTemplate> fromLine(std::string_view line);

    // Scans the template against the tokens. fullkeywordsOnly: command-making mode; otherwise completion
    // mode.
    std::optional<TemplateWordStatsResult> processInput(int startPosition, bool fullkeywordsOnly,
                                                        const SentenceComponents& input,
                                                        const VariableParsers& variableParsers,
                                                        const VariableCompletors& variableCompletors) const;

    // The template's words as they would read after a scan: up to and including the first word that matched
    // nothing.
    static std::string predict(const std::vector<TemplateWordStatistics>& stats);
};

// One match of one template.
struct TemplateWordStatsResult {
    SentenceTemplate sentenceTemplate;
    int numberOfKeywordsMatched = 0;
    int numberOfCharactersMatched = 0;
    std::string prediction;
    ClosedRange position;
    std::vector<TemplateWordStatistics> stats;

    // The words' consumed tokens in template order.
    SentenceComponents consumedParts() const;
    // The present values of the variable results, in template order.
    std::vector<std::any> args() const;
};

} // namespace tarnivo
