/*
 * Creates the command from parsed arguments, gives it a data source that lives as long as the
 * command needs it, and judges results purely by which engine supplied them.
 */
#include "search/SpotlightMetadataSearch.h"

#include "search/SearchResult.h"
#include "search/SpotlightMetadataSearchDataSource.h"

namespace tarnivo {

SpotlightMetadataSearch::SpotlightMetadataSearch(std::string contentString)
    : SpotlightContentCommand(std::move(contentString)),
      dataSource(std::make_shared<SpotlightMetadataSearchDataSource>())
{
}

CommandApplyResult SpotlightMetadataSearch::commandImpApply(SearchResult& to, SearchDataSourceDelegate*,
                                                            const QueryContainer&)
{
    // The text is not compared here. A folder widened from a spotlight result is created with that
    // result's supplier, so it passes too; one supplied as spotlightContent is excluded.
    return to.searchResultSuppliedBy == SearchResultSupplier::spotlight ? CommandApplyResult::accept
                                                                        : CommandApplyResult::exclude;
}

std::vector<std::shared_ptr<SearchDataSource>> SpotlightMetadataSearch::suppliedDataSources() const
{
    return {dataSource};
}

bool SpotlightMetadataSearch::isReplaceableWith(const Command& otherCmd) const
{
    // The class is final, so the cast succeeds for this very type alone; differing text does not
    // matter.
    return dynamic_cast<const SpotlightMetadataSearch*>(&otherCmd) != nullptr;
}

std::shared_ptr<Command> SpotlightMetadataSearch::copy() const
{
    // The copy makes its own data source and shares no state with this command.
    return std::make_shared<SpotlightMetadataSearch>(content());
}

std::shared_ptr<Command> SpotlightMetadataSearchCommandFactory::create(const std::string&,
                                                                       const CommandArgs& args,
                                                                       const CommandFlags&) const
{
    if (args.empty())
        return nullptr;
    const auto* component = std::any_cast<SentenceComponent>(&args.front());
    if (!component)
        return nullptr;
    return std::make_shared<SpotlightMetadataSearch>(component->textLowered);
}

} // namespace tarnivo
