#pragma once

#include "platform/metadata/MetadataIndex.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace tarnivo {

// Raised when a Tracker store cannot be opened or updated.
class TrackerIndexError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The metadata index kept by Tracker 3: the session's file indexer, or a private store. Its queries
// are SPARQL over the Nepomuk ontology; the store is driven from a thread of its own, so no call
// blocks on the main thread and results reach the main queue.
class TrackerMetadataIndex final : public MetadataIndex {
  public:
    // The session's file indexer over D-Bus, or nullptr when the session has none. Waits for the bus.
    static std::shared_ptr<TrackerMetadataIndex> connectToSession();
    // The same without waiting: nullptr only when the session has no bus at all; otherwise the attempt
    // runs on the index's thread, and without an indexer every query finishes gathering with nothing.
    static std::shared_ptr<TrackerMetadataIndex> connectToSessionLater();
    // A private store with the Nepomuk ontology in `folder` (created if needed); throws TrackerIndexError.
    static std::shared_ptr<TrackerMetadataIndex> openLocalStore(const std::string& folder);

    ~TrackerMetadataIndex() override;

    // Waits for the connection attempt of a session index.
    bool hasIndex() const override;
    std::shared_ptr<MetadataQuery> makeQuery() override;
    std::optional<MetadataValue> valueOfFile(const std::string& path, const std::string& attribute) override;

    // Runs a SPARQL update and waits for it (tests fill private stores this way); throws TrackerIndexError.
    void update(const std::string& sparql);

    struct Impl;

  private:
    explicit TrackerMetadataIndex(std::shared_ptr<Impl> impl);

    std::shared_ptr<Impl> impl_;
};

} // namespace tarnivo
