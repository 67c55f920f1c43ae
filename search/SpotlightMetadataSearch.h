#pragma once

#include "search/SpotlightContentCommand.h"

#include "query/CommandFactory.h"

#include <memory>

namespace tarnivo {

class SpotlightMetadataSearchDataSource;

// "metadata": files whose descriptive metadata contains any of the given words. Its own engine supplies
// the results; only results of the metadata index pass it.
class SpotlightMetadataSearch final : public SpotlightContentCommand {
  public:
    explicit SpotlightMetadataSearch(std::string contentString);

    std::string commandToString() const override { return "metadata \"" + content() + "\""; }
    std::string commandExample() const override { return "metadata \"**" + content() + "**\""; }
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                       const QueryContainer& forQuery) override;
    bool commandStopsWordBasedSearches() const override { return true; }
    std::vector<std::shared_ptr<SearchDataSource>> suppliedDataSources() const override;
    bool isReplaceableWith(const Command& otherCmd) const override;
    std::shared_ptr<Command> copy() const override;

  private:
    std::shared_ptr<SpotlightMetadataSearchDataSource> dataSource;
};

class SpotlightMetadataSearchCommandFactory final : public CommandFactory {
  public:
    std::vector<std::string> commandNames() const override { return {"spotlightMetadata"}; }
    // The first value's lowered text as content; nothing when it is not a SentenceComponent.
    std::shared_ptr<Command> create(const std::string& commandName, const CommandArgs& args,
                                    const CommandFlags& flags) const override;
};

} // namespace tarnivo
