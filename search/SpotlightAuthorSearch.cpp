/*
 * Builds the command from the first parsed argument and pairs it with one data source, made at
 * construction and handed out on every request; a copy gets a source of its own.
 */
#include "search/SpotlightAuthorSearch.h"

#include "search/SpotlightAuthorSearchDataSource.h"

namespace tarnivo {

SpotlightAuthorSearch::SpotlightAuthorSearch(std::string contentString)
    : SpotlightContentCommand(std::move(contentString)),
      dataSource(std::make_shared<SpotlightAuthorSearchDataSource>())
{
}

CommandApplyResult SpotlightAuthorSearch::commandImpApply(SearchResult&, SearchDataSourceDelegate*,
                                                          const QueryContainer&)
{
    return CommandApplyResult::accept;
}

std::vector<std::shared_ptr<SearchDataSource>> SpotlightAuthorSearch::suppliedDataSources() const
{
    return {dataSource};
}

bool SpotlightAuthorSearch::isReplaceableWith(const Command& otherCmd) const
{
    return dynamic_cast<const SpotlightAuthorSearch*>(&otherCmd) != nullptr;
}

std::shared_ptr<Command> SpotlightAuthorSearch::copy() const
{
    // Takes the text as it stands now: a later setContent() on either command does not reach the
    // other, and observers are not carried over.
    return std::make_shared<SpotlightAuthorSearch>(content());
}

std::shared_ptr<Command> SpotlightAuthorSearchFactory::create(const std::string&, const CommandArgs& args,
                                                              const CommandFlags&) const
{
    if (args.empty())
        return nullptr;
    // The pointer form of any_cast yields null on another type instead of throwing.
    const auto* component = std::any_cast<SentenceComponent>(&args.front());
    if (!component)
        return nullptr;
    return std::make_shared<SpotlightAuthorSearch>(component->textLowered);
}

} // namespace tarnivo
