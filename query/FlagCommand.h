#pragma once

#include "query/Command.h"
#include "query/CommandFactory.h"

#include <string_view>

namespace tarnivo {

// A command that only switches a rule of the query on: as a filter it lets every item pass, and one can
// stand in for another of its kind. `Derived` names its text (`text`), its factory name (`commandName`),
// its help file and its traits.
template <typename Derived> class FlagCommand : public CommandBase {
  public:
    explicit FlagCommand(CommandTraits traits = {}) : CommandBase(traits) {}

    std::string commandToString() const override { return std::string(Derived::text); }
    std::string commandExample() const override { return std::string(Derived::text); }
    CommandApplyResult commandImpApply(SearchResult&, SearchDataSourceDelegate*,
                                       const QueryContainer&) override
    {
        return CommandApplyResult::accept;
    }
    bool isReplaceableWith(const Command& otherCmd) const override
    {
        return dynamic_cast<const Derived*>(&otherCmd) != nullptr;
    }
    std::shared_ptr<Command> copy() const override { return std::make_shared<Derived>(); }
    std::string debugDescription() const override { return {}; }
};

// Makes a `Derived` flag command whatever the values and flags.
template <typename Derived> class FlagCommandFactory final : public CommandFactory {
  public:
    std::vector<std::string> commandNames() const override { return {std::string(Derived::commandName)}; }
    std::shared_ptr<Command> create(const std::string&, const CommandArgs&,
                                    const CommandFlags&) const override
    {
        return std::make_shared<Derived>();
    }
};

} // namespace tarnivo
