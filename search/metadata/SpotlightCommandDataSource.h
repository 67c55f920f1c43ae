#pragma once

#include "core/Locked.h"
#include "protocol/SearchDataSource.h"
#include "query/SearchQuery.h"
#include "search/metadata/SpotlightQuery.h"

#include <memory>
#include <string>

namespace tarnivo {

// What the engines of the metadata-index commands share: one metadata query, performed once, whose
// every list (the end signal included) goes to the search's delegate.
class SpotlightCommandDataSource : public SearchDataSource {
  public:
    SearchResultSupplier type() const override { return SearchResultSupplier::spotlight; }
    void searchShouldStop() override;

  protected:
    // Without a query, one on the shared index, made when the search runs: making the engine opens
    // nothing.
    explicit SpotlightCommandDataSource(std::shared_ptr<SpotlightQuery> query);

    // Runs `text` over the query's location until the metadata query stops. A text that is not a
    // predicate (empty content included) is reported to the delegate as an invalid query.
    void performQuery(const std::string& text, const SearchQuery& query, SearchDataSourceDelegate& delegate,
                      SearchResultSupplier supplier = SearchResultSupplier::spotlight,
                      bool searchResultMatchUsingContent = false);
    // The engine's whole search: the query text `toText` makes of the content of the query's
    // `CommandType`, performed; nothing when the query holds no such command.
    template <class CommandType, class ToText>
    void searchForCommand(const SearchQuery& query, SearchDataSourceDelegate& delegate, ToText toText)
    {
        if (const auto command = query.parsed().findCommand<CommandType>())
            performQuery(toText(command->content()), query, delegate);
    }

  private:
    struct State {
        std::shared_ptr<SpotlightQuery> query;
        bool stopped = false;
    };
    Locked<State> state;
};

} // namespace tarnivo
