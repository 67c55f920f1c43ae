#pragma once

#include "query/SentenceComponent.h"
#include "query/VariableParserResult.h"

#include <functional>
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
    FindCharInResult findCharIn(std::string_view character);
    // Offers tokens to a variable slot; completors empty in command-making mode.
    FindCharInResult add(SentenceComponentsView tokens, const VariableParsers& variableParsers,
                         const VariableCompletors& completors);

  private:
    std::vector<std::string> characters_; // grapheme clusters of word.textLowered (keywords only)
};

// The text that template scans read: the lower-cased texts of command-area tokens joined with single
// spaces, cut into characters once, with the character at which each token starts. One text serves every
// template and every suffix of the tokens, so a scan costs what it reads, not the length of the rest of the
// command area. It views the tokens, which must outlive it, and is used by one thread at a time.
class TemplateScanText {
  public:
    explicit TemplateScanText(SentenceComponentsView tokens);

    SentenceComponentsView tokens() const { return tokens_; }
    int characterCount() const { return static_cast<int>(bounds_.size()) - 1; }
    std::string_view character(int i) const;
    bool isSpace(int i) const { return character(i) == " "; }
    int tokenStart(std::size_t token) const { return tokenStarts_[token]; }
    // The last token that starts at or before character i.
    std::optional<std::size_t> tokenAt(int i) const;
    // What a variable slot at character i is offered: the token that starts there and all after it; or, when
    // i lies inside a token (a keyword matched its beginning), the rest of that token cut into words, placed
    // where they stand in the query, followed by the tokens after it. Valid until the next call.
    SentenceComponentsView tokensFrom(int i) const;

  private:
    SentenceComponentsView tokens_;
    std::string text_;
    std::vector<int> bounds_;      // byte offset of every character boundary, the end included
    std::vector<int> tokenStarts_; // character index of every token's start
    // For a slot inside a token: the tokens copied once, with the cut words written just before the
    // follower; the written range is put back at the next call.
    mutable SentenceComponents scratch_;
    mutable std::size_t writtenFrom_ = 0;
    mutable std::size_t writtenTo_ = 0;
    mutable SentenceComponents cutRest_; // when the cut words outnumber the tokens before the follower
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
                                                        SentenceComponentsView input,
                                                        const VariableParsers& variableParsers,
                                                        const VariableCompletors& variableCompletors) const;
    // The same scan over the suffix of a shared text that begins at token firstToken.
    std::optional<TemplateWordStatsResult> processInput(int startPosition, bool fullkeywordsOnly,
                                                        const TemplateScanText& text, std::size_t firstToken,
                                                        const VariableParsers& variableParsers,
                                                        const VariableCompletors& variableCompletors) const;
    // The command-making scan of that suffix when it satisfies every template word; nothing otherwise.
    std::optional<TemplateWordStatsResult> fullMatch(int startPosition, const TemplateScanText& text,
                                                     std::size_t firstToken,
                                                     const VariableParsers& variableParsers,
                                                     const VariableCompletors& variableCompletors) const;

    // The template's completion of typed tokens: the last token is read as one of the template's words (the
    // first it could begin), the tokens before it as the words before that one, and at most one of them
    // may be left unsatisfied. Nothing when the last token could begin none of its words.
    std::optional<TemplateWordStatsResult> completor(SentenceComponentsView input,
                                                     const VariableParsers& variableParsers,
                                                     const VariableCompletors& variableCompletors) const;
    // The same, asking slotCouldBeLast whether a variable slot could be the last token (so that many
    // templates can share one answer per slot).
    std::optional<TemplateWordStatsResult>
    completor(SentenceComponentsView input,
              const std::function<bool(const SentenceComponent&)>& slotCouldBeLast,
              const VariableParsers& variableParsers, const VariableCompletors& variableCompletors) const;
    // Whether the slot's parser accepts the tokens, or else its completor completes them.
    static bool slotAccepts(const SentenceComponent& slot, SentenceComponentsView tokens,
                            const VariableParsers& variableParsers,
                            const VariableCompletors& variableCompletors);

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
