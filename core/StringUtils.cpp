/*
 * Checks, counts, cuts, folds and orders UTF-8 text. Scans over bytes or 8-byte words deal with
 * ASCII cheaply; where Unicode rules matter, text goes through ICU as UTF-16 and comes back as
 * UTF-8. The walks over code points share scalarAt, and the functions that work on user-visible
 * characters rest on boundaries, whose UTF-16 offsets graphemeBoundaries maps back to bytes. The
 * character sets are constants shared by all threads, while the break iterator and the collators
 * hold changing state and are kept one per thread.
 */
#include "core/StringUtils.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/numfmt.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

namespace tarnivo {

namespace {

// Ill-formed UTF-8 does not fail here: ICU puts U+FFFD in its place, so a round trip through
// unicode() and utf8() can change such text.
icu::UnicodeString unicode(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text)
{
    std::string result;
    text.toUTF8String(result);
    return result;
}

// The instance belongs to ICU and lives on after the call, so it is handed out by reference and
// never deleted.
const icu::Normalizer2& nfcNormalizer()
{
    UErrorCode status = U_ZERO_ERROR;
    return *icu::Normalizer2::getNFCInstance(status);
}

const icu::Normalizer2& nfdNormalizer()
{
    UErrorCode status = U_ZERO_ERROR;
    return *icu::Normalizer2::getNFDInstance(status);
}

// Character boundaries as UTF-16 offsets of `text`.
std::vector<int32_t> boundaries(const icu::UnicodeString& text)
{
    // The leading 0 is always there, so n characters give n + 1 offsets and an empty text gives
    // just {0}. Callers count on this when they subtract one or read the last entry.
    std::vector<int32_t> result{0};
    // Making an iterator loads its rules, which costs more than cutting a short text; each thread keeps one.
    thread_local const std::unique_ptr<icu::BreakIterator> it = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            made.reset();
        return made;
    }();
    if (!it) {
        // No break data: fall back to code points.
        for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
            if (i)
                result.push_back(i);
        if (text.length())
            result.push_back(text.length());
        return result;
    }
    // The kept iterator still stands in the text of the previous call, so it must be given the new
    // one before the first next().
    it->setText(text);
    for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next())
        result.push_back(b);
    return result;
}

// The sets are parsed from their patterns once, on the first call, and only read afterwards.
// Symbols such as "$" and "+" are not in [:P:] and so do not count as punctuation.
const icu::UnicodeSet& setFor(CharacterSet set)
{
    UErrorCode status = U_ZERO_ERROR;
    static const icu::UnicodeSet punctuation(icu::UnicodeString(u"[:P:]"), status);
    // [:Z:] covers spaces and the line and paragraph separators, but tab, line feed and carriage
    // return are control characters in Unicode, so they are added by number.
    static const icu::UnicodeSet whitespace(icu::UnicodeString(u"[[:Z:][\\u0009-\\u000D\\u0085]]"), status);
    return set == CharacterSet::punctuation ? punctuation : whitespace;
}

} // namespace

bool hasContents(std::string_view text)
{
    return !text.empty();
}

namespace {

// The length of the text's leading run of ASCII: every text a content search reads is tested so.
std::size_t asciiPrefixLength(std::string_view text)
{
    // Every stage leaves `at` at the start of the first block it could not accept, and the next
    // finer stage goes on from there. With 100 ASCII bytes before a final "é", the 64-byte step
    // reaches 64, the 8-byte step 96 and the last loop 100.
    std::size_t at = 0;
#if defined(__SSE2__)
    // 64 bytes a step while they are all ASCII (whole texts mostly are): the high bits of four blocks
    // taken together.
    for (; at + 64 <= text.size(); at += 64) {
        const auto* block = reinterpret_cast<const __m128i*>(text.data() + at);
        const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(block), _mm_loadu_si128(block + 1)),
                                         _mm_or_si128(_mm_loadu_si128(block + 2), _mm_loadu_si128(block + 3)));
        if (_mm_movemask_epi8(any) != 0)
            break;
    }
