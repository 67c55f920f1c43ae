/*
 * Cuts query text into tokens, compares token lists and turns tokens back into text or ranges.
 * parseWords cuts in one pass, with a Tokenizer holding the word in progress; expandWord runs it
 * again on a token's own text, so a quoted phrase falls into words that have it as parent. compare
 * uses those parents to count the input tokens a phrase takes up. Positions count characters
 * (grapheme clusters) of the text that was cut, and the range functions convert them to other
 * units on request.
 */
#include "query/SentenceComponent.h"

#include "query/TextSupport.h"

#include <algorithm>
#include <functional>

namespace tarnivo {

// Both spellings come from the caller and are not checked against each other. compare and isOR
// read textLowered, so it has to be the lower-case form of textOriginalCase.
SentenceComponent::SentenceComponent(std::string textLowered_, std::string textOriginalCase_,
                                     CharacterRange position_, bool isAfterAColon_, bool wasInQuotes_,
                                     ParentToken parent_, Wildcard wildcard_)
    : textLowered(std::move(textLowered_)), textOriginalCase(std::move(textOriginalCase_)),
      position(position_), isAfterAColon(isAfterAColon_), wasInQuotes(wasInQuotes_),
      parent(std::move(parent_)), wildcard(wildcard_)
{
}

bool SentenceComponent::isBooleanOperator() const
{
    if (wasInQuotes)
        return false;
    // "and" and "or" count in any case, but negation only as "NOT"; a typed "not" stays an
    // ordinary word.
    return textLowered == "and" || textLowered == "or" || textOriginalCase == "NOT";
}

bool SentenceComponent::isOR() const
{
    // Stricter than isBooleanOperator, which accepts "or" after a colon as well.
    return textLowered == "or" && !wasInQuotes && !isAfterAColon;
}

bool SentenceComponent::isStructuralParen() const
{
    return (textOriginalCase == "(" || textOriginalCase == ")") && !wasInQuotes;
}

SentenceComponent SentenceComponent::copy(std::string_view newText) const
{
    // Position, flags, parent and wildcard stay those of the original, so the position still spans
    // the old text whatever the length of the new one.
    SentenceComponent result = *this;
    result.textOriginalCase = std::string(newText);
    result.textLowered = lowercased(newText);
    return result;
}

namespace {

struct Tokenizer {
    explicit Tokenizer(const std::optional<SentenceComponent>& p)
        : parent(p ? ParentToken(std::make_shared<const SentenceComponent>(*p)) : ParentToken())
    {
    }

    const ParentToken parent; // one shared copy for every token made
    std::string word;
    std::optional<int> start;
    bool inQuotes = false;
    // Not cleared during a pass, so once it is set every later token carries it.
    bool afterColon = false;
    SentenceComponent::Wildcard pending = SentenceComponent::Wildcard::none;
    SentenceComponents result;

