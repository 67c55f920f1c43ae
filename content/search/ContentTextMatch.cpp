#include "content/search/ContentTextMatch.h"

#include "core/StringUtils.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnivo::ContentTextMatch {

namespace {

// The text with case (unless kept) and diacritics folded away, with the original byte offset of
// every folded byte, so that a match in the folded text maps back.
class FoldedText {
  public:
    FoldedText(std::string_view text, bool caseSensitive) : size(text.size())
    {
        // Most texts are ASCII: copied and lowered eight bytes at a time, the ASCII test on the way.
        folded.resize(text.size());
        if (caseSensitive) {
            std::memcpy(folded.data(), text.data(), text.size());
            if (isASCII(text))
                return;
        } else if (asciiLoweredInto(text, folded.data())) {
            return;
        }
        folded.clear();
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
        folded.reserve(text.size());
        origin.reserve(text.size() + 1);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        const auto length = static_cast<std::int32_t>(text.size());
        std::int32_t i = 0;
        while (i < length) {
            const std::int32_t start = i;
            UChar32 c;
            U8_NEXT(bytes, i, length, c);
            if (c < 0) {
                append(static_cast<char>(bytes[start]), start);
                continue;
            }
            appendFolded(c, caseSensitive, nfd, start);
        }
    }

    std::string folded;
    std::size_t size;

    std::size_t originOf(std::size_t foldedIndex) const
    {
        if (origin.empty())
            return foldedIndex;
        return foldedIndex < origin.size() ? origin[foldedIndex] : size;
    }

  private:
    std::vector<std::uint32_t> origin; // empty: the identity

    void append(char byte, std::int32_t from)
    {
        folded += byte;
        origin.push_back(static_cast<std::uint32_t>(from));
    }

    void appendCodePoint(UChar32 c, std::int32_t from)
    {
        char buffer[U8_MAX_LENGTH];
        std::int32_t n = 0;
        UBool error = false;
        U8_APPEND(buffer, n, U8_MAX_LENGTH, c, error);
        (void)error;
        for (std::int32_t k = 0; k < n; ++k)
            append(buffer[k], from);
    }

    void appendFolded(UChar32 c, bool caseSensitive, const icu::Normalizer2* nfd, std::int32_t from)
    {
        if (!caseSensitive)
            c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        icu::UnicodeString decomposition;
        if (nfd && nfd->getDecomposition(c, decomposition)) {
            for (std::int32_t k = 0; k < decomposition.length();) {
                const UChar32 part = decomposition.char32At(k);
                k += U16_LENGTH(part);
                if (u_charType(part) != U_NON_SPACING_MARK)
                    appendCodePoint(caseSensitive ? part : u_foldCase(part, U_FOLD_CASE_DEFAULT), from);
            }
            return;
        }
        if (u_charType(c) != U_NON_SPACING_MARK)
            appendCodePoint(c, from);
    }
};

bool isSeparator(UChar32 c)
{
    return u_isUWhiteSpace(c) || u_ispunct(c);
}

// How often a byte turns up in text, roughly: a word is looked for by its rarest byte.
constexpr std::array<std::uint8_t, 256> byteCommonness = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = c >= 0x80 ? 0 : 20;
    const char* letters = "zqxjkvbpygfwmucldrhsnioate"; // rarest first
    for (int i = 0; letters[i]; ++i)
        table[static_cast<unsigned char>(letters[i])] = static_cast<std::uint8_t>(30 + i);
    for (const char c : {' ', '\n', '.', ',', '\t', '\r'})
        table[static_cast<unsigned char>(c)] = 100;
    for (char c = '0'; c <= '9'; ++c)
        table[static_cast<unsigned char>(c)] = 25;
    return table;
}();

// A folded word, with what the search of ASCII text for it needs worked out once: the word is looked
// for by its rarest byte and, when it has more than one, its next rarest.
struct Needle {
    Needle(std::string folded, bool caseSensitive) : text(std::move(folded)), ascii(isASCII(text))
    {
        const auto commonness = [&](std::size_t i) { return byteCommonness[static_cast<unsigned char>(text[i])]; };
        for (std::size_t i = 1; i < text.size(); ++i)
            if (commonness(i) < commonness(anchor))
                anchor = i;
        second = anchor == 0 ? 1 : 0;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (i != anchor && commonness(i) < commonness(second))
                second = i;
        lower = text.empty() ? '\0' : text[anchor];
        upper = caseSensitive || lower < 'a' || lower > 'z' ? lower : static_cast<char>(lower - 'a' + 'A');
    }

