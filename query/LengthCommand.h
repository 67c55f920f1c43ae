#pragma once

#include "query/Command.h"
#include "query/CommandFactory.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnivo {

// A filter on the length, in user-perceived characters, of some text of a found item's path: `max` keeps
// items whose text is shorter than `count`, `min` those whose text is longer. `Derived` names what it
// measures (`measured`), its words (`lengthWords`), its two command names and its help file.
template <typename Derived> class LengthCommand : public CommandBase {
  public:
    enum class Choice { max, min };

    LengthCommand(std::int64_t count, Choice choice)
        : CommandBase({.supportsBooleanCombination = true}), count(count), choice(choice)
    {
    }

    // Bound to the editor row.
    std::int64_t count;
    Choice choice;

    std::string commandToString() const override { return prefix() + std::to_string(count); }
    std::string commandExample() const override { return prefix() + "**" + std::to_string(count) + "**"; }
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate*, const QueryContainer&) override
    {
        return checkPath(itemPath(to));
    }
    // The verdict for an item's path (without a trailing "/").
    CommandApplyResult checkPath(std::string_view path) const
    {
        const auto n = static_cast<std::int64_t>(lengthOf(Derived::measured(path)));
        const bool pass = choice == Choice::max ? n < count : n > count;
        return pass ? CommandApplyResult::accept : CommandApplyResult::exclude;
    }
    bool isReplaceableWith(const Command& otherCmd) const override
    {
        const auto* other = dynamic_cast<const Derived*>(&otherCmd);
        return other && other->choice == choice;
    }
    std::shared_ptr<Command> copy() const override { return std::make_shared<Derived>(count, choice); }
    std::optional<AvailableHelpFileNames> helpFileName() const override
    {
        return AvailableHelpFileNames::nameAndPathLength;
    }
    std::string debugDescription() const override { return {}; }
    std::shared_ptr<CommandRowEditorView> commandRowEditorView() override
    {
        return std::make_shared<BoundCommandRow>(std::vector<BoundCommandRow::Binding>{
            BoundCommandRow::choice(
                std::string(Derived::pickerTitle), {"maximum", "minimum"}, 0, [this] { return std::int64_t(choice); },
                [this](std::int64_t index) { choice = Choice(index); }),
            BoundCommandRow::label("of"),
            BoundCommandRow::number("", 0, Derived::rowMaximum, 60, count),
            BoundCommandRow::label("characters"),
        });
    }

  private:
    std::string prefix() const
    {
        return std::string(choice == Choice::max ? "max" : "min") + std::string(Derived::lengthWords);
    }
    static const std::string& itemPath(const SearchResult& result);
    static std::size_t lengthOf(std::string_view text);
};

// Makes a `Derived` from an integer first value; null without one or for a name it does not serve.
template <typename Derived> class LengthCommandFactory final : public CommandFactory {
  public:
    std::vector<std::string> commandNames() const override
    {
        return {std::string(Derived::maxCommandName), std::string(Derived::minCommandName)};
    }
    std::shared_ptr<Command> create(const std::string& commandName, const CommandArgs& args,
                                    const CommandFlags&) const override
    {
        using Choice = typename Derived::Choice;
        if (args.empty())
            return nullptr;
        const auto* count = std::any_cast<std::int64_t>(&args.front());
        if (!count)
            return nullptr;
        if (commandName == Derived::maxCommandName)
            return std::make_shared<Derived>(*count, Choice::max);
        if (commandName == Derived::minCommandName)
            return std::make_shared<Derived>(*count, Choice::min);
        return nullptr;
    }
};

// "max name length 20": the last component of the item's path ("/" for the root folder).
class NameLengthCommand final : public LengthCommand<NameLengthCommand> {
  public:
    using LengthCommand::LengthCommand;
    static constexpr std::string_view lengthWords = " name length ";
    static constexpr std::string_view maxCommandName = "nameMaxLength";
    static constexpr std::string_view minCommandName = "nameMinLength";
    static constexpr std::string_view pickerTitle = "Name length is a";
    static constexpr std::int64_t rowMaximum = 1000;
    static std::string measured(std::string_view path);
};

// "max path length 100": the whole path, without a trailing "/" ("/" for the root folder).
class PathLengthCommand final : public LengthCommand<PathLengthCommand> {
  public:
    using LengthCommand::LengthCommand;
    static constexpr std::string_view lengthWords = " path length ";
    static constexpr std::string_view maxCommandName = "pathMaxLength";
    static constexpr std::string_view minCommandName = "pathMinLength";
    static constexpr std::string_view pickerTitle = "Path length is a";
    static constexpr std::int64_t rowMaximum = 1024;
    static std::string measured(std::string_view path);
};

using NameLengthCommandFactory = LengthCommandFactory<NameLengthCommand>;
using PathLengthCommandFactory = LengthCommandFactory<PathLengthCommand>;

} // namespace tarnivo
