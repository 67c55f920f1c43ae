#pragma once

#include "query/SentenceComponent.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// Text helpers of the query language on top of core/StringUtils.h.

// The text's user-perceived characters (grapheme clusters), each as UTF-8.
std::vector<std::string> graphemeClusters(std::string_view text);

// The number of user-perceived characters of the text (grapheme clusters).
int characterCount(std::string_view text);

// Locale-independent Unicode lower-casing (not case folding: "ß" stays "ß").
std::string lowercased(std::string_view text);
// The same into `out`, reusing its storage: ASCII text then needs no allocation.
void lowercased(std::string_view text, std::string& out);
// Locale-independent Unicode upper-casing ("ß" becomes "SS").
std::string uppercased(std::string_view text);

// The first Unicode scalar of the text; -1 when the text is empty or does not start with valid UTF-8.
int32_t firstCodePoint(std::string_view text);

// The text without the characters at its two ends that are punctuation (general category P).
std::string trimmingPunctuation(std::string_view text);

// Whether every Unicode scalar of the text passes the test; an invalid UTF-8 sequence never does.
bool everyScalar(std::string_view text, bool (*test)(int32_t scalar));

// Whether the character's first scalar is whitespace or a newline.
bool startsWithWhitespace(std::string_view character);

// Converts grapheme positions of one text into UTF-8 or UTF-16 offsets and back; positions past the end
// clamp to it. Built in one pass over the text.
class GraphemeOffsets {
  public:
    explicit GraphemeOffsets(std::string_view text);
    int offset(int graphemeIndex, TextUnit unit) const;
    // The length of the whole text in the unit.
    int length(TextUnit unit) const;
    // The grapheme index at which an offset in the unit lies: an offset inside a character counts as that
    // character's end, so a caret placed by a text field in the middle of a cluster stays after it.
    int graphemeIndex(int offset, TextUnit unit) const;

  private:
    std::vector<int> utf8_; // offset of every grapheme boundary, including the end
    std::vector<int> utf16_;
};

} // namespace tarnivo