    std::string text;
    bool ascii;
    std::size_t anchor = 0;
    std::size_t second = 0; // unused for a word of one byte
    char lower = 0, upper = 0; // the anchor byte in both cases (the same when the case counts)
};

// The text the words are looked for in: an ASCII text as it stands (its case folded while comparing
// where asked: no copy of it is made), any other text folded into a copy.
class Haystack {
  public:
    Haystack(std::string_view text, bool caseSensitive) : text(text), caseSensitive(caseSensitive)
    {
        if (!isASCII(text))
            folded.emplace(text, caseSensitive);
    }

    bool empty() const { return text.empty(); }
    std::size_t size() const { return folded ? folded->folded.size() : text.size(); }
    TextByteRange range(std::size_t at, std::size_t length) const
    {
        if (!folded)
            return {at, at + length};
        return {folded->originOf(at), folded->originOf(at + length)};
    }

    // The first occurrence at or after `from` of a folded word, npos when there is none.
    std::size_t find(const Needle& needle, std::size_t from) const
    {
        if (folded)
            return std::string_view(folded->folded).find(needle.text, from);
        return findInASCII(needle, from);
    }

  private:
    std::string_view text;
    bool caseSensitive;
    std::optional<FoldedText> folded;

    std::size_t findInASCII(const Needle& needle, std::size_t from) const
    {
        const std::string_view word = needle.text;
        if (word.empty() || word.size() > text.size() || !needle.ascii)
            return std::string_view::npos;
#if defined(__SSE2__)
        if (word.size() > 1)
            if (const auto found = findByPair(needle, from))
                return *found;
#endif
        const std::size_t last = text.size() - word.size() + needle.anchor; // the last place for the anchor
        const char* const bytes = text.data();
        for (std::size_t at = from + needle.anchor; at <= last;) {
            const std::size_t span = last + 1 - at;
            const auto* hit = static_cast<const char*>(std::memchr(bytes + at, needle.lower, span));
            if (needle.upper != needle.lower) {
                const std::size_t before = hit ? std::size_t(hit - (bytes + at)) : span;
                if (const auto* other = static_cast<const char*>(std::memchr(bytes + at, needle.upper, before)))
                    hit = other;
            }
            if (!hit)
                return std::string_view::npos;
            const std::size_t start = std::size_t(hit - bytes) - needle.anchor;
            if (equalsFolded(text.substr(start, word.size()), word))
                return start;
            at = std::size_t(hit - bytes) + 1;
        }
        return std::string_view::npos;
    }

#if defined(__SSE2__)
    // Sixteen places at a time: where both anchor bytes stand at their distance, the needle is
    // compared. Answers the first match or npos when there is none; or nothing, with `from` moved to
    // where the blocks ended (every place before it tried), for the bytewise search to go on.
    std::optional<std::size_t> findByPair(const Needle& needle, std::size_t& from) const
    {
        const std::string_view word = needle.text;
        const std::size_t first = needle.anchor, second = needle.second;
        const std::size_t reach = std::max(first, second) + 16; // bytes a block reads past its first place
        const std::size_t lastStart = text.size() - word.size();
        // A letter matches in either case by setting the case bit of the byte (which gives no other
        // ASCII byte that letter); any other byte matches as it is.
        const auto pattern = [&](std::size_t i, __m128i& caseBit) {
            const char c = word[i];
            const bool letter = !caseSensitive && c >= 'a' && c <= 'z';
            caseBit = _mm_set1_epi8(letter ? 0x20 : 0);
            return _mm_set1_epi8(c);
        };
        __m128i firstCase, secondCase;
        const __m128i firstByte = pattern(first, firstCase), secondByte = pattern(second, secondCase);
        const char* const bytes = text.data();
        std::size_t at = from;
        for (; at + reach <= text.size(); at += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + first));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + second));
            const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, firstCase), firstByte),
                                               _mm_cmpeq_epi8(_mm_or_si128(b, secondCase), secondByte));
            for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(both)); mask != 0; mask &= mask - 1) {
                const std::size_t start = at + static_cast<std::size_t>(__builtin_ctz(mask));
                if (start > lastStart)
                    return std::string_view::npos;
                if (equalsFolded(text.substr(start, word.size()), word))
                    return start;
            }
        }
        from = at;
        return std::nullopt;
    }
