/*
 * Pairs a typed index query with the data source that answers it. The factory turns the first
 * command value into a command, the command hands out its own source, and its apply step then
 * admits only results which the spotlight supplier delivered.
 */
#include "search/SpotlightUserQueryCommand.h"

#include "search/SearchResult.h"
#include "search/SpotlightUserQueryDataSource.h"

namespace tarnivo {

SpotlightUserQueryCommand::SpotlightUserQueryCommand(std::string contentString)
    : SpotlightContentCommand(std::move(contentString)),
      dataSource(std::make_shared<SpotlightUserQueryDataSource>())
{
}

CommandApplyResult SpotlightUserQueryCommand::commandImpApply(SearchResult& to, SearchDataSourceDelegate*,
                                                              const QueryContainer&)
{
    return to.searchResultSuppliedBy == SearchResultSupplier::spotlight ? CommandApplyResult::accept
                                                                        : CommandApplyResult::exclude;
}

std::vector<std::shared_ptr<SearchDataSource>> SpotlightUserQueryCommand::suppliedDataSources() const
{
    // The same shared source is returned on each call, so callers work with one engine per
    // command.
    return {dataSource};
}

bool SpotlightUserQueryCommand::isReplaceableWith(const Command& otherCmd) const
{
    // Replaceable by type alone: the content of the two commands may differ.
    return dynamic_cast<const SpotlightUserQueryCommand*>(&otherCmd) != nullptr;
}

std::shared_ptr<Command> SpotlightUserQueryCommand::copy() const
{
    // The copy gets the text but a new data source through the constructor, so the two share no
    // engine.
    return std::make_shared<SpotlightUserQueryCommand>(content());
}

std::shared_ptr<Command> SpotlightUserQueryCommandFactory::create(const std::string&, const CommandArgs& args,
                                                                  const CommandFlags&) const
{
    if (args.empty())
        return nullptr;
    // The pointer form of any_cast gives null for a value of another type, where the reference
    // form would throw.
    const auto* component = std::any_cast<SentenceComponent>(&args.front());
    if (!component)
        return nullptr;
    return std::make_shared<SpotlightUserQueryCommand>(component->textOriginalCase);
}

} // namespace tarnivo
