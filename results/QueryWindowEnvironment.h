#pragma once

#include "core/MyEnvironment.h"

#include <memory>

namespace tarnivo {

class QueryContainer;

// What a window's rows read of their window through MyEnvironment: the query whose results they
// show. The query window registers itself under currentQueryKey() for its window; rows of other
// windows find nothing there and highlight nothing.
class QueryWindowEnvironment {
  public:
    virtual ~QueryWindowEnvironment() = default;
    virtual std::shared_ptr<const QueryContainer> currentQuery() const = 0;

    using QueryKeyPath = KeyPath<QueryWindowEnvironment, std::shared_ptr<const QueryContainer>>;
    static const QueryKeyPath& currentQueryKey()
    {
        static const QueryKeyPath key("QueryWindowEnvironment", "currentQuery",
                                      [](const QueryWindowEnvironment& e) { return e.currentQuery(); });
        return key;
    }
};

} // namespace tarnivo
