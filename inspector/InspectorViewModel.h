#pragma once

#include "core/ChangeObservers.h"
#include "core/OperationQueue.h"
#include "inspector/RestingRequest.h"
#include "platform/tags/FileLabels.h"
#include "protocol/FoundItem.h"
#include "results/UINode.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarnivo {

class LabelTagManager;

// What a window's inspector column shows for the rows the selection commands act on: nothing, one file
// or folder, several items, or one item found inside a file, every text made; a file's tags and image
// size are read in the background once the selection has rested on it for `loadDelay`, its digests on
// request. Main thread; made with create().
class InspectorViewModel : public std::enable_shared_from_this<InspectorViewModel> {
  public:
    static constexpr double loadDelay = RestingRequest::selectionRest;
    struct Tag {
        std::string name;
        std::optional<LabelColor> color;
        bool operator==(const Tag&) const = default;
    };
    struct Item {
        std::string url;
        std::string name;
        std::string kind;
        std::string sizeText;
        std::optional<std::string> created, modified, lastOpened;
        bool isFile = false;
        std::optional<std::string> dimensions;
        std::vector<Tag> tags;
        std::string path;
        std::optional<std::string> byteCountText;
        std::optional<std::string> typeIdentifier;
        bool operator==(const Item&) const = default;
    };
    struct FoundItemInfo {
        std::string title;
        FoundItem::Category type = FoundItem::Category::file;
        std::string category;
        std::string symbolName;
        std::string location;
        std::string containerName;
        std::string containerURL;
        bool isSummary = false;
        std::optional<std::string> sizeText, modifiedText, crcText;
        bool operator==(const FoundItemInfo&) const = default;
    };
    struct Multiple {
        std::int64_t count = 0;
        std::string totalSize;
        bool operator==(const Multiple&) const = default;
    };
    struct Empty {
        bool operator==(const Empty&) const = default;
    };
    using State = std::variant<Multiple, Item, FoundItemInfo, Empty>;

    struct HashRow {
        std::string label, value;
        bool operator==(const HashRow&) const = default;
    };
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Computing {
        bool operator==(const Computing&) const = default;
    };
    using HashState = std::variant<std::vector<HashRow>, Failed, Idle, Computing>;

    // What the model reads beyond the rows; tests give their own.
    struct Environment {
        LabelTagManager* tags = nullptr; // the known tags, which every read of a file's tags adds to (required)
        // "640 × 480" of an image file, none for anything else; null: no image is measured.
        std::function<std::optional<std::string>(const std::string& path)> imagePixelSize;
        // The type identifier of a path's extension among data types; null: none.
        std::function<std::optional<std::string>(const std::string& path)> typeIdentifier;
    };
    static std::shared_ptr<InspectorViewModel> create(Environment environment);

    const State& state() const { return state_; }
    const HashState& hashState() const { return hashState_; }
    // Told after every change of either.
    ChangeObservers changes;

    // The rows of the selection, while the inspector shows (`enabled`); a hidden one keeps what it had.
    void update(const std::vector<UINode::Ptr>& nodes, bool enabled);
    // The shown file's MD5, SHA-1 and SHA-256, read in the background; nothing unless one file shows.
    void computeHashes();

    Item makeItem(const std::string& url, const std::string& kind, const std::string& sizeText,
                  std::uint64_t byteCount, std::int64_t created, std::int64_t modified, std::int64_t lastOpened,
                  bool isFile) const;
    static FoundItemInfo makeFoundInfo(const FoundItem& item, const std::string& container);
    // Absent for 0 or less.
    static std::optional<std::string> dateText(std::int64_t seconds);
    // "1,234 bytes" in the locale's grouping; absent for 0.
    static std::optional<std::string> byteCountText(std::uint64_t bytes);
    static std::optional<LabelColor> tagColor(const std::string& name);
    // The three rows of a regular file, read a piece at a time; a "POSIX" error when it can't be read,
    // ECANCELED once `stop` is set.
    static Result<std::vector<HashRow>> computeCommonHashes(const std::string& path, const std::atomic<bool>& stop);

    // Digests under way stop, so a closing window never waits for a large file.
    ~InspectorViewModel();

  private:
    explicit InspectorViewModel(Environment environment) : environment(std::move(environment)) {}
    void publish();
    void loadTagsAndDimensions(const std::string& url);

    const Environment environment;
    State state_ = Empty{};
    HashState hashState_ = Idle{};
    std::optional<std::string> currentURL;
    RestingRequest rest{loadDelay};
    const std::shared_ptr<std::atomic<bool>> stopping = std::make_shared<std::atomic<bool>>(false);
    OperationQueue background{4, "Inspector"};
};

} // namespace tarnivo
