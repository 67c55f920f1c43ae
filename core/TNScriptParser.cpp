/*
 * Turns a debug script into a list of steps, or into the first error met. parse() cuts the text
 * into lines, drops the comment and outer spaces of each, and looks the first word up in the
 * commandWords table. The entry's function reads the rest of the line and gives a step, or nothing
 * when the argument doesn't fit, which parse() reports as a syntax error. Steps read before a bad
 * line are discarded with it. The helpers pass views into the script's text, so that text must
 * outlive the call.
 */
#include "core/TNScriptParser.h"
#include "core/StringUtils.h"

#include <array>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <optional>

#include <unicode/uchar.h>

namespace tarnivo {

std::string TNScriptParseError::description() const
{
    const std::string prefix = "line " + std::to_string(line);
    if (kind == Kind::syntax)
        return prefix + ": can't parse \"" + text + "\"";
    return prefix + ": unknown command \"" + text + "\"";
}

namespace TNScriptParser {

namespace {

bool isNewline(UChar32 c)
{
    // The range takes in vertical tab and form feed besides LF and CR. The negative value scalarAt
    // gives for a bad sequence matches nothing here.
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isSpace(UChar32 c)
{
    // The category covers the no-break space and other wide or narrow spaces, not line ends, which
    // splitLines has already removed.
    return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

// Gives at least one line, even for empty text, and a last empty one after a closing newline:
// "a\r\nb" gives "a", "" and "b". The views point into `text`.
std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        // Walks by scalar, not by byte, because some newline characters take two or three bytes in
        // UTF-8.
        auto [c, next] = scalarAt(text, i);
        if (isNewline(c)) {
            lines.push_back(text.substr(start, i - start));
            start = next;
        }
        i = next;
    }
    lines.push_back(text.substr(start));
    return lines;
}

std::string_view stripComment(std::string_view line)
{
    // Without "//", find gives npos and the whole line stays. The line Search "a//b" is cut to
    // Search "a, which then fails for want of its closing quote.
    return line.substr(0, line.find("//"));
}

std::string_view trimmed(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        auto [c, next] = scalarAt(text, begin);
        if (!isSpace(c))
            break;
        begin = next;
    }
    // Follows the last non-space scalar in a forward walk, since scalarAt reads only forwards. In
    // " a b " it stops at 2 after the a, stays there over the space, and ends at 4. Text of spaces
    // only gives an empty view.
    std::size_t end = begin;
    for (std::size_t i = begin; i < text.size();) {
        auto [c, next] = scalarAt(text, i);
        if (!isSpace(c))
            end = next;
        i = next;
    }
    return text.substr(begin, end - begin);
}

std::optional<std::string> dequoted(std::string_view argument)
{
    // The size test keeps a lone quote from serving as both the opening and the closing one.
    if (argument.size() < 2 || argument.front() != '"' || argument.back() != '"')
        return std::nullopt;
    const std::string_view inner = argument.substr(1, argument.size() - 2);
    std::string text;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        // Only a backslash before a quote is dropped; before any other character, or at the very
        // end, it is kept as text.
        if (inner[i] == '\\' && i + 1 < inner.size() && inner[i + 1] == '"')
            ++i;
        text += inner[i];
    }
    return text;
}

// A finite number in the C locale's notation: an infinite or not-a-number time could never be slept
// or waited for.
std::optional<double> requireFiniteDouble(std::string_view argument)
{
    // For empty text strtod_l stops where it began, which is also the end, so the check below
    // would accept it as 0.
    if (argument.empty())
        return std::nullopt;
    // Made once and kept for the life of the process. It makes the dot the decimal point whatever
    // the user's locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string text(argument);
    char* end = nullptr;
    const double value = strtod_l(text.c_str(), &end, cLocale);
    // The whole argument must be used up, so "5s" is refused, and so is "1e999", which overflows
    // to infinity. Negative numbers pass.
    if (end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

constexpr std::array sortColumns{"image", "name",   "size", "modDate", "created", "lastAccessDate",
                                 "kind",  "inside", "tags", "path",    "rank"};

using C = TNScriptCommand;
using Parsed = std::optional<C::Step>;

// Hands an absent value on as an absent step, so the table's entries need no checks of their own
// for a bad argument.
template <class V, class Make> Parsed wrap(std::optional<V> value, Make make)
{
    if (!value)
        return std::nullopt;
    return C::Step(make(std::move(*value)));
}

// `parse` is a plain function pointer, so the lambdas in the table can't capture anything. An
// absent result means a syntax error.
struct CommandWord {
    std::string_view word;
    Parsed (*parse)(std::string_view argument);
};

const CommandWord commandWords[] = {
    {"rebuildCache",
     [](std::string_view a) {
         return wrap(Uuid::fromString(a), [](Uuid id) { return C::rebuildCache{id}; });
     }},
    {"Sleep",
     [](std::string_view a) { return wrap(requireFiniteDouble(a), [](double s) { return C::sleep{s}; }); }},
    {"Search",
     [](std::string_view a) {
         return wrap(dequoted(a), [](std::string t) { return C::search{std::move(t)}; });
     }},
    {"SetLocation",
     [](std::string_view a) {
         return wrap(dequoted(a), [](std::string t) { return C::setLocation{std::move(t)}; });
     }},
    {"ScrollResults",
     [](std::string_view a) {
         return wrap(decimalInteger(a), [](std::int64_t n) { return C::scrollResults{n}; });
     }},
    {"StopSearch", [](std::string_view) { return Parsed(C::stopSearch{}); }},
    {"WaitForSearchIdle",
     [](std::string_view a) {
         // A bare WaitForSearchIdle waits up to 60 seconds; an argument that is there must be a
         // valid number.
         if (a.empty())
             return Parsed(C::waitForSearchIdle{60});
         return wrap(requireFiniteDouble(a), [](double s) { return C::waitForSearchIdle{s}; });
     }},
    {"SetSortColumn",
     [](std::string_view a) {
         for (const char* column : sortColumns)
             if (a == column)
                 return Parsed(C::setSortColumn{column});
         return Parsed();
     }},
    {"DumpVisibleRows", [](std::string_view) { return Parsed(C::dumpVisibleRows{}); }},
    {"ExportResults",
     [](std::string_view a) {
         // A quoted path, then optionally the format's word.
         std::string_view format;
         // An argument that ends in a quote has no format word, so the space in "/a b" isn't taken
         // for a separator. For "/a b" csv the last space splits off csv, and trimming leaves the
         // closing quote at the end for dequoted.
         if (const auto space = a.find_last_of(" \t"); !a.ends_with('"') && space != std::string_view::npos) {
             format = a.substr(space + 1);
             a = trimmed(a.substr(0, space));
         }
         if (!format.empty() && format != "text" && format != "csv")
             return Parsed();
         return wrap(dequoted(a), [format](std::string path) {
             return C::exportResults{std::move(path), std::string(format)};
         });
     }},
    {"BrowseRow",
     [](std::string_view a) { return wrap(dequoted(a), [](std::string t) { return C::browseRow{std::move(t)}; }); }},
    {"OpenRowInWindow",
     [](std::string_view a) {
         return wrap(dequoted(a), [](std::string t) { return C::openRowInWindow{std::move(t)}; });
     }},
    {"ClickPathBar",
     [](std::string_view a) {
         return wrap(dequoted(a), [](std::string t) { return C::clickPathBar{std::move(t)}; });
     }},
    {"WaitForRow",
     [](std::string_view a) { return wrap(dequoted(a), [](std::string t) { return C::waitForRow{std::move(t)}; }); }},
    {"SetViewStyle",
     [](std::string_view a) {
         using S = Preferences::ResultsViewStyle;
         for (auto [text, style] : {std::pair{"icons", S::icons}, std::pair{"list", S::list},
                                    std::pair{"automatic", S::automatically}})
             if (a == text)
                 return Parsed(C::setViewStyle{style});
         return Parsed();
     }},
};

} // namespace

Result<std::vector<TNScriptCommand>, TNScriptParseError> parse(std::string_view text)
{
    std::vector<TNScriptCommand> commands;
    int lineNumber = 0;
    for (std::string_view raw : splitLines(text)) {
        ++lineNumber;
        const std::string_view line = trimmed(stripComment(raw));
        if (line.empty())
            continue;
        // The line is already trimmed, so the word isn't empty. A tab doesn't end it: Sleep, tab,
        // 1 is looked up as one word.
        const auto space = line.find(' ');
        const std::string_view word = line.substr(0, space);
        // The test for npos is needed because npos + 1 wraps to 0 and would make the whole line
        // its own argument.
        const std::string_view argument =
            space == std::string_view::npos ? std::string_view{} : trimmed(line.substr(space + 1));
        const CommandWord* command = nullptr;
        for (const auto& candidate : commandWords)
            if (candidate.word == word)
                command = &candidate;
        if (!command)
            return TNScriptParseError{TNScriptParseError::Kind::unknownCommand, lineNumber,
                                      std::string(word)};
        auto step = command->parse(argument);
        if (!step)
            return TNScriptParseError{TNScriptParseError::Kind::syntax, lineNumber, std::string(line)};
        commands.push_back(TNScriptCommand{std::move(*step)});
    }
    return commands;
}

} // namespace TNScriptParser

} // namespace tarnivo