#endif

    bool equalsFolded(std::string_view piece, std::string_view needle) const
    {
        if (caseSensitive)
            return piece == needle;
        for (std::size_t i = 0; i < needle.size(); ++i)
            if (asciiLowered(piece[i]) != needle[i])
                return false;
        return true;
    }
};

// The occurrences of one folded word, whole-word rule and first-match limit applied.
std::optional<std::vector<TextByteRange>> occurrences(std::string_view text, const Haystack& haystack,
                                                      const std::string& word, const Options& options,
                                                      bool stopAtFirst, const std::function<bool()>& skip)
{
    std::vector<TextByteRange> ranges;
    if (word.empty() || haystack.empty())
        return ranges;
    const Needle needle(FoldedText(word, options.caseSensitive).folded, options.caseSensitive);
    if (needle.text.empty())
        return ranges;
    std::size_t position = 0;
    while (position < haystack.size()) {
        if (skip && skip())
            return std::nullopt;
        const std::size_t at = haystack.find(needle, position);
        if (at == std::string::npos)
            break;
        const TextByteRange range = haystack.range(at, needle.text.size());
        if (!options.wholeWords || isWholeWord(range, text)) {
            ranges.push_back(range);
            if (stopAtFirst)
                break;
        }
        position = at + needle.text.size();
    }
    return ranges;
}

bool isBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whether the text holds a tab, a line break or two spaces in a row past its first byte: what a
// snippet's window must be rewritten for.
bool hasBlanksToCollapse(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = 1;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), lineFeed = _mm_set1_epi8('\n'),
                  carriageReturn = _mm_set1_epi8('\r');
    for (; at + 16 <= text.size(); at += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at - 1));
        const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(here, tab), _mm_or_si128(_mm_cmpeq_epi8(here, lineFeed),
                                                                                      _mm_cmpeq_epi8(here, carriageReturn)));
        const __m128i twoSpaces = _mm_and_si128(_mm_cmpeq_epi8(here, space), _mm_cmpeq_epi8(before, space));
        if (_mm_movemask_epi8(_mm_or_si128(breaks, twoSpaces)) != 0)
            return true;
    }
#endif
    for (; at < text.size(); ++at)
        if (bytes[at] == '\t' || bytes[at] == '\n' || bytes[at] == '\r' || (bytes[at] == ' ' && bytes[at - 1] == ' '))
            return true;
    return false;
}

// Byte offset `count` code points before or after `from`, held inside the text.
std::size_t moveByCharacters(std::string_view text, std::size_t from, std::int64_t count)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    auto i = static_cast<std::int32_t>(from);
    const auto length = static_cast<std::int32_t>(text.size());
    for (; count > 0 && i < length; --count)
        U8_FWD_1(bytes, i, length);
    for (; count < 0 && i > 0; ++count)
        U8_BACK_1(bytes, 0, i);
    return static_cast<std::size_t>(i);
}

} // namespace

bool isWholeWord(TextByteRange range, std::string_view text)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    if (range.begin > 0) {
        auto i = static_cast<std::int32_t>(range.begin);
        UChar32 before;
        U8_PREV(bytes, 0, i, before);
        if (before < 0 || !isSeparator(before))
            return false;
    }
    if (range.end < text.size()) {
        auto i = static_cast<std::int32_t>(range.end);
        UChar32 after;
        U8_NEXT(bytes, i, length, after);
        if (after < 0 || !isSeparator(after))
            return false;
    }
    return true;
}

std::optional<WordRanges> match(std::string_view text, const Options& options,
                                const std::function<bool()>& skipRequested)
{
    const Haystack haystack(text, options.caseSensitive);
    WordRanges found;
    std::size_t total = 0;
    for (const auto& word : options.wordsOfInterest) {
        if (skipRequested && skipRequested())
            return std::nullopt;
        auto ranges = occurrences(text, haystack, word, options, options.stopAtFirstMatch, skipRequested);
        if (!ranges)
            return std::nullopt;
        total += ranges->size();
        found[word] = std::move(*ranges);
    }
    if (options.allWords)
        for (const auto& [word, ranges] : found)
            if (ranges.empty())
                return std::nullopt;
    for (const auto& word : options.wordsToExclude) {
        const auto ranges = occurrences(text, haystack, word, options, true, skipRequested);
        if (!ranges)
            return std::nullopt;
        if (!ranges->empty())
            return std::nullopt;
    }
    if (total == 0)
        return std::nullopt;
    return found;
}

