#include "query/UserRegex.h"

namespace tarnivo {

UserRegex::UserRegex(std::string pattern, std::shared_ptr<const icu::RegexPattern> compiled)
    : pattern_(std::move(pattern)), compiled_(std::move(compiled))
{
}

std::optional<UserRegex> UserRegex::compile(std::string_view pattern, bool caseInsensitive,
                                            bool unicodeWordBoundaries, std::string* error)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    const icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    std::shared_ptr<const icu::RegexPattern> compiled(
        icu::RegexPattern::compile(u, (caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0) |
                                          (unicodeWordBoundaries ? UREGEX_UWORD : 0),
                                   parseError, status));
    if (U_FAILURE(status) || !compiled) {
        if (error)
            *error = std::string(u_errorName(status)) + " in the pattern \"" + std::string(pattern) +
                     "\" at offset " + std::to_string(parseError.offset);
        return std::nullopt;
    }
    return UserRegex(std::string(pattern), std::move(compiled));
}

UserRegex::Outcome UserRegex::find(std::string_view text) const
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // A matcher per call: the compiled pattern is shared between threads, matchers are not.
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->matcher(u, status));
    if (U_FAILURE(status) || !matcher)
        return Outcome::noMatch;
    matcher->setTimeLimit(timeLimitSteps, status);
    const bool found = matcher->find(status);
    if (status == U_REGEX_TIME_OUT)
        return Outcome::timedOut;
    if (U_FAILURE(status))
        return Outcome::noMatch;
    return found ? Outcome::match : Outcome::noMatch;
}

} // namespace tarnivo
