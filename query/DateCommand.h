#pragma once

#include "query/Command.h"
#include "query/DateCommandWhat.h"
#include "query/DateCommandWhen.h"

namespace tarnivo {

// Keeps the items whose modification, creation or last access date lies in a span ("modified today").
// Its range is computed from the span and the clock each time it is asked.
class DateCommand final : public CommandBase {
  public:
    DateCommand(DateCommandWhen when, DateCommandWhat what)
        : CommandBase({.supportsBooleanCombination = true}), when(std::move(when)), what(what)
    {
    }

    std::string commandToString() const override;
    std::string commandExample() const override;
    // Modification and creation ranges go to the search arguments; access-date commands filter only.
    void commandImpQuerySearchArguments(QuerySearchArguments& to) const override;
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                       const QueryContainer& forQuery) override;
    bool isReplaceableWith(const Command& otherCmd) const override;
    std::shared_ptr<Command> copy() const override;
    std::shared_ptr<CommandRowEditorView> commandRowEditorView() override;
    std::optional<AvailableHelpFileNames> helpFileName() const override;
    std::string debugDescription() const override;

  private:
    friend class DateCommandRow;
    DateCommandWhen when;
    DateCommandWhat what;
};

} // namespace tarnivo
