#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tarnivo {

// One marked stretch of a styled text; offsets count UTF-8 bytes of the text and always fall on
// character boundaries. Colours are roles the painter maps to its palette.
struct StyledTextRun {
    std::size_t location = 0;
    std::size_t length = 0;
    bool selectedTextBackground = false; // the selected-text background colour behind the letters
    bool underline = false;              // a single underline
    bool selectedTextForeground = false; // the letters in the selected-text colour
    bool strikeThrough = false;          // a single strike-through in the selected-text colour
    bool operator==(const StyledTextRun&) const = default;
};

// A text in the system font of one size, cut at its tail when it does not fit, with marked runs
// painted in order (a later run adds to an earlier one where they overlap).
struct StyledText {
    std::string text;
    double fontSize = 12;
    bool truncatesTail = true;
    std::vector<StyledTextRun> runs;
    bool operator==(const StyledText&) const = default;
};

} // namespace tarnivo