#endif
    constexpr std::uint64_t highBits = 0x8080808080808080u;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        // Copying the bytes allows a read at any alignment, which a cast pointer would not.
        std::memcpy(&word, text.data() + at, 8);
        if (word & highBits)
            break;
    }
    while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80)
        ++at;
    return at;
}

} // namespace

std::size_t byteCount(std::string_view text, char byte)
{
    std::size_t count = 0, at = 0;
#if defined(__SSE2__)
    // Each block's matches (-1 a byte) are taken off a running count per lane, summed every 255 blocks
    // before a lane can wrap.
    const __m128i wanted = _mm_set1_epi8(byte);
    while (at + 16 <= text.size()) {
        __m128i lanes = _mm_setzero_si128();
        for (int blocks = 0; blocks < 255 && at + 16 <= text.size(); ++blocks, at += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(block, wanted));
        }
        // Adds the 16 lanes into two totals, one in each 64-bit half. Each is at most 8 * 255 =
        // 2040, so reading the low 32 bits of a half loses nothing.
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    // Takes the last bytes that fill no block, or the whole text where SSE2 is not there.
    for (; at < text.size(); ++at)
        count += text[at] == byte;
    return count;
}

bool isASCII(std::string_view text)
{
    return asciiPrefixLength(text) == text.size();
}

// `out` needs room for text.size() bytes and gets no terminating zero. On false the part before
// the offending word or byte may already be written, so the caller must not use it.
bool asciiLoweredInto(std::string_view text, char* out)
{
    constexpr std::uint64_t highBits = 0x8080808080808080u;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        if (word & highBits)
            return false;
        // With every byte below 0x80 no sum carries into the next byte: the high bit tells "at least
        // 'A'" and "beyond 'Z'".
        const std::uint64_t upper = (word + 0x3F3F3F3F3F3F3F3Fu) & ~(word + 0x2525252525252525u) & highBits;
        // The mark 0x80 moved down two places is 0x20, the bit that separates 'A' (0x41) from 'a'
        // (0x61).
        word |= upper >> 2;
        std::memcpy(out + at, &word, 8);
    }
    for (; at < text.size(); ++at) {
        if (static_cast<unsigned char>(text[at]) >= 0x80)
            return false;
        out[at] = asciiLowered(text[at]);
    }
    return true;
}

// Compares whole user-visible characters, not bytes: the text is cut after as many characters as
// the prefix has, and the two pieces need only be canonically equal. The prefix "e" + U+0301 is
// thus dropped from "école" written with the single U+00E9, though the byte lengths differ, while
// a plain "e" is not.
std::string dropPrefix(std::string_view text, std::string_view prefix)
{
    if (prefix.empty())
        return std::string(text);
    const auto count = graphemeCount(prefix);
    const auto bounds = graphemeBoundaries(text);
    if (count >= bounds.size()) // the text has fewer characters than the prefix
        return std::string(text);
    if (!canonicallyEqual(text.substr(0, bounds[count]), prefix))
        return std::string(text);
    return std::string(text.substr(bounds[count]));
}

// The mirror of dropPrefix, counting characters back from the end. For "a.txt" and ".txt" the
// bounds are 0 to 5 and the count is 4, so the cut is at bounds[6 - 1 - 4] = 1 and "a" remains.
std::string dropSuffix(std::string_view text, std::string_view suffix)
{
    if (suffix.empty())
        return std::string(text);
    const auto count = graphemeCount(suffix);
    const auto bounds = graphemeBoundaries(text);
    if (count >= bounds.size())
        return std::string(text);
    const auto start = bounds[bounds.size() - 1 - count];
    if (!canonicallyEqual(text.substr(start), suffix))
        return std::string(text);
    return std::string(text.substr(0, start));
}

// Answers the code point at `offset` and the offset after it; the code point is negative for an
// ill-formed sequence. The next offset is always past the given one, which is what ends the loops
// built on this. `offset` must be below text.size(), since the macro reads a byte before it tests
// anything.
std::pair<std::int32_t, std::size_t> scalarAt(std::string_view text, std::size_t offset)
{
    auto i = static_cast<int32_t>(offset);
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
    return {c, static_cast<std::size_t>(i)};
}

