#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnivo {

// A half-open byte range of a UTF-8 text.
struct TextByteRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const TextByteRange&) const = default;
};

// Word matching in extracted text: diacritics always ignored, case unless asked, no locale.
namespace ContentTextMatch {

struct Options {
    std::vector<std::string> wordsOfInterest;
    std::vector<std::string> wordsToExclude;
    bool wholeWords = false;
    bool allWords = false;
    bool caseSensitive = false;
    bool stopAtFirstMatch = false; // one match per word at most
};

using WordRanges = std::map<std::string, std::vector<TextByteRange>>;

// The ranges of every search word (an empty list for a word without matches), or none when the text
// does not match: no match at all, a word missing under all words, an exclusion word present, or
// `skipRequested` answering true (polled before each word and each occurrence search). An empty
// word never matches.
std::optional<WordRanges> match(std::string_view text, const Options& options,
                                const std::function<bool()>& skipRequested = {});

// Whether the range starts and ends at the text's ends or beside characters that are white space or
// punctuation (symbols such as "+" or "$" are not separators).
bool isWholeWord(TextByteRange range, std::string_view text);

// One snippet per range, in order, at most 1001: up to 75 characters before the end of the match to
// 100 after it, blanks collapsed, the word cut by the window's start dropped, between ellipses.
std::vector<std::pair<TextByteRange, std::string>> summary(std::string_view text,
                                                           const std::vector<TextByteRange>& ranges);
inline constexpr std::size_t maxSnippets = 1001;
// The bytes a snippet of ASCII text takes at most: the window and two ellipses.
inline constexpr std::size_t snippetCapacity = 175 + 6;
// The snippet of one range of a non-empty text, appended to `to`; `textIsASCII` says whether
// characters may be counted as bytes.
void appendSnippet(std::string& to, std::string_view text, TextByteRange range, bool textIsASCII);

// The ranges as (location, length) in characters; the ranges must be in text order.
std::vector<std::pair<std::int64_t, std::int64_t>> characterRanges(std::string_view text,
                                                                    const std::vector<TextByteRange>& ranges);

} // namespace ContentTextMatch

} // namespace tarnivo