    // The token takes inQuotes and afterColon as they are at the call. An empty word is dropped,
    // yet the pending wildcard is cleared either way, so a lone "*" followed by a space leaves
    // nothing behind.
    void finishWord(int end, SentenceComponent::Wildcard wildcard)
    {
        if (start && !word.empty())
            result.emplace_back(lowercased(word), word, CharacterRange{*start, end}, afterColon, inQuotes,
                                parent, wildcard);
        word.clear();
        start.reset();
        pending = SentenceComponent::Wildcard::none;
    }
};

} // namespace

SentenceComponents SentenceComponent::parseWords(std::string_view text,
                                                 const std::optional<SentenceComponent>& parent,
                                                 bool splitParens)
{
    const std::vector<std::string> chars = graphemeClusters(text);
    const int count = static_cast<int>(chars.size());
    Tokenizer t(parent);
    for (int i = 0; i < count; ++i) {
        const std::string& c = chars[i];
        if (startsWithWhitespace(c)) {
            // Blanks in quotes join the word but do not begin one, so a phrase of blanks alone
            // yields no token.
            if (t.inQuotes)
                t.word += c;
            else
                t.finishWord(i, t.pending);
        } else if (c == "\\" && i + 1 < count && (chars[i + 1] == "\"" || chars[i + 1] == "\\")) {
            // An escaped quote or backslash is that character; a backslash before anything else stays.
            if (!t.start)
                t.start = i;
            // The position covers the backslash though the word does not: a\"b gives a word of
            // three characters at {0, 4}.
            t.word += chars[i + 1];
            ++i;
        } else if (c == "\"") {
            // An opening quote does not end the word before it: ab"cd ef" becomes one quoted
            // token, abcd ef, at {0, 8}.
            if (!t.inQuotes) {
                t.inQuotes = true;
            } else {
                // Must run before inQuotes is cleared, else the token would lose wasInQuotes.
                t.finishWord(i, t.pending);
                t.inQuotes = false;
            }
        } else if (c == "*" && !t.inQuotes) {
            // "*ab" marks the coming word as suffix and "ab*" ends the word as prefix, so "a*b"
            // gives "a" with prefix and "b" with none.
            if (t.word.empty())
                t.pending = Wildcard::suffix;
            else
                t.finishWord(i, Wildcard::prefix);
        } else if ((c == "(" || c == ")") && splitParens && !t.inQuotes) {
            // The word in progress is stored first to keep the tokens in text order: "(ab)" gives
            // "(", "ab" and ")".
            t.finishWord(i, t.pending);
            t.result.emplace_back(c, c, CharacterRange{i, i + 1}, t.afterColon, false, t.parent,
                                  Wildcard::none);
        } else {
            if (c == ":") {
                t.afterColon = true;
                if (!t.inQuotes)
                    continue;
            }
            if (!t.start)
                t.start = i;
            t.word += c;
        }
    }
    // The end of the text closes the last word, even inside an unclosed quote.
    t.finishWord(count, t.pending);
    // result is a member of a local object, so without std::move it would be copied.
    return std::move(t.result);
}

SentenceComponents SentenceComponent::expandWord(const SentenceComponent& token)
{
    // The pieces are cut from the lower-case text, so their textOriginalCase is lower case too,
    // and their positions count from the start of the token, not of the query. A token "My Docs"
    // gives "my" at {0, 2} and "docs" at {3, 7}.
    return parseWords(token.textLowered, token, false);
}

SentenceComponents SentenceWords(std::string_view text)
{
    return SentenceComponent::parseWords(text, std::nullopt, false);
}

namespace {

// expandWord of the tokens in order, until at least `wanted` words have been cut.
SentenceComponents expandedQuotedItems(SentenceComponentsView tokens, std::size_t wanted)
{
    SentenceComponents result;
    for (const auto& token : tokens) {
        // Checked between tokens, so the last expansion can overshoot: with 2 wanted, the tokens
        // "a" and "b c d" give 4 words.
        if (result.size() >= wanted)
            break;
        auto expanded = SentenceComponent::expandWord(token);
        result.insert(result.end(), std::make_move_iterator(expanded.begin()),
                      std::make_move_iterator(expanded.end()));
    }
    return result;
}

} // namespace

SentenceComponents expandedQuotedItems(SentenceComponentsView tokens)
{
    return expandedQuotedItems(tokens, SIZE_MAX);
}

SentenceCompareResult compare(SentenceComponentsView tokens, SentenceComponentsView phrase)
{
    // Only the first words of the input, as many as the phrase has, take part in the comparison.
    const SentenceComponents b = expandedQuotedItems(phrase);
    const SentenceComponents a = expandedQuotedItems(tokens, b.size());
    // An empty phrase asks for 0 words, which leaves the input side empty as well and matches with
    // a count of 0.
    if (a.empty())
        return b.empty() ? SentenceCompareResult::match(0) : SentenceCompareResult::noMatch();
    std::size_t equal = 0;
    while (equal < a.size() && equal < b.size() && a[equal].textLowered == b[equal].textLowered)
        ++equal;
    if (equal != b.size())
        return SentenceCompareResult::noMatch();
    // The result counts distinct parents, not words: for the tokens "new york" and "city", the
    // phrase new york city matches with 2. The phrase new matches with 1, although it covers only
    // part of the quoted token.
    std::vector<SentenceComponent> parents;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i].parent.empty())
            continue;
        const SentenceComponent& p = a[i].parent.front();
        if (std::find(parents.begin(), parents.end(), p) == parents.end())
            parents.push_back(p);
    }
    return SentenceCompareResult::match(static_cast<int>(parents.size()));
}

