#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// Half-open range [lowerBound, upperBound) counted in user-perceived characters (grapheme clusters).
struct CharacterRange {
    int lowerBound = 0;
    int upperBound = 0;

    int length() const { return upperBound - lowerBound; }
    bool operator==(const CharacterRange&) const = default;
};

// A location and a length, in whatever unit the producing call documents.
struct TextRange {
    int location = 0;
    int length = 0;

    bool operator==(const TextRange&) const = default;
};

// Units a caller can ask token positions to be converted to.
enum class TextUnit { graphemes, utf8Bytes, utf16Units };

struct SentenceComponent;

// Zero or one token that a token was re-tokenized from. All the words cut from one quoted phrase share
// the one phrase instead of each holding a copy of it.
class ParentToken {
  public:
    ParentToken() = default;
    explicit ParentToken(std::shared_ptr<const SentenceComponent> token) : token_(std::move(token)) {}

    bool empty() const { return !token_; }
    std::size_t size() const { return token_ ? 1 : 0; }
    const SentenceComponent& front() const { return *token_; }
    const SentenceComponent* get() const { return token_.get(); }

  private:
    std::shared_ptr<const SentenceComponent> token_;
};

// One token of query or template text. Equality and hashing look at textOriginalCase and position only.
struct SentenceComponent {
    enum class Wildcard { none, prefix, suffix };

    std::string textLowered;
    std::string textOriginalCase; // without surrounding quotes, escaped quotes already plain
    CharacterRange position;      // in the tokenized text, in grapheme clusters
    bool isAfterAColon = false;
    bool wasInQuotes = false;
    ParentToken parent; // the token this one was re-tokenized from, if any
    Wildcard wildcard = Wildcard::none;

    SentenceComponent() = default;
    SentenceComponent(std::string textLowered, std::string textOriginalCase, CharacterRange position,
                      bool isAfterAColon, bool wasInQuotes, ParentToken parent, Wildcard wildcard);

    bool isBooleanOperator() const;
    bool isOR() const;
    bool isStructuralParen() const;
    bool isCommand() const { return isAfterAColon; }

    // The same token with new text (lower-cased copy recomputed); position, flags, wildcard and parent kept.
    SentenceComponent copy(std::string_view textOriginalCase) const;

    bool operator==(const SentenceComponent& other) const
    {
        return textOriginalCase == other.textOriginalCase && position == other.position;
    }

    // The tokenizer: whitespace separates words, double quotes keep phrases, \" escapes a quote, '*' marks
    // wildcards, parentheses optionally become tokens, and from the first colon on tokens are command-area.
    static std::vector<SentenceComponent>
    parseWords(std::string_view text, const std::optional<SentenceComponent>& parent, bool splitParens);

    // Re-tokenizes one token (a quoted phrase becomes its words, each with the phrase as parent).
    static std::vector<SentenceComponent> expandWord(const SentenceComponent& token);
};

using SentenceComponents = std::vector<SentenceComponent>;
// A run of tokens inside a list that lives elsewhere (a suffix of the command area, the tokens offered to a
// template variable): read without copying.
using SentenceComponentsView = std::span<const SentenceComponent>;

// parseWords(text, none, splitParens: false): the form most callers use.
SentenceComponents SentenceWords(std::string_view text);

// The result of comparing a token list with a phrase.
struct SentenceCompareResult {
    enum class Kind { match, noMatch };
    Kind kind = Kind::noMatch;
    int coveredTokens = 0; // for match: how many tokens of the compared list the phrase covers

    static SentenceCompareResult match(int covered) { return {Kind::match, covered}; }
    static SentenceCompareResult noMatch() { return {Kind::noMatch, 0}; }
    bool isMatch() const { return kind == Kind::match; }
    bool operator==(const SentenceCompareResult&) const = default;
};

// expandWord of every token, concatenated in order.
SentenceComponents expandedQuotedItems(SentenceComponentsView tokens);

// Whether the phrase spells out a prefix of the tokens; counts the input tokens it covers. Reads only as
// many tokens as the phrase has words.
SentenceCompareResult compare(SentenceComponentsView tokens, SentenceComponentsView phrase);

// The text with every double quote escaped as the tokenizer reads it back ("\"").
std::string escapedQuotes(std::string_view text);
// A user's text written into query text as a quoted phrase, its double quotes escaped.
std::string quotedPhrase(std::string_view text);
// A user's text written into query text so that it reads back as one token with that text: as it is when
// it does, else as a quoted phrase (a blank, a double quote, a wildcard "*", a ":" or a parenthesis).
std::string queryTextWord(std::string_view text);

// The tokens written back as query text ("photos: date \"last week\"").
std::string toString(const SentenceComponents& tokens);

// One range per token, location = start of its position, in grapheme clusters (withinString is not read).
std::vector<TextRange> partLocationsToRanges(const SentenceComponents& tokens, std::string_view withinString);

class GraphemeOffsets;

// The same ranges in the requested unit of withinString, the text the tokens were cut from.
std::vector<TextRange> partLocationsToRanges(const SentenceComponents& tokens, std::string_view withinString,
                                             TextUnit unit);
// The same, through offsets already built for that text (one table serves many token lists).
std::vector<TextRange> partLocationsToRanges(const SentenceComponents& tokens, const GraphemeOffsets& offsets,
                                             TextUnit unit);

// The span of all tokens (quoted tokens widened by their quote marks), in grapheme clusters; absent when
// empty.
std::optional<TextRange> NSRangeForAllParts(const SentenceComponents& tokens);

} // namespace tarnivo

template <> struct std::hash<tarnivo::SentenceComponent> {
    std::size_t operator()(const tarnivo::SentenceComponent& c) const noexcept;
};
