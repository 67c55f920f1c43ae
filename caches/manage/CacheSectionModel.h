#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ChangeObservers.h"
#include "core/Uuid.h"

namespace tarnivo {

class ContentIndex;

enum class CacheViewerSearchMode { includes, startsWith };

// One row of the Cache Viewer's paths: a stored item or document.
struct FSPathItem {
    std::string path;
    bool isDirectory = false;
    bool operator==(const FSPathItem&) const = default;
    // The path as shown: without a leading "/Volumes".
    std::string displayPath() const;
};

// A list's entries that share a first character.
struct EntryGroup {
    std::string key;
    std::vector<std::string> entries;
    bool operator==(const EntryGroup&) const = default;
};

// One list of the Cache Viewer: the words of a cache's documents, or the names of its files and folders.
// It loads a cache's entries in the background (once per cache while they are not empty), filters
// them by a text off the main thread (a newer filter supersedes an older one) and lists the paths
// behind the selected entry. Every published change reaches `changeObservers` on the main thread;
// `setLoading` hears true when background work starts and false when it ends. Made with create().
class CacheSectionModel : public std::enable_shared_from_this<CacheSectionModel> {
  public:
    enum class Kind { words, fsItems };

    virtual ~CacheSectionModel() = default;
    CacheSectionModel(const CacheSectionModel&) = delete;
    CacheSectionModel& operator=(const CacheSectionModel&) = delete;

    const std::vector<std::string>& entries() const { return *entries_; }
    const std::optional<std::string>& selected() const { return selected_; }
    void setSelected(std::optional<std::string> entry);
    const std::vector<FSPathItem>& paths() const { return paths_; }
    void clearPaths();
    const std::vector<std::string>& filtered() const { return *filtered_; }
    const std::vector<EntryGroup>& grouped() const { return *grouped_; }
    ChangeObservers changeObservers;
    std::function<void(bool)> setLoading;

    void load(const std::shared_ptr<ContentIndex>& cache);
    void applyFilter(const std::string& text, CacheViewerSearchMode mode);
    void loadPaths(const std::shared_ptr<ContentIndex>& cache);

    // "#" for digits and punctuation but ".", else the first character lowered, then upper-cased.
    static std::string groupingKey(std::string_view entry);
    static std::vector<EntryGroup> makeGroups(const std::vector<std::string>& entries);

  protected:
    explicit CacheSectionModel(Kind kind) : kind(kind) {}

  private:
    struct Loaded;
    void loading(bool on);
    void changed() { changeObservers.notify(); }

    const Kind kind;
    // Lists of a million entries are shared, never copied, between the load, the filters and the views.
    using Entries = std::shared_ptr<const std::vector<std::string>>;
    using Groups = std::shared_ptr<const std::vector<EntryGroup>>;
    static const Entries noEntries;
    static const Groups noGroups;
    Entries entries_ = noEntries;
    std::optional<std::string> selected_;
    std::vector<FSPathItem> paths_;
    Entries filtered_ = noEntries;
    Groups grouped_ = noGroups;
    std::string lastQuery;
    CacheViewerSearchMode lastMode = CacheViewerSearchMode::startsWith;
    std::optional<Uuid> loadedCacheID;
    // The cache of the latest load: an answer for any other cache comes too late and is dropped.
    std::optional<Uuid> chosenCacheID;
    std::shared_ptr<const Loaded> loaded; // shared with filter jobs, never changed once made
    std::shared_ptr<std::atomic<bool>> filterCancelled;
};

class WordsSectionModel final : public CacheSectionModel {
  public:
    static std::shared_ptr<WordsSectionModel> create();

  private:
    WordsSectionModel() : CacheSectionModel(Kind::words) {}
};

class FSItemsSectionModel final : public CacheSectionModel {
  public:
    static std::shared_ptr<FSItemsSectionModel> create();

  private:
    FSItemsSectionModel() : CacheSectionModel(Kind::fsItems) {}
};

} // namespace tarnivo
