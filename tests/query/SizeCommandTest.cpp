#include "query/SizeCommand.h"

#include "query/QuerySearchArguments.h"
#include "protocol/SearchResult.h"
#include "tests/core/TempFolder.h"
#include "tests/query/QueryTestSupport.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <fstream>
#include <limits>

namespace tarnivo {
namespace {

using Type = SizeCommandType;
using Units = SizeUnits;
constexpr std::int64_t maxBytes = std::numeric_limits<std::int64_t>::max();

CommandApplyResult verdict(SizeCommand& command, std::uint64_t size, bool isDirectory = false)
{
    SearchResult item;
    item.path = "/home/u/f";
    item.size = size;
    item.isDirectory = isDirectory;
    return command.commandImpApply(item, nullptr, QueryContainer());
}

TEST(SizeCommand, VerdictsAtTheEdges)
{
    struct Case {
        Type type;
        double value;
        Units units;
        std::uint64_t size;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {Type::smallerThan, 10, Units::bytes, 9, true},
        {Type::smallerThan, 10, Units::bytes, 10, false},
        {Type::smallerThan, 0, Units::bytes, 0, false},
        {Type::greaterThan, 10, Units::kilobytes, 10001, true},
        {Type::greaterThan, 10, Units::kilobytes, 10000, false},
        {Type::greaterThan, 0, Units::bytes, 1, true},
        {Type::greaterThan, 0, Units::bytes, 0, false},
        // Approximately 10 MB: a quarter megabyte either side, both ends inclusive.
        {Type::equalTo, 10, Units::megabytes, 9750000, true},
        {Type::equalTo, 10, Units::megabytes, 9749999, false},
        {Type::equalTo, 10, Units::megabytes, 10250000, true},
        {Type::equalTo, 10, Units::megabytes, 10250001, false},
        // A quarter byte truncates to nothing: the margin is one byte.
        {Type::equalTo, 1, Units::bytes, 0, true},
        {Type::equalTo, 1, Units::bytes, 2, true},
        {Type::equalTo, 1, Units::bytes, 3, false},
        {Type::exactlyEqualTo, 0, Units::bytes, 0, true},
        {Type::exactlyEqualTo, 0, Units::bytes, 1, false},
        {Type::exactlyEqualTo, 1.5, Units::kilobytes, 1500, true},
        // Amounts beyond 64 bits saturate instead of wrapping.
        {Type::smallerThan, 1e30, Units::yottabyte, std::numeric_limits<std::uint64_t>::max(), false},
        {Type::smallerThan, 1e30, Units::yottabyte, 1ull << 62, true},
        {Type::greaterThan, 1e30, Units::yottabyte, std::numeric_limits<std::uint64_t>::max(), true},
        // Its margin saturates too, so the approximate window covers every size.
        {Type::equalTo, 1e30, Units::yottabyte, 0, true},
        {Type::exactlyEqualTo, 1e30, Units::yottabyte, static_cast<std::uint64_t>(maxBytes), true},
        {Type::greaterThan, -5, Units::bytes, 0, true},
    };
    for (const auto& c : cases) {
        SizeCommand command(c.type, c.units, c.value);
        EXPECT_EQ(verdict(command, c.size) == CommandApplyResult::accept, c.accepted)
            << command.commandToString() << " for " << c.size;
        // Folders never pass a size command.
        EXPECT_EQ(verdict(command, c.size, true), CommandApplyResult::exclude) << command.commandToString();
    }
}

TEST(SizeCommand, ReadsTheSizeAListingLeftUnread)
{
    test::TempFolder folder;
    const auto path = (folder.path / "big.bin").string();
    std::ofstream(path) << std::string(5000, 'x');
    SizeCommand overAKilobyte(Type::greaterThan, Units::kilobytes, 1);

    SearchResult listed({.path = path, .isRegularFile = true, .attributesUnread = true});
    EXPECT_EQ(overAKilobyte.commandImpApply(listed, nullptr, QueryContainer()), CommandApplyResult::accept);
    EXPECT_EQ(listed.size, 5000u);

    SearchResult gone({.path = path + ".old", .isRegularFile = true, .attributesUnread = true});
    EXPECT_EQ(overAKilobyte.commandImpApply(gone, nullptr, QueryContainer()), CommandApplyResult::exclude);
}

TEST(SizeCommand, SearchRangesOfSeveralCommands)
{
    struct Case {
        std::vector<SizeCommand> commands;
        ByteCountRange range;
    };
    const std::vector<Case> cases = {
        {{{Type::greaterThan, Units::megabytes, 1}, {Type::smallerThan, Units::megabytes, 10}},
         {1000000, 10000000}},
        // Disjoint: the second leaves the first alone.
        {{{Type::greaterThan, Units::megabytes, 10}, {Type::smallerThan, Units::megabytes, 1}},
         {10000000, maxBytes}},
        {{{Type::smallerThan, Units::megabytes, 1}, {Type::greaterThan, Units::megabytes, 10}}, {0, 1000000}},
        // Approximate and exact commands replace what came before.
        {{{Type::smallerThan, Units::kilobytes, 1}, {Type::equalTo, Units::megabytes, 10}},
         {9750000, 10250001}},
        {{{Type::equalTo, Units::bytes, 1}}, {0, 3}},
        {{{Type::exactlyEqualTo, Units::bytes, 7}}, {7, 8}},
        {{{Type::exactlyEqualTo, Units::yottabyte, 1e30}}, {maxBytes, maxBytes}},
        {{{Type::equalTo, Units::yottabyte, 1e30}}, {0, maxBytes}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        QuerySearchArguments arguments;
        for (const auto& command : cases[i].commands)
            command.commandImpQuerySearchArguments(arguments);
        EXPECT_EQ(arguments.fileSize, cases[i].range) << i;
    }
}

TEST(SizeCommand, ParsesAmountsWithUnits)
{
    const icu::Locale saved = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    struct Case {
        std::string words;
        std::optional<double> value;
        Units units = Units::bytes;
        int consumed = 0;
    };
    const std::vector<Case> cases = {
        {"10mb", 10, Units::megabytes, 1},
        {"10 mb", 10, Units::megabytes, 2},
        {"10 Megabytes x", 10, Units::megabytes, 2},
        {"1.5 gb", 1.5, Units::gigabytes, 2},
        {"2.25KB", 2.25, Units::kilobytes, 1},
        {"ten megabytes", 10, Units::megabytes, 2},
        {"one hundred twenty-three million four hundred fifty-six thousand seven hundred eighty-nine b",
         123456789, Units::bytes, 12},
        {"3 yottabytes", 3, Units::yottabyte, 2},
        {"10", std::nullopt},
        {"mb", std::nullopt},
        {"10 byte", std::nullopt},
        {"10byte", std::nullopt},
        {"ten", std::nullopt},
        {"ten apples", std::nullopt},
        {"1.2.3mb", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto result = SizeCommandFactory::fileSize(SentenceWords(c.words));
        ASSERT_EQ(result.has_value(), c.value.has_value()) << c.words;
        if (!result)
            continue;
        const auto args = std::any_cast<FileSizeArgs>(result->value);
        EXPECT_EQ(args.value, *c.value) << c.words;
        EXPECT_EQ(args.units, c.units) << c.words;
        EXPECT_EQ(result->numberOfConsumedWords, c.consumed) << c.words;
    }
    icu::Locale::setDefault(saved, status);
}

TEST(SizeCommand, TextFormsReadBack)
{
    struct Case {
        SizeCommand command;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{Type::smallerThan, Units::megabytes, 1}, "smaller than 1mb"},
        {{Type::greaterThan, Units::bytes, 10}, "larger than 10b"},
        {{Type::equalTo, Units::gigabytes, 2.25}, "size 2.25gb"},
        {{Type::exactlyEqualTo, Units::petabytes, 0}, "== 0pb"},
        {{Type::smallerThan, Units::zettabyte, 1e30}, "smaller than 1000000000000000019884624838656zb"},
        {{Type::greaterThan, Units::terabytes, 0.1}, "larger than 0.1tb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.command.commandToString(), c.text);
        const auto made = testing::recogniseCommands(": " + c.text).commands;
        ASSERT_EQ(made.size(), 1u) << c.text;
        const auto* back = dynamic_cast<const SizeCommand*>(made.front().get());
        ASSERT_TRUE(back) << c.text;
        EXPECT_EQ(back->command, c.command.command);
        EXPECT_EQ(back->units, c.command.units);
        EXPECT_EQ(back->value, c.command.value) << c.text;
    }
    EXPECT_EQ(SizeCommand(Type::smallerThan, Units::megabytes, 10).commandExample(), "smaller than **10mb**");
}

TEST(SizeCommand, FactoryAndReplacement)
{
    SizeCommandFactory factory;
    const FileSizeArgs args{5, Units::kilobytes};
    for (const auto& [name, type] : std::vector<std::pair<std::string, Type>>{
             {"filesSmallerThan", Type::smallerThan},
             {"filesBiggerThan", Type::greaterThan},
             {"filesEqualTo", Type::equalTo},
             {"filesExactlyEqualTo", Type::exactlyEqualTo}}) {
        const auto made = std::dynamic_pointer_cast<SizeCommand>(factory.create(name, {args}, {}));
        ASSERT_TRUE(made) << name;
        EXPECT_EQ(made->command, type);
    }
    EXPECT_EQ(factory.create("filesBiggerThan", {std::int64_t{5}}, {}), nullptr);
    EXPECT_EQ(factory.create("filesBiggerThan", {}, {}), nullptr);
    EXPECT_EQ(factory.create("other", {args}, {}), nullptr);

    SizeCommand original(Type::smallerThan, Units::megabytes, 1);
    const auto copy = std::dynamic_pointer_cast<SizeCommand>(original.copy());
    EXPECT_NE(copy->id(), original.id());
    EXPECT_TRUE(original.isReplaceableWith(*copy));
    copy->command = Type::greaterThan;
    EXPECT_FALSE(original.isReplaceableWith(*copy));
}

} // namespace
} // namespace tarnivo
