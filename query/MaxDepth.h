#pragma once

#include "query/Command.h"
#include "query/CommandFactory.h"

#include <cstdint>
#include <string_view>

namespace tarnivo {

// Limits how deep below the root of its volume a found item may lie. A limit below 1 means no limit.
class MaxDepth final : public CommandBase {
  public:
    explicit MaxDepth(std::int64_t maxDepth = 0)
        : CommandBase({.isOnlyAFilter = true, .supportsBooleanCombination = true}), maxDepth(maxDepth)
    {
    }

    // Bound to the editor row.
    std::int64_t maxDepth = 0;

    // The number of names of the path below the root of its volume ("/" or a mount point), minus one with
    // dropLast (for an item: the depth of its containing folder).
    static std::int64_t calcPathDepth(std::string_view target, bool dropLast, std::string_view volumeRoot);

    std::string commandToString() const override;
    std::string commandExample() const override;
    // The item's volume is the one the query's volume model gives.
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                       const QueryContainer& forQuery) override;
    // The verdict for an item's path, with the root of its volume.
    CommandApplyResult checkPath(std::string_view path, std::string_view volumeRoot) const;
    bool isReplaceableWith(const Command& otherCmd) const override;
    std::shared_ptr<Command> copy() const override;
    std::shared_ptr<CommandRowEditorView> commandRowEditorView() override;
    std::optional<AvailableHelpFileNames> helpFileName() const override;
    std::string debugDescription() const override { return {}; }
};

// Makes a MaxDepth from its first value, an integer; 0 (no limit) without one.
class MaxDepthFactory final : public CommandFactory {
  public:
    std::vector<std::string> commandNames() const override { return {"maxDepth"}; }
    std::shared_ptr<Command> create(const std::string& commandName, const CommandArgs& args,
                                    const CommandFlags& flags) const override;
};

} // namespace tarnivo
