/*
 * Splits text into lower-case words and counts them per file. ASCII text takes a byte-by-byte
 * path, other text goes through ICU's character breaks; both take their rules from the same two
 * character sets, so they have to be changed together. Separators end a word, while punctuation
 * and symbols are removed only from its ends. File counting receives the imported text piece by
 * piece and adds each piece to one table, reconciling a page's own text with its recognised text
 * on the way.
 */
#include "content/Scrivlet.h"

#include "core/StringUtils.h"

#include <array>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

namespace tarnivo {

namespace {

// Applies after trimming and counts characters: a word of 32 is kept, one of 33 is dropped.
constexpr int32_t maxWordLength = 32;

// A character in `split` ends a word wherever it stands; one in `trim` is dropped only at a word's
// edge. So "(don't)" becomes "don't", with its apostrophe kept.
struct WordCharsets {
    icu::UnicodeSet split;
    icu::UnicodeSet trim;
    // The two sets' answers for the ASCII characters.
    std::array<bool, 128> asciiSplit{};
    std::array<bool, 128> asciiTrim{};
    WordCharsets()
    {
        UErrorCode status = U_ZERO_ERROR;
        // Whitespace and newlines, unassigned, control and format characters, the private-use area.
        split.applyPattern(icu::UnicodeString(u"[[:Z:][\\u0009-\\u000D\\u0085][:Cn:][:Cc:][:Cf:][\\uE000-\\uF8FF]]"),
                           status);
        split.freeze();
        trim.applyPattern(icu::UnicodeString(u"[[:P:][:S:]]"), status);
        trim.freeze();
        // Filled from the sets themselves, so the ASCII path can't drift from the ICU path when a
        // pattern changes.
        for (UChar32 c = 0; c < 128; ++c) {
            asciiSplit[static_cast<std::size_t>(c)] = split.contains(c);
            asciiTrim[static_cast<std::size_t>(c)] = trim.contains(c);
        }
    }
};

const WordCharsets& charsets()
{
    static const WordCharsets sets;
    return sets;
}

// Lower-cases, trims and measures one piece, then appends it. The root locale keeps the result
// independent of the user's language: "I" becomes "i" under a Turkish setting too.
void addWord(const icu::UnicodeString& piece, icu::BreakIterator& characterBreaks, std::vector<std::string>& words)
{
    const auto& sets = charsets();
    icu::UnicodeString word(piece);
    word.toLower(icu::Locale::getRoot());
    int32_t start = 0;
    int32_t end = word.length();
    // moveIndex32 steps by code points, so a symbol stored as a surrogate pair is tested and
    // removed whole. A piece made only of such characters ends with start == end and adds no word.
    while (start < end && sets.trim.contains(word.char32At(start)))
        start = word.moveIndex32(start, 1);
    while (end > start && sets.trim.contains(word.char32At(word.moveIndex32(end, -1))))
        end = word.moveIndex32(end, -1);
    if (start == end)
        return;
    icu::UnicodeString trimmed = word.tempSubStringBetween(start, end);
    // Long pieces are dropped, not cut: count characters, not code units.
    int32_t characters = 0;
    // The shared iterator refers to this local string, so each call has to set its own text before
    // counting. The loop stops at the 33rd character, however long the piece is.
    characterBreaks.setText(trimmed);
    for (int32_t b = characterBreaks.next(); b != icu::BreakIterator::DONE && characters <= maxWordLength;
         b = characterBreaks.next())
        ++characters;
    if (characters > maxWordLength)
        return;
    std::string utf8;
    trimmed.toUTF8String(utf8);
    words.push_back(std::move(utf8));
}

void count(std::string_view text, Scrivlet::WordCounts& table)
{
    for (auto& word : Scrivlet::wordsFromText(text))
        ++table[std::move(word)];
}

// In ASCII text every character is one byte, CR LF (the one two-byte character) is made of
// separators, and lower-casing is ASCII's: the same rule without ICU.
void addASCIIWords(std::string_view text, std::vector<std::string>& words)
{
    const auto& sets = charsets();
    // The tables have 128 places, so these lookups hold only for text already found to be ASCII.
    auto splits = [&](char c) { return sets.asciiSplit[static_cast<unsigned char>(c)]; };
    auto trims = [&](char c) { return sets.asciiTrim[static_cast<unsigned char>(c)]; };
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && splits(text[at]))
            ++at;
        std::size_t start = at;
        while (at < text.size() && !splits(text[at]))
            ++at;
        std::size_t end = at;
        while (start < end && trims(text[start]))
            ++start;
        while (end > start && trims(text[end - 1]))
            --end;
        // `at` already stands behind the piece, so skipping it still moves the loop forward.
        // Separators at the end of the text also land here, with start == end.
        if (start == end || end - start > static_cast<std::size_t>(maxWordLength))
            continue;
        std::string word(text.substr(start, end - start));
        for (char& c : word)
            c = asciiLowered(c);
        words.push_back(std::move(word));
    }
}

