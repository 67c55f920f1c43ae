#pragma once

#include "core/Uuid.h"
#include "query/QueryContainer.h"
#include "query/QueryNameMatcher.h"
#include "query/SearchLocation.h"

#include <memory>
#include <optional>
#include <string_view>

namespace tarnivo {

// The query of one search: a parse (the query field's, shared as it is) bound to where to search and to
// whether names match by sound. Made on the thread that starts the search, then read from any thread
// without locks: nothing in it changes after the constructor.
class SearchQuery {
  public:
    // An "inside" command that names an existing folder searches there instead of `location`.
    SearchQuery(std::shared_ptr<const QueryContainer> parsed, std::optional<SearchLocation> location,
                bool soundex);
    // Parses `text` for this search alone.
    explicit SearchQuery(std::string_view text, std::optional<SearchLocation> location = std::nullopt,
                         bool soundex = false, const QueryParseContext& context = {});

    // A new identifier for every search, even of the same parse: a window drops what another search found.
    const Uuid& id() const { return id_; }
    const QueryContainer& parsed() const { return *parsed_; }
    const std::shared_ptr<const QueryContainer>& sharedParse() const { return parsed_; }
    const std::optional<SearchLocation>& whereLocation() const { return whereLocation_; }
    bool soundex() const { return soundex_; }
    const QueryNameMatcher& nameMatcher() const { return nameMatcher_; }
    // Whether a found item's path lies in the search's location, by the query's volumes or by the
    // ones given (a search asks for every result: it holds one snapshot of them).
    bool pathIsInQueryLocation(std::string_view path) const;
    bool pathIsInQueryLocation(std::string_view path, const VolumeModel& volumes) const;

  private:
    Uuid id_ = Uuid::random();
    std::shared_ptr<const QueryContainer> parsed_;
    std::optional<SearchLocation> whereLocation_;
    bool soundex_ = false;
    QueryNameMatcher nameMatcher_;
};

} // namespace tarnivo
