#pragma once

#include "search/SpotlightContentCommand.h"

#include "query/CommandFactory.h"

#include <memory>

namespace tarnivo {

class SpotlightUserQueryDataSource;

// "spotlight": a metadata-index query the user writes with short attribute names (Authors, FSName ...).
// Its own engine supplies the results; only results of the metadata index pass it.
class SpotlightUserQueryCommand final : public SpotlightContentCommand {
  public:
    explicit SpotlightUserQueryCommand(std::string contentString);

    std::string commandToString() const override { return "spotlight \"" + content() + "\""; }
    std::string commandExample() const override { return "spotlight \"**" + content() + "**\""; }
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                       const QueryContainer& forQuery) override;
    bool commandStopsWordBasedSearches() const override { return true; }
    std::vector<std::shared_ptr<SearchDataSource>> suppliedDataSources() const override;
    bool isReplaceableWith(const Command& otherCmd) const override;
    std::shared_ptr<Command> copy() const override;

  private:
    std::shared_ptr<SpotlightUserQueryDataSource> dataSource;
};

class SpotlightUserQueryCommandFactory final : public CommandFactory {
  public:
    std::vector<std::string> commandNames() const override { return {"spotlightUserQuery"}; }
    // The first value's text as typed as content; nothing when it is not a SentenceComponent.
    std::shared_ptr<Command> create(const std::string& commandName, const CommandArgs& args,
                                    const CommandFlags& flags) const override;
};

} // namespace tarnivo
