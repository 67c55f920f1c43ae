/*
 * Renders script steps as the text of their log entries and works out where a scroll lands. The
 * step is a variant, and name() supplies the word that logText() and noWindowText() put after the
 * common "TARNIVO_SCRIPT: " prefix; rebuildCacheText() is static, has no step to ask and so spells
 * its word out. Seconds go through scriptDecimal() on their way into an entry. Nothing here runs a
 * step or keeps state, so the functions may be called in any order.
 */
#include "core/TNScriptCommand.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace tarnivo {

namespace {

// Joins lambdas into one visitor by inheriting each call operator, so std::visit picks by the
// alternative's type. As the visitors below have no catch-all lambda, an alternative added to Step
// won't compile until each of them handles it.
template <class... F> struct Overloaded : F... {
    using F::operator()...;
};
template <class... F> Overloaded(F...) -> Overloaded<F...>;

std::string viewStyleName(Preferences::ResultsViewStyle style)
{
    switch (style) {
    case Preferences::ResultsViewStyle::icons:
        return "icons";
    case Preferences::ResultsViewStyle::list:
        return "list";
    case Preferences::ResultsViewStyle::automatically:
        break;
    }
    // Reached for automatically and for a value outside the enumerators. The log says
    // "automatically" where the script's own word is "automatic".
    return "automatically";
}

} // namespace

std::string TNScriptCommand::name() const
{
    // std::visit needs one return type from all lambdas; here it is const char*, turned into
    // std::string on return.
    return std::visit(Overloaded{
                          [](const rebuildCache&) { return "rebuildCache"; },
                          [](const sleep&) { return "sleep"; },
                          [](const search&) { return "search"; },
                          [](const setLocation&) { return "setLocation"; },
                          [](const scrollResults&) { return "scrollResults"; },
                          [](const waitForSearchIdle&) { return "waitForSearchIdle"; },
                          [](const setSortColumn&) { return "setSortColumn"; },
                          [](const setViewStyle&) { return "setViewStyle"; },
                          [](const stopSearch&) { return "stopSearch"; },
                          [](const dumpVisibleRows&) { return "dumpVisibleRows"; },
                          [](const exportResults&) { return "exportResults"; },
                          [](const browseRow&) { return "browseRow"; },
                          [](const openRowInWindow&) { return "openRowInWindow"; },
                          [](const clickPathBar&) { return "clickPathBar"; },
                          [](const waitForRow&) { return "waitForRow"; },
                      },
                      step);
}

bool TNScriptCommand::needsWindow() const
{
    // Written as an exclusion, so an alternative added to Step counts as needing a window unless
    // it is named here.
    return !std::holds_alternative<rebuildCache>(step) && !std::holds_alternative<sleep>(step);
}

std::optional<std::string> TNScriptCommand::logText() const
{
    const std::string prefix = "TARNIVO_SCRIPT: " + name();
    // The return types are spelled out because std::nullopt and a string would otherwise deduce to
    // different types, which std::visit rejects.
    return std::visit(
        Overloaded{
            [](const rebuildCache&) -> std::optional<std::string> { return std::nullopt; },
            [](const dumpVisibleRows&) -> std::optional<std::string> { return std::nullopt; },
            [&](const sleep& s) -> std::optional<std::string> {
                return prefix + " " + scriptDecimal(s.seconds);
            },
            [&](const search& s) -> std::optional<std::string> { return prefix + " \"" + s.text + "\""; },
            [&](const setLocation& s) -> std::optional<std::string> {
                return prefix + " \"" + s.name + "\"";
            },
            [&](const scrollResults& s) -> std::optional<std::string> {
                return prefix + " " + std::to_string(s.rows);
            },
            [&](const waitForSearchIdle& s) -> std::optional<std::string> {
                // A timeout of 60 gives "TARNIVO_SCRIPT: waitForSearchIdle (timeout 60.0s)".
                return prefix + " (timeout " + scriptDecimal(s.timeout) + "s)";
            },
            [&](const setSortColumn& s) -> std::optional<std::string> { return prefix + " " + s.column; },
            [&](const setViewStyle& s) -> std::optional<std::string> {
                return prefix + " " + viewStyleName(s.style);
            },
            [&](const stopSearch&) -> std::optional<std::string> { return prefix; },
            [&](const exportResults& s) -> std::optional<std::string> {
                // An empty format adds nothing, not even the space before it.
                return prefix + " \"" + s.path + "\"" + (s.format.empty() ? "" : " " + s.format);
            },
            [&](const browseRow& s) -> std::optional<std::string> { return prefix + " \"" + s.name + "\""; },
            [&](const openRowInWindow& s) -> std::optional<std::string> { return prefix + " \"" + s.name + "\""; },
            [&](const clickPathBar& s) -> std::optional<std::string> { return prefix + " \"" + s.name + "\""; },
            [&](const waitForRow& s) -> std::optional<std::string> { return prefix + " \"" + s.name + "\""; },
        },
        step);
}

std::string TNScriptCommand::rebuildCacheText(const Uuid& id, const std::optional<std::string>& displayName)
{
    std::string text = "TARNIVO_SCRIPT: rebuildCache ";
    // The cast to unsigned char matters: std::toupper is undefined for negative values other than
    // EOF.
    for (char c : id.toString())
        text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text + (displayName ? " (" + *displayName + ")" : " — no cache with that id");
}

std::string TNScriptCommand::noWindowText() const
{
    return "TARNIVO_SCRIPT: " + name() + " — no query window available";
}

std::optional<std::int64_t> scrollTargetRow(std::int64_t firstVisibleRow, std::int64_t rows,
                                            std::int64_t rowCount)
{
    // Must come before the clamp, whose upper bound of rowCount - 1 would fall below 0, which
    // std::clamp doesn't allow.
    if (rowCount <= 0)
        return std::nullopt;
    std::int64_t sum;
    // A sum overflows only when both operands have the same sign, so the sign of rows alone tells
    // which limit to take.
    if (__builtin_add_overflow(firstVisibleRow, rows, &sum))
        sum = rows < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    // With 100 rows, 95 + 10 = 105 lands on row 99, and 3 - 10 = -7 lands on row 0.
    return std::clamp<std::int64_t>(sum, 0, rowCount - 1);
}

std::string scriptDecimal(double value)
{
    char buffer[64];
    const double magnitude = std::fabs(value);
    // Zero and magnitudes from 1e-4 up to, but not including, 1e16 print in plain digits. Beyond
    // that, std::to_chars picks the shorter of plain and exponent notation. Either way it writes
    // the fewest digits that read back as the same double, whatever the locale.
    const bool fixed = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
    auto [end, ec] = fixed ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                           : std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    // Whole numbers come out bare, so 60 becomes "60" and then "60.0". The letters in the search
    // leave "1e+20", "inf" and "nan" as they are.
    if (text.find_first_of(".einIN") == std::string::npos)
        text += ".0";
    return text;
}

} // namespace tarnivo
