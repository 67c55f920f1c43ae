#pragma once

#include "query/Command.h"
#include "query/CommandFactory.h"
#include "query/VariableParserResult.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnivo {

// The comparison of a size command, in its order of the editor's menu.
enum class SizeCommandType { smallerThan, greaterThan, equalTo, exactlyEqualTo };

// Decimal units: the k-th case stands for 1000^k bytes.
enum class SizeUnits { bytes, kilobytes, megabytes, gigabytes, terabytes, petabytes, exabyte, zettabyte, yottabyte };

// The abbreviation written in query text ("mb").
std::string SizeUnitsToString(SizeUnits units);
// The unit one of whose words (any letter case) is given; "byte" alone names none.
std::optional<SizeUnits> SizeUnitsFromString(std::string_view word);

// An amount with its unit, as the "~file size" variable reads it.
struct FileSizeArgs {
    double value = 0;
    SizeUnits units = SizeUnits::bytes;
};

// Narrows a search to files of a size: smaller, larger, approximately or exactly an amount.
class SizeCommand final : public CommandBase {
  public:
    SizeCommand(SizeCommandType command, SizeUnits units, double value)
        : CommandBase({.supportsBooleanCombination = true}), command(command), units(units), value(value)
    {
    }

    // Bound to the editor row.
    SizeCommandType command;
    SizeUnits units;
    double value;
    // The share of one unit that "approximately" allows on either side.
    static constexpr double unitCompareRange = 0.25;

    // An amount in the command's unit as bytes, saturated to the 64-bit range (0 for not-a-number).
    std::int64_t toByteCount(double amount) const;

    std::string commandToString() const override;
    std::string commandExample() const override;
    void commandImpQuerySearchArguments(QuerySearchArguments& to) const override;
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                       const QueryContainer& forQuery) override;
    bool isReplaceableWith(const Command& otherCmd) const override;
    std::shared_ptr<Command> copy() const override;
    std::shared_ptr<CommandRowEditorView> commandRowEditorView() override;
    std::optional<AvailableHelpFileNames> helpFileName() const override;
    std::string debugDescription() const override { return commandToString(); }

  private:
    std::string amountText() const;
    std::int64_t margin() const;
};

class SizeCommandFactory final : public CommandFactory {
  public:
    std::vector<std::string> commandNames() const override;
    // A command from a FileSizeArgs first value; null without one or for another name.
    std::shared_ptr<Command> create(const std::string& commandName, const CommandArgs& args,
                                    const CommandFlags& flags) const override;

    // ~file size: an amount and a unit, spelled out ("ten megabytes"), joined ("10mb") or apart ("1.5 gb").
    static std::optional<VariableParserResult> fileSize(SentenceComponentsView words);
};

} // namespace tarnivo
