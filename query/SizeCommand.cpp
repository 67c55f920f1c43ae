/*
 * Reads an amount with a unit from query words, compares file sizes with it and writes it back as
 * text. SizeCommandFactory::fileSize turns words into FileSizeArgs, create wraps those in a
 * SizeCommand, and toByteCount converts the amount whenever bytes are needed. The command then
 * acts twice: commandImpQuerySearchArguments sets a size range for the search, and commandImpApply
 * judges a single result by its own comparison. Two tables indexed by enum value supply the words,
 * so their row order must follow the enums.
 */
#include "query/SizeCommand.h"

#include "core/SaturatingMath.h"
#include "query/QuerySearchArguments.h"
#include "query/TemplateVariables.h"
#include "query/TextSupport.h"
#include "protocol/SearchResult.h"

#include <unicode/locid.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace tarnivo {

namespace {

struct UnitWords {
    SizeUnits units;
    std::string_view abbreviation;
    // Rows with fewer than four words, such as bytes, are padded with empty views;
    // SizeUnitsFromString has to guard against matching those.
    std::array<std::string_view, 4> words;
};

// SizeUnitsToString uses the enum value as index, so a new unit must take the same place here as
// in SizeUnits.
constexpr std::array<UnitWords, 9> unitTable = {{
    {SizeUnits::bytes, "b", {"bytes", "b"}},
    {SizeUnits::kilobytes, "kb", {"k", "kb", "kilobytes", "kilobyte"}},
    {SizeUnits::megabytes, "mb", {"m", "mb", "megabytes", "megabyte"}},
    {SizeUnits::gigabytes, "gb", {"g", "gb", "gigabytes", "gigabyte"}},
    {SizeUnits::terabytes, "tb", {"t", "tb", "terabytes", "terabyte"}},
    {SizeUnits::petabytes, "pb", {"p", "pb", "petabytes", "petabyte"}},
    {SizeUnits::exabyte, "eb", {"e", "eb", "exabytes", "exabyte"}},
    {SizeUnits::zettabyte, "zb", {"z", "zb", "zettabytes", "zettabyte"}},
    {SizeUnits::yottabyte, "yb", {"y", "yb", "yottabyte", "yottabytes"}},
}};

struct Phrase {
    SizeCommandType type;
    std::string_view commandName;
    std::string_view text;
};

// phraseOf indexes this by SizeCommandType, while create searches it by commandName; reordering
// rows would break the first without any compile error.
constexpr std::array<Phrase, 4> phrases = {{
    {SizeCommandType::smallerThan, "filesSmallerThan", "smaller than"},
    {SizeCommandType::greaterThan, "filesBiggerThan", "larger than"},
    {SizeCommandType::equalTo, "filesEqualTo", "size"},
    {SizeCommandType::exactlyEqualTo, "filesExactlyEqualTo", "=="},
}};

const Phrase& phraseOf(SizeCommandType type)
{
    return phrases[static_cast<std::size_t>(type)];
}

// The whole text as a decimal number.
std::optional<double> decimalNumber(std::string_view text)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text left over after the number rejects the whole, as does a value from_chars cannot
    // represent.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "10mb" -> 10 and "mb": digits and the first "." make the number, everything else the word.
std::optional<std::pair<double, std::string>> splitNumberAndWord(std::string_view text)
{
    std::string number;
    std::string word;
    // A sign goes to the word: "-5mb" gives 5 and "-mb", which names no unit. A second point does
    // too, so "1.5.2gb" gives 1.52 and ".gb".
    for (char c : text) {
        if ((c >= '0' && c <= '9') || (c == '.' && number.find('.') == std::string::npos))
            number += c;
        else
            word += c;
    }
    if (number.empty())
        return std::nullopt;
    const auto value = decimalNumber(number);
    if (!value)
        return std::nullopt;
    return std::make_pair(*value, word);
}

// The longest run of words from the front that the user's spell-out rules read as a number, with the count
// of words it took.
std::optional<std::pair<double, std::size_t>> makeNumberFromStrings(SentenceComponentsView words)
{
    const std::string locale = icu::Locale::getDefault().getName();
    std::optional<std::pair<double, std::size_t>> last;
    std::string phrase;
    // The phrase grows word by word and stops at the first one that does not read as a number. In
    // English, "two hundred megabytes" gives 2, then 200, then fails, so the result is 200 with
    // two words used.
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            phrase += ' ';
        phrase += words[i].textLowered;
        const auto number = spelledOutNumber(phrase, locale.c_str());
        if (!number)
            break;
        last = std::make_pair(*number, i + 1);
    }
    return last;
}

} // namespace

std::string SizeUnitsToString(SizeUnits units)
{
    return std::string(unitTable[static_cast<std::size_t>(units)].abbreviation);
}