bool isUTF8(std::string_view text)
{
    // The ASCII run is valid as it stands, so decoding starts at the first byte beyond it.
    for (std::size_t i = asciiPrefixLength(text); i < text.size();) {
        const auto [c, next] = scalarAt(text, i);
        if (c < 0)
            return false;
        i = next;
    }
    return true;
}

std::optional<std::string> utf8Data(std::string_view text)
{
    if (!isUTF8(text))
        return std::nullopt;
    return std::string(text);
}

std::string validUTF8(std::string_view text)
{
    if (isUTF8(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t at = 0; at < text.size();) {
        const auto [scalar, next] = scalarAt(text, at);
        // Well-formed sequences are copied byte for byte; only an ill-formed one becomes the three
        // bytes of U+FFFD.
        out += scalar < 0 ? std::string_view("\xEF\xBF\xBD") : text.substr(at, next - at);
        at = next;
    }
    return out;
}

std::string strippingCharactersIn(std::string_view text, const std::vector<CharacterSet>& sets)
{
    if (sets.empty())
        return std::string(text);
    const auto u = unicode(text);
    const auto bounds = boundaries(u);
    icu::UnicodeString kept;
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        const auto character = u.tempSubStringBetween(bounds[i], bounds[i + 1]);
        bool drop = false;
        // A character goes only when a single set holds all its code points. A "\r\n" pair counts
        // as one character and is dropped as whitespace, but "!" with a combining accent stays,
        // because the accent is not punctuation.
        for (auto set : sets)
            drop = drop || setFor(set).containsAll(character);
        if (!drop)
            kept += character;
    }
    return utf8(kept);
}

// Works on code points, unlike strippingCharactersIn, and stops at an ill-formed sequence, which
// is kept. A text wholly in the set gives the empty string.
std::string trimmingCharactersIn(std::string_view text, CharacterSet set)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end) {
        const auto [c, next] = scalarAt(text, begin);
        if (c < 0 || !setFor(set).contains(c))
            break;
        begin = next;
    }
    while (end > begin) {
        std::size_t start = end - 1;
        // Steps back over continuation bytes (10xxxxxx) to the byte that should begin the last
        // code point.
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        const auto [c, next] = scalarAt(text, start);
        // The decoded sequence must end exactly at `end`; otherwise stray continuation bytes
        // follow it and the tail is not one code point.
        if (c < 0 || next != end || !setFor(set).contains(c))
            break;
        end = start;
    }
    return std::string(text.substr(begin, end - begin));
}

std::string simpleReplace(std::string_view text,
                          const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string current(text);
    // The pairs are applied one after the other, each to the result of the one before: a to b,
    // then b to c, turns "ab" into "bb" and then "cc". Within one pair the inserted text is not
    // searched again.
    for (const auto& [from, to] : pairs) {
        // An empty `from` would be found at every position without moving `start`, and the search
        // would never end.
        if (from.empty())
            continue;
        std::string next;
        std::size_t start = 0;
        for (auto hit = current.find(from); hit != std::string::npos; hit = current.find(from, start)) {
            next.append(current, start, hit - start);
            next += to;
            start = hit + from.size();
        }
        // Any hit leaves `start` at 1 or more, so 0 means nothing was found and `current` stands.
        if (start == 0)
            continue;
        next.append(current, start);
        current = std::move(next);
    }
    return current;
}

std::size_t graphemeCount(std::string_view text)
{
    // In ASCII the only character of more than one byte is "\r\n", so no iterator is needed:
    // "a\r\nb" has 4 bytes and 3 characters.
    if (isASCII(text)) {
        std::size_t pairs = 0;
        for (std::size_t at = text.find("\r\n"); at != std::string_view::npos; at = text.find("\r\n", at + 2))
            ++pairs;
        return text.size() - pairs;
    }
    return boundaries(unicode(text)).size() - 1;
}

