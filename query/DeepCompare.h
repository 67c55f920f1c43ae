#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// How much a completion candidate resembles the typed text.
struct deepCompareResult {
    enum class Kind { partial, not_, exactIgnoring, exact, prefix, suffix, substring };

    Kind kind = Kind::not_;
    double score = 0;               // partial: the share of the candidate the typed words cover
    std::vector<std::string> words; // partial: the typed words found in the candidate, longest first

    // The rank completion gives the result: exact 50, exactIgnoring 40, prefix 30, suffix 20, substring 10,
    // partial 5, not 0.
    int value() const;
    // The typed text already is the candidate (exact or exactIgnoring).
    bool exact() const;
};

// The typed text prepared once for comparing it with many candidates.
struct DeepCompareInput {
    explicit DeepCompareInput(std::string_view typed);

    int length = 0;                 // characters of the typed text as it is
    std::string spaceless;          // lower-cased, without spaces
    std::vector<std::string> words; // lower-cased words, punctuation trimmed from their ends
};

// Compares the candidate with the typed text: equal once spaces and case are ignored, a prefix, suffix or
// substring of the candidate, or sharing some of its words.
deepCompareResult deepCompare(std::string_view candidate, std::string_view input);
deepCompareResult deepCompare(std::string_view candidate, const DeepCompareInput& input);

} // namespace tarnivo
