#pragma once

#include "platform/metadata/MetadataPredicate.h"
#include "platform/metadata/NepomukMapping.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tarnivo {

// A SPARQL query for the file indexer's store. Every constant is a named parameter (~name) bound
// separately, so no text from a predicate ever becomes part of the query.
struct TrackerQueryText {
    // A path that is bound as its file URI (the form nie:url holds).
    struct FileURI {
        std::string path;
        bool operator==(const FileURI&) const = default;
    };
    using Value = std::variant<std::string, std::int64_t, double, MetadataDate, FileURI>;
    struct Binding {
        std::string name;
        Value value;
        bool operator==(const Binding&) const = default;
    };

    std::string sparql;
    std::vector<Binding> bindings;
    // Result columns: ?u, ?url, ?isFolder, then one per entry here, in order.
    std::vector<const NepomukMapping*> columns;
};

// Turns a predicate and search scopes into the query that selects the matching indexed files. The
// query may select more than the predicate matches (some comparisons have no exact SPARQL form); the
// caller matches each row with the predicate, which is why every attribute it reads is a column.
class TrackerQueryTranslator {
  public:
    // Attributes every result carries besides its path.
    static const std::vector<std::string>& resultAttributes();

    // scopes: folder paths; an item must lie inside one of them. Empty: the whole index.
    static TrackerQueryText translate(const MetadataPredicate& predicate,
                                      const std::vector<std::string>& scopes);
};

} // namespace tarnivo