std::string joined(const std::vector<ScrivletResult::Page>& pages)
{
    std::string all;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Without the space, a page ending in "end" and a next page starting with "less" would
        // count as the single word "endless".
        if (i)
            all += ' ';
        all += pages[i].text;
    }
    return all;
}

} // namespace

std::vector<std::string> Scrivlet::wordsFromText(std::string_view text)
{
    std::vector<std::string> words;
    if (isASCII(text)) {
        addASCIIWords(text, words);
        return words;
    }
    const auto& sets = charsets();
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // The pieces' own character count, made once per text rather than once per piece.
    std::unique_ptr<icu::BreakIterator> characterBreaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status))
        return words;
    it->setText(unicode);
    int32_t pieceStart = 0;
    for (int32_t start = 0, end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        // Only the first code point of a character is asked. A joiner inside a combined emoji is a
        // format character, yet it does not split the emoji.
        if (!sets.split.contains(unicode.char32At(start)))
            continue;
        if (start > pieceStart)
            addWord(unicode.tempSubStringBetween(pieceStart, start), *characterBreaks, words);
        pieceStart = end;
    }
    // Text that does not end in a separator leaves its last word to be added here.
    if (unicode.length() > pieceStart)
        addWord(unicode.tempSubStringBetween(pieceStart, unicode.length()), *characterBreaks, words);
    return words;
}

Scrivlet::WordCounts Scrivlet::wordsInFile(const std::filesystem::path& file, bool useOCR,
                                           const ProgressHandler& progressHandler,
                                           const ShouldCancel& shouldCancel) const
{
    WordCounts table;
    // Stays set once a piece with paired pages has come; later pieces without pairs are then
    // skipped.
    bool pairedPagesSeen = false;
    importFileText(file, false, noLimit, useOCR, progressHandler, shouldCancel, [&](const ScrivletResult& piece) {
        // After a cancel the remaining pieces are ignored, and the caller gets the counts gathered
        // so far.
        if (shouldCancel && shouldCancel())
            return true;
        if (useOCR && piece.text && piece.ocrText && piece.text->size() == piece.ocrText->size()) {
            // The better of the two readings of each page, never their sum.
            pairedPagesSeen = true;
            for (std::size_t i = 0; i < piece.text->size(); ++i) {
                WordCounts page;
                count((*piece.text)[i].text, page);
                WordCounts recognised;
                count((*piece.ocrText)[i].text, recognised);
                // With "a a b" in the page's text and "a b b" recognised, the page counts a twice
                // and b twice, not three times each. page[word] starts at 0 for a word that only
                // recognition found.
                for (const auto& [word, n] : recognised)
                    page[word] = std::max(page[word], n);
                for (const auto& [word, n] : page)
                    table[word] += n;
            }
        } else if (!pairedPagesSeen) {
            // Unpaired lists are not merged: the document's own text is used, and recognised text
            // only when there is none.
            if (piece.text)
                count(joined(*piece.text), table);
            else if (piece.ocrText)
                count(joined(*piece.ocrText), table);
        }
        return true;
    });
    return table;
}

} // namespace tarnivo