// Byte offsets of the character boundaries, from 0 to text.size(), in rising order. For "éa" with
// U+00E9 the UTF-16 boundaries 0, 1, 2 become the bytes 0, 2, 3.
std::vector<std::size_t> graphemeBoundaries(std::string_view text)
{
    if (text.empty())
        return {0};
    // Walk the UTF-8 bytes alongside the UTF-16 boundaries; a bad sequence is one U+FFFD in both.
    std::vector<std::size_t> result;
    std::size_t byte = 0;
    std::size_t unit = 0;
    for (auto boundary : boundaries(unicode(text))) {
        while (unit < static_cast<std::size_t>(boundary) && byte < text.size()) {
            const auto [c, next] = scalarAt(text, byte);
            unit += utf16Units(c);
            byte = next;
        }
        result.push_back(byte);
    }
    // Pins the last boundary to the end of the text, so callers can cut up to it without losing
    // bytes.
    result.back() = text.size();
    return result;
}

std::u16string toUtf16(std::string_view text)
{
    const auto u = unicode(text);
    // The length is passed along because ICU's buffer need not end in a zero.
    return std::u16string(u.getBuffer(), static_cast<std::size_t>(u.length()));
}

std::string fromUtf16(std::u16string_view text)
{
    return utf8(icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())));
}

std::size_t utf16OffsetFromUtf8(std::string_view text, std::size_t utf8Offset)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto [c, next] = scalarAt(text, i);
        // An offset inside a code point counts only what ends before it: offset 1 in "é" gives 0.
        // An offset past the end gives the length of the whole text.
        if (next > utf8Offset)
            break;
        units += utf16Units(c);
        i = next;
    }
    return units;
}

std::size_t utf8OffsetFromUtf16(std::string_view text, std::size_t utf16Offset)
{
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < text.size() && units < utf16Offset) {
        const auto [c, next] = scalarAt(text, i);
        // An offset between the two halves of a surrogate pair goes back to the start of the code
        // point, so the result never splits a UTF-8 sequence: unit 1 of a lone emoji outside the
        // BMP gives byte 0.
        if (units + utf16Units(c) > utf16Offset)
            break;
        units += utf16Units(c);
        i = next;
    }
    return i;
}

// Full case folding can change the length, as "Straße" becomes "strasse", so offsets in the result
// do not fit the source text.
std::string foldCase(std::string_view text)
{
    return utf8(unicode(text).foldCase(U_FOLD_CASE_DEFAULT));
}

// Case is kept, and so are letters without a decomposition, such as "ø". Width comes before the
// marks because a half-width voiced sound mark only becomes a combining mark in its compatibility
// form; then the second loop removes it, just as it does the one decomposed from a full-size kana.
std::string foldDiacriticsAndWidth(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    const auto u = unicode(text);
    // Width first: the half-width and full-width forms and the ideographic space take their
    // compatibility forms; nothing else does (ligatures, superscripts stay as they are).
    static const icu::UnicodeSet widthForms(icu::UnicodeString(u"[\\u3000\\uFF01-\\uFFEE]"), status);
    icu::UnicodeString narrow;
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
        const UChar32 c = u.char32At(i);
        if (nfkc && widthForms.contains(c)) {
            UErrorCode s = U_ZERO_ERROR;
            narrow += nfkc->normalize(icu::UnicodeString(c), s);
        } else {
            narrow.append(c);
        }
    }
    UErrorCode s = U_ZERO_ERROR;
    // Decomposing parts a letter from its accents: "É" becomes "E" and U+0301, and the loop below
    // leaves out the second.
    const auto decomposed = nfdNormalizer().normalize(narrow, s);
    icu::UnicodeString result;
    for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK)
            result.append(c);
    }
    return utf8(result);
}

std::string nfc(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    return utf8(nfcNormalizer().normalize(unicode(text), status));
}

std::string nfd(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    return utf8(nfdNormalizer().normalize(unicode(text), status));
}

bool canonicallyEqual(std::string_view a, std::string_view b)
{
    // Equal bytes settle the common case without normalizing either text.
    return a == b || nfc(a) == nfc(b);
}