std::string escapedQuotes(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    // Going byte by byte works in UTF-8, where neither character occurs inside a longer sequence.
    // Backslashes are escaped too, so that parseWords reads back the same text.
    for (char c : text) {
        if (c == '"' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string toString(const SentenceComponents& tokens)
{
    std::string text;
    bool colonWritten = false;
    for (const auto& token : tokens) {
        // The colon follows the text before it without a space: "kind" and then "image" with
        // isAfterAColon give "kind: image".
        if (token.isAfterAColon && !colonWritten) {
            text += ": ";
            colonWritten = true;
        } else if (!text.empty()) {
            text += ' ';
        }
        text += token.wasInQuotes ? quotedPhrase(token.textOriginalCase) : token.textOriginalCase;
    }
    return text;
}

std::string quotedPhrase(std::string_view text)
{
    // A double quote inside a quoted phrase is written escaped, so the phrase reads back whole.
    return '"' + escapedQuotes(text) + '"';
}

std::string queryTextWord(std::string_view text)
{
    // The text is cut as a query would be and stays bare only if it comes back unchanged as one
    // token: "10:30" loses its colon and "ab*" its star, so both are put in quotes.
    const auto tokens = SentenceComponent::parseWords(text, std::nullopt, true);
    if (tokens.size() == 1 && tokens.front().textOriginalCase == text && tokens.front().wildcard == SentenceComponent::Wildcard::none)
        return std::string(text);
    return quotedPhrase(text);
}

std::vector<TextRange> partLocationsToRanges(const SentenceComponents& tokens, std::string_view)
{
    std::vector<TextRange> ranges;
    ranges.reserve(tokens.size());
    for (const auto& token : tokens)
        ranges.push_back({token.position.lowerBound, token.position.length()});
    return ranges;
}

std::vector<TextRange> partLocationsToRanges(const SentenceComponents& tokens, std::string_view withinString,
                                             TextUnit unit)
{
    if (unit == TextUnit::graphemes)
        return partLocationsToRanges(tokens, withinString);
    return partLocationsToRanges(tokens, GraphemeOffsets(withinString), unit);
}

std::vector<TextRange> partLocationsToRanges(const SentenceComponents& tokens, const GraphemeOffsets& offsets,
                                             TextUnit unit)
{
    std::vector<TextRange> ranges = partLocationsToRanges(tokens, std::string_view());
    if (unit == TextUnit::graphemes)
        return ranges;
    // Both ends are converted because characters differ in size. In UTF-16, an emoji of two units
    // in front of " ab" moves the word's range from {2, 2} to {3, 2}.
    for (auto& range : ranges) {
        const int start = offsets.offset(range.location, unit);
        const int end = offsets.offset(range.location + range.length, unit);
        range = {start, end - start};
    }
    return ranges;
}

namespace {

std::optional<CharacterRange> rangeForParts(const SentenceComponents& tokens)
{
    std::optional<CharacterRange> span;
    for (const auto& token : tokens) {
        CharacterRange r = token.position;
        // A position leaves out the quotes, so the span takes one character more on each side: the
        // phrase "a b" at the start of a text has {1, 4} and spans {0, 5}.
        if (token.wasInQuotes)
            r = {r.lowerBound - 1, r.upperBound + 1};
        if (!span)
            span = r;
        else
            span = CharacterRange{std::min(span->lowerBound, r.lowerBound),
                                  std::max(span->upperBound, r.upperBound)};
    }
    return span;
}

} // namespace

std::optional<TextRange> NSRangeForAllParts(const SentenceComponents& tokens)
{
    const auto span = rangeForParts(tokens);
    if (!span)
        return std::nullopt;
    return TextRange{span->lowerBound, span->length()};
}

} // namespace tarnivo

std::size_t
std::hash<tarnivo::SentenceComponent>::operator()(const tarnivo::SentenceComponent& c) const noexcept
{
    // Only the original text and the position are hashed, so components that differ in flags,
    // wildcard or parent alone share a hash.
    std::size_t h = std::hash<std::string>{}(c.textOriginalCase);
    auto combine = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    combine(std::hash<int>{}(c.position.lowerBound));
    combine(std::hash<int>{}(c.position.upperBound));
    return h;
}
