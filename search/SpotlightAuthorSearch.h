#pragma once

#include "search/SpotlightContentCommand.h"

#include "query/CommandFactory.h"

#include <memory>

namespace tarnivo {

class SpotlightAuthorSearchDataSource;

// "author": files whose people attributes (authors, composer, director ...) contain any of the given
// names. Its own engine supplies the results; every result passes it.
class SpotlightAuthorSearch final : public SpotlightContentCommand {
  public:
    explicit SpotlightAuthorSearch(std::string contentString);

    std::string commandToString() const override { return "author \"" + content() + "\""; }
    std::string commandExample() const override { return "author \"**" + content() + "**\""; }
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                       const QueryContainer& forQuery) override;
    bool commandStopsWordBasedSearches() const override { return true; }
    std::vector<std::shared_ptr<SearchDataSource>> suppliedDataSources() const override;
    bool isReplaceableWith(const Command& otherCmd) const override;
    std::shared_ptr<Command> copy() const override;

  private:
    std::shared_ptr<SpotlightAuthorSearchDataSource> dataSource;
};

class SpotlightAuthorSearchFactory final : public CommandFactory {
  public:
    std::vector<std::string> commandNames() const override { return {"author"}; }
    // The first value's lowered text as content; nothing when it is not a SentenceComponent.
    std::shared_ptr<Command> create(const std::string& commandName, const CommandArgs& args,
                                    const CommandFlags& flags) const override;
};

} // namespace tarnivo
