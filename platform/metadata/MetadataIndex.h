#pragma once

#include "core/Clock.h"
#include "platform/metadata/MetadataQuery.h"

#include <memory>
#include <optional>
#include <string>

namespace tarnivo {

// The desktop's metadata index, which metadata queries ask.
class MetadataIndex {
  public:
    virtual ~MetadataIndex() = default;
    // The index queries use: the session's file indexer, or without a session bus an index that finds
    // nothing. Never waits for the bus: the connection is made on the index's own thread, and without an
    // indexer every query finishes gathering with nothing.
    // Process-wide: the session has one file indexer.
    static std::shared_ptr<MetadataIndex> shared();
    // Replaces the shared index (tests give a private store; nullptr goes back to the session's).
    static void setShared(std::shared_ptr<MetadataIndex> index);

    // False for the stand-in of a session without an index.
    virtual bool hasIndex() const = 0;
    virtual std::shared_ptr<MetadataQuery> makeQuery() = 0;

    // One indexed file's value of a single-valued attribute of the file itself (its name, size or
    // dates), looked up at once without a live query. Waits for the index: never on the main thread.
    // None when the index does not hold the file, the file has no such value, or the attribute is of
    // another kind.
    virtual std::optional<MetadataValue> valueOfFile(const std::string& path,
                                                     const std::string& attribute) = 0;
    // When the index saw the file last used (kMDItemLastUsedDate), under the same terms.
    std::optional<Clock::Date> lastUsedDate(const std::string& path);
};

} // namespace tarnivo