std::optional<SizeUnits> SizeUnitsFromString(std::string_view word)
{
    const std::string lowered = lowercased(word);
    // The test for an empty word keeps "" from matching the padding in the bytes row. fileSize
    // relies on that when a number stands apart from its unit.
    for (const auto& entry : unitTable)
        if (std::find(entry.words.begin(), entry.words.end(), lowered) != entry.words.end() && !lowered.empty())
            return entry.units;
    return std::nullopt;
}

std::int64_t SizeCommand::toByteCount(double amount) const
{
    // 1.5 gigabytes is 1.5 * 1000^3 = 1,500,000,000. Ten yottabytes would be 10^25, beyond 64
    // bits, and ends at the largest value instead of overflowing.
    return saturatingInt64(amount * std::pow(1000.0, static_cast<int>(units)));
}

std::int64_t SizeCommand::margin() const
{
    // A quarter of the unit: 250,000 bytes for megabytes. For bytes the floor of 1 applies, so
    // "approximately" still has some width.
    return std::max<std::int64_t>(toByteCount(unitCompareRange), 1);
}

std::string SizeCommand::amountText() const
{
    // Whole amounts without a point, all digits even beyond 64 bits; others in the shortest text that reads
    // back as the same double.
    char buffer[512];
    // Fixed notation writes 10^25 as 26 digits. The buffer also holds the largest finite double,
    // which takes 309.
    const auto format = std::isfinite(value) && value == std::trunc(value) ? std::chars_format::fixed
                                                                          : std::chars_format::general;
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

std::string SizeCommand::commandToString() const
{
    return std::string(phraseOf(command).text) + " " + amountText() + SizeUnitsToString(units);
}

std::string SizeCommand::commandExample() const
{
    return std::string(phraseOf(command).text) + " **" + amountText() + SizeUnitsToString(units) + "**";
}

void SizeCommand::commandImpQuerySearchArguments(QuerySearchArguments& to) const
{
    const std::int64_t b = toByteCount(value);
    const std::int64_t m = margin();
    // Without an earlier range, the start is everything from 0 to the 64-bit maximum.
    const ByteCountRange present = to.fileSize.value_or(ByteCountRange{0, std::numeric_limits<std::int64_t>::max()});
    switch (command) {
    // A limit below the present lower bound would give a range that ends before it starts, so the
    // range then stays unchanged. The next case guards its upper bound in the same way.
    case SizeCommandType::smallerThan:
        if (b >= present.lowerBound)
            to.fileSize = ByteCountRange{present.lowerBound, b};
        break;
    case SizeCommandType::greaterThan:
        if (present.upperBound >= b)
            to.fileSize = ByteCountRange{b, present.upperBound};
        break;
    case SizeCommandType::equalTo: {
        // For 1 megabyte, b is 1,000,000 and m is 250,000, which gives 750,000 to 1,250,001. For a
        // negative amount such as -10 bytes, low is 0 and the sum is -8, so the outer max closes
        // the range at 0.
        const std::int64_t low = std::max<std::int64_t>(saturatingSub(b, m), 0);
        to.fileSize = ByteCountRange{low, std::max(low, saturatingAdd(saturatingAdd(b, m), 1))};
        break;
    }
    case SizeCommandType::exactlyEqualTo:
        // At the 64-bit maximum the addition saturates and both ends are equal.
        to.fileSize = ByteCountRange{b, std::max(b, saturatingAdd(b, 1))};
        break;
    }
}

CommandApplyResult SizeCommand::commandImpApply(SearchResult& to, SearchDataSourceDelegate*, const QueryContainer&)
{
    // Directories never match a size. Attributes not yet read are fetched here, before to.size is
    // used, and a failed read excludes the result.
    if (to.isDirectory || (to.attributesUnread && !to.readListedAttributes()))
        return CommandApplyResult::exclude;
    const std::uint64_t s = to.size;
    const std::int64_t b = toByteCount(value);
    bool accept = false;
    // The size is unsigned and the limit signed. std::cmp_less and its relatives compare the
    // mathematical values, where a plain < would turn a negative limit into a huge one.
    switch (command) {
    case SizeCommandType::smallerThan:
        accept = b >= 1 && std::cmp_less(s, b);
        break;
    case SizeCommandType::greaterThan:
        accept = b < 0 || std::cmp_greater(s, b);
        break;
    // Both ends count as a match: 1 megabyte accepts 750,000 to 1,250,000. Zero bytes gives low -1
    // and high 1, so sizes 0 and 1 pass. A negative high accepts nothing.
    case SizeCommandType::equalTo: {
        const std::int64_t low = saturatingSub(b, margin());
        const std::int64_t high = saturatingAdd(b, margin());
        accept = !(low >= 1 && std::cmp_less(s, low)) && high >= 0 && std::cmp_less_equal(s, high);
        break;
    }
    case SizeCommandType::exactlyEqualTo:
        accept = b >= 0 && std::cmp_equal(s, b);
        break;
    }
    return accept ? CommandApplyResult::accept : CommandApplyResult::exclude;
}

bool SizeCommand::isReplaceableWith(const Command& otherCmd) const
{
    const auto* other = dynamic_cast<const SizeCommand*>(&otherCmd);
    // The comparison must be the same, whatever the amount: "larger than 5mb" may take the place
    // of "larger than 1mb", but not of "smaller than 9mb".
    return other && other->command == command;
}

std::shared_ptr<Command> SizeCommand::copy() const
{
    return std::make_shared<SizeCommand>(command, units, value);
}

std::optional<AvailableHelpFileNames> SizeCommand::helpFileName() const
{
    return AvailableHelpFileNames::fileSizeApproximately;
}

std::vector<std::string> SizeCommandFactory::commandNames() const
{
    return {"filesBiggerThan", "filesSmallerThan", "filesEqualTo", "filesExactlyEqualTo"};
}

std::shared_ptr<Command> SizeCommandFactory::create(const std::string& commandName, const CommandArgs& args,
                                                    const CommandFlags&) const
{
    if (args.empty())
        return nullptr;
    // The pointer form of any_cast gives null for another type instead of throwing.
    const auto* size = std::any_cast<FileSizeArgs>(&args.front());
    if (!size)
        return nullptr;
    for (const auto& phrase : phrases)
        if (phrase.commandName == commandName)
            return std::make_shared<SizeCommand>(phrase.type, size->units, size->value);
    return nullptr;
}

std::optional<VariableParserResult> SizeCommandFactory::fileSize(SentenceComponentsView words)
{
    if (words.empty())
        return std::nullopt;
    // Spelled-out amounts are tried first. "ten megabytes" uses one word for 10, takes the unit
    // from the next and reports two words. Once a number has been read this way, a missing or
    // unknown unit ends the attempt.
    if (const auto spelled = makeNumberFromStrings(words)) {
        const auto [amount, used] = *spelled;
        if (used >= words.size())
            return std::nullopt;
        const auto units = SizeUnitsFromString(words[used].textLowered);
        if (!units)
            return std::nullopt;
        return VariableParserResult{FileSizeArgs{amount, *units}, static_cast<int>(used + 1)};
    }
    const auto split = splitNumberAndWord(words.front().textLowered);
    if (!split)
        return std::nullopt;
    if (const auto units = SizeUnitsFromString(split->second))
        return VariableParserResult{FileSizeArgs{split->first, *units}, 1};
    // When the first word is a bare number, its unit part is empty and matches nothing, so the
    // second word is tried and two words are reported.
    if (words.size() > 1)
        if (const auto units = SizeUnitsFromString(words[1].textLowered))
            return VariableParserResult{FileSizeArgs{split->first, *units}, 2};
    return std::nullopt;
}

std::shared_ptr<CommandRowEditorView> SizeCommand::commandRowEditorView()
{
    // The callbacks of this row capture this and edit the command in place, so the command must
    // outlive the row.
    auto amount = BoundCommandRow::textField(
        "", "Value", 80, 0, [this] { return amountText(); },
        [this](const std::string& text) {
            // A text that is not a number, or a negative one, leaves the value; two fraction digits at most.
            char* end = nullptr;
            const double read = std::strtod(text.c_str(), &end);
            // strtod on an empty text stops at its start, which is also its end, so emptiness
            // needs its own test. It also reads "inf" and "nan", which isfinite turns away.
            if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(read) || read < 0)
                return;
            // 1.239 becomes 123.9, rounds to 124 and is stored as 1.24.
            value = std::round(read * 100) / 100;
        });
    amount.control.kind = RowControl::Kind::decimal;
    // Menu positions are cast straight to the enums, so the entries must keep the enum order. The
    // unit menu ends at petabytes; a larger unit from query text reports -1, no entry.
    return std::make_shared<BoundCommandRow>(std::vector<BoundCommandRow::Binding>{
        BoundCommandRow::choice(
            "Size is", {"smaller Than", "larger Than", "approximately", "exactly"}, 0,
            [this] { return std::int64_t(command); }, [this](std::int64_t index) { command = SizeCommandType(index); }),
        std::move(amount),
        BoundCommandRow::choice(
            "", {"bytes", "kilobytes", "megabytes", "gigabytes", "terabytes", "petabytes"}, 120,
            [this] { return units <= SizeUnits::petabytes ? std::int64_t(units) : std::int64_t(-1); },
            [this](std::int64_t index) { units = SizeUnits(index); }),
    });
}

} // namespace tarnivo