namespace {

// One collator per thread and order: a collator is not safe to share while it compares.
icu::Collator* collator(CollationOrder order)
{
    auto make = [](bool numeric) {
        UErrorCode status = U_ZERO_ERROR;
        // The C and POSIX locales collate every capital before every small letter, which no
        // case-insensitive order allows: they take the root order instead.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getVariant()) == "POSIX")
            locale = icu::Locale::getRoot();
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(locale, status));
        if (c) {
            if (numeric)
                c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
            // Secondary strength ignores case but still tells accents apart. The numeric
            // attribute, set for the standard order alone, puts "file2" before "file10".
            c->setStrength(icu::Collator::SECONDARY);
        }
        return c;
    };
    // Both are made on a thread's first call and then kept, so a later change of the default
    // locale does not reach that thread. The pointer handed out stays owned here, and is null if
    // ICU could make no collator.
    thread_local std::unique_ptr<icu::Collator> standard = make(true);
    thread_local std::unique_ptr<icu::Collator> caseInsensitive = make(false);
    return order == CollationOrder::standard ? standard.get() : caseInsensitive.get();
}

} // namespace

// Answers -1, 0 or 1, where 0 does not mean equal bytes: "Report" and "report" compare equal.
// Without a collator the order is that of the bytes.
int localizedCompare(std::string_view a, std::string_view b)
{
    icu::Collator* c = collator(CollationOrder::standard);
    if (!c)
        return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    const auto order = c->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                      icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    return order == UCOL_LESS ? -1 : order == UCOL_GREATER ? 1 : 0;
}

// Comparing two keys byte by byte orders them as the collator would order their texts, which saves
// collating again at each comparison. Only keys made with the same order and locale can be
// compared.
std::string collationKey(std::string_view text, CollationOrder order)
{
    icu::Collator* c = collator(order);
    if (!c)
        return std::string(text);
    const icu::UnicodeString u = unicode(text);
    std::string key(u.length() * 4 + 16, '\0');
    auto fill = [&] {
        return c->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    };
    int32_t needed = fill();
    // getSortKey answers the full length needed even when the buffer is too short, so one resize
    // and a second call are enough.
    if (needed > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(needed));
        needed = fill();
    }
    // The key ends in a zero byte, which would only lengthen every comparison. The buffer was sized for
    // the longest key the text could have: a list keeps a key per row.
    key.resize(needed > 0 ? static_cast<std::size_t>(needed - 1) : 0);
    key.shrink_to_fit();
    return key;
}

std::vector<std::string> localizedSort(std::vector<std::string> texts)
{
    // Texts that compare equal, such as those differing in case alone, keep the order they came
    // in.
    std::stable_sort(texts.begin(), texts.end(),
                     [](const std::string& a, const std::string& b) { return localizedCompare(a, b) < 0; });
    return texts;
}

std::string decimal(std::int64_t value)
{
    UErrorCode status = U_ZERO_ERROR;
    // A session without a locale (C, POSIX) gets ICU's POSIX locale, which never groups digits: its
    // numbers are English, so they are grouped as English ones.
    const icu::Locale& current = icu::Locale::getDefault();
    const icu::Locale locale = std::string_view(current.getVariant()) == "POSIX" ? icu::Locale(current.getLanguage())
                                                                                 : current;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(locale, status));
    if (U_FAILURE(status) || !format)
        return std::to_string(value);
    format->setGroupingUsed(true);
    icu::UnicodeString text;
    format->format(static_cast<int64_t>(value), text);
    return utf8(text);
}

std::optional<std::int64_t> decimalInteger(std::string_view text)
{
    // from_chars takes a "-" but no "+", so a plus is removed first; the check after it keeps
    // "+-5" from passing as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The digits must reach the end of the text: "12a" and " 12" give none, as do a lone "+" and a
    // number beyond 64 bits.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string withoutBackslashEscapes(std::string_view text)
{
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Skips the backslash and copies the next byte as it is, so a backslash and "n" give "n",
        // and two backslashes give one. A backslash at the very end has nothing to escape and is
        // kept.
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

} // namespace tarnivo