void appendSnippet(std::string& to, std::string_view text, TextByteRange range, bool textIsASCII)
{
    const auto move = [&](std::int64_t count) {
        if (!textIsASCII)
            return moveByCharacters(text, range.end, count);
        const auto at = static_cast<std::int64_t>(std::min(range.end, text.size())) + count;
        return static_cast<std::size_t>(std::clamp<std::int64_t>(at, 0, static_cast<std::int64_t>(text.size())));
    };
    const std::size_t from = move(-75);
    const std::string_view window = text.substr(from, move(100) - from);
    // The window's words after the first (which the window's start may cut), one space apart: a
    // common word makes one snippet per match.
    std::size_t at = 0;
    while (at < window.size() && isBlankByte(window[at]))
        ++at;
    while (at < window.size() && !isBlankByte(window[at]))
        ++at;
    const std::string_view rest = window.substr(at);
    to += "\u2026";
    // Words one space apart, the usual text, are copied as they stand, without the space before
    // the first and after the last.
    if ((rest.empty() || rest.front() == ' ') && !hasBlanksToCollapse(rest)) {
        std::string_view words = rest.empty() ? rest : rest.substr(1);
        if (!words.empty() && words.back() == ' ')
            words.remove_suffix(1);
        to.append(words);
        to += "\u2026";
        return;
    }
    const std::size_t start = to.size();
    to.resize(start + rest.size());
    char* const out = to.data() + start;
    static constexpr auto blanks = [] {
        std::array<std::uint8_t, 256> table{};
        for (const char c : {' ', '\t', '\n', '\r'})
            table[static_cast<unsigned char>(c)] = 1;
        return table;
    }();
    std::size_t written = 0;
    std::uint8_t afterBlank = 1; // drops the blanks before the first word kept
    for (const char byte : rest) {
        const auto c = static_cast<std::uint8_t>(byte);
        const std::uint8_t blank = blanks[c];
        // A blank becomes a space, and a blank after a blank is overwritten by what follows.
        out[written] = static_cast<char>(c ^ ((c ^ ' ') & -blank));
        written += 1 - (blank & afterBlank);
        afterBlank = blank;
    }
    if (written > 0 && out[written - 1] == ' ')
        --written;
    to.resize(start + written);
    to += "\u2026";
}

std::vector<std::pair<TextByteRange, std::string>> summary(std::string_view text,
                                                           const std::vector<TextByteRange>& ranges)
{
    std::vector<std::pair<TextByteRange, std::string>> snippets;
    if (text.empty())
        return snippets;
    const bool ascii = isASCII(text);
    snippets.reserve(std::min(ranges.size(), maxSnippets));
    for (std::size_t i = 0; i < ranges.size() && i < maxSnippets; ++i) {
        std::string snippet;
        snippet.reserve(snippetCapacity);
        appendSnippet(snippet, text, ranges[i], ascii);
        snippets.emplace_back(ranges[i], std::move(snippet));
    }
    return snippets;
}

std::vector<std::pair<std::int64_t, std::int64_t>> characterRanges(std::string_view text,
                                                                    const std::vector<TextByteRange>& ranges)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> result;
    result.reserve(ranges.size());
    if (isASCII(text)) {
        for (const auto& range : ranges)
            result.emplace_back(range.begin, range.end - range.begin);
        return result;
    }
    const auto countBetween = [&](std::size_t a, std::size_t b) {
        std::int64_t n = 0;
        for (std::size_t i = a; i < b && i < text.size(); ++i)
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
                ++n;
        return n;
    };
    std::size_t lastByte = 0;
    std::int64_t lastCharacter = 0;
    for (const auto& range : ranges) {
        if (range.begin < lastByte) {
            lastByte = 0;
            lastCharacter = 0;
        }
        lastCharacter += countBetween(lastByte, range.begin);
        lastByte = range.begin;
        result.emplace_back(lastCharacter, countBetween(range.begin, range.end));
    }
    return result;
}

} // namespace tarnivo::ContentTextMatch
