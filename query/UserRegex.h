#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/regex.h>

namespace tarnivo {

// A regular expression typed by a user or sent by a peer. Matching runs under a time limit so that a
// pathological pattern cannot stall a search; running out of time counts as no match.
class UserRegex {
  public:
    // Match-engine steps ICU may spend on one match (a step is in the order of a millisecond).
    static constexpr int timeLimitSteps = 200;

    // Absent when the pattern does not compile; then `error`, when given, receives the reason.
    // unicodeWordBoundaries: \b follows Unicode word boundaries instead of the simple \w/\W change.
    static std::optional<UserRegex> compile(std::string_view pattern, bool caseInsensitive,
                                            bool unicodeWordBoundaries = false, std::string* error = nullptr);

    enum class Outcome { match, noMatch, timedOut };
    // Searches the text for the pattern anywhere.
    Outcome find(std::string_view text) const;
    bool matches(std::string_view text) const { return find(text) == Outcome::match; }

    const std::string& pattern() const { return pattern_; }

  private:
    UserRegex(std::string pattern, std::shared_ptr<const icu::RegexPattern> compiled);

    std::string pattern_;
    std::shared_ptr<const icu::RegexPattern> compiled_;
};

} // namespace tarnivo
