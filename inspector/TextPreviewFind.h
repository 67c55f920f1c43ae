#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// The text preview's finding, without its window: the text cleaned for showing, the places of the
// search words in it and the step from match to match with its counter. Ranges count UTF-16 units of
// the cleaned text, as the text view does.
class TextPreviewFind {
  public:
    struct Range {
        std::int64_t location = 0, length = 0;
        bool operator==(const Range&) const = default;
    };
    enum class Direction { backward = 0, forward = 1 };

    // Drops characters made only of unassigned code points and every line feed past the second in a row.
    static std::string cleanupText(std::string_view input);
    // Whether the text holds a run of more than `unbrokenRunBytes` bytes without white space. Wrapped at
    // word boundaries, such a line takes time that grows with the square of its length to lay out (a
    // megabyte of it, minutes), so it is wrapped anywhere instead.
    static bool hasLongUnbrokenRun(std::string_view text);
    static constexpr std::size_t unbrokenRunBytes = 4096;
    // Every match of each word in turn, case folded, in text order per word: the first word's matches,
    // then the second's. A match starts and ends between characters, never inside an emoji or before a
    // combining mark.
    static std::vector<Range> search(std::string_view text, const std::vector<std::string>& words);
    // The search field's words: its text split at spaces, no empty ones.
    static std::vector<std::string> fieldWords(std::string_view fieldText);

    // A new search of the text, `loadedLength` UTF-16 units long as it was loaded: the first match
    // becomes the current one.
    void searched(std::vector<Range> matches, std::int64_t loadedLength);
    // More of the text was loaded: the matches of the longer text, the current match staying current.
    void extended(std::vector<Range> matches, std::int64_t loadedLength);
    // To the next or previous match, round at either end.
    void move(Direction direction);

    const std::vector<Range>& foundRanges() const { return found; }
    std::int64_t currentRangeIndex() const { return index; }
    std::optional<Range> current() const;
    // "3/12 40%": the current match, the count and how far into the text it lies; empty without one.
    std::string statusText() const;

  private:
    std::vector<Range> found;
    std::int64_t index = 0;
    std::int64_t textLength = 0;
};

} // namespace tarnivo
