#pragma once

#include "core/Clock.h"
#include "core/DefaultsStore.h"
#include "core/Locked.h"
#include "core/SerialQueue.h"
#include "inspector/RestingRequest.h"
#include "results/ThumbnailLoading.h"
#include "results/UINode.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tarnivo {

// The hover preview of the results lists: the beginning of a row's text when it has text, else its
// thumbnail, for the row the pointer rests on (its name or icon) or the row selected, while
// "hoverPreviews" is on. One manager for every window (the program makes it and hands it to each query
// window); each window hears only its own previews. A load starts once the row has rested `restDelay`,
// the newest asked for first; what arrives for a row left meanwhile is dropped. Main thread, but for the
// loads on the manager's own queue.
class HoverPreview {
  public:
    static constexpr const char* enabledKey = "hoverPreviews";
    static constexpr const char* toldKey = "hoverPreviewsToggleFirstTime";
    static constexpr double restDelay = RestingRequest::selectionRest;
    static constexpr std::int64_t maxTextLength = 4096;
    static constexpr double textCacheLifetime = 3600;
    static constexpr double thumbnailPoints = 128;

    struct Content {
        enum class Kind { none, text, image } kind = Kind::none;
        std::string text;
        ImageRef image;
    };
    struct Environment {
        DefaultsStore* defaults = nullptr; // null: the standard store
        // Whether the file's text can be taken out without text recognition; null: never.
        std::function<bool(const std::string& path)> hasText;
        // The first `maxLength` characters of the file's text, none when it has none. Blocks.
        std::function<std::optional<std::string>(const std::string& path, std::int64_t maxLength)> extract;
        ThumbnailLoading* thumbnails = nullptr; // null: the installed loader
        double scale = 2;                        // pixels per point of the thumbnails
        std::shared_ptr<const Clock> clock = Clock::shared();
    };
    explicit HoverPreview(Environment environment);
    ~HoverPreview();

    bool previewsEnabled() const;
    // Switches the previews; true the first time ever, when the caller explains them.
    bool toggle();

    using Show = std::function<void(const Content&)>;
    // What a window shows; it goes with the window.
    void addWindow(const void* window, Show show);
    void removeWindow(const void* window);
    // The row under the pointer or selected in the window's list (null: none, which hides).
    void rowChanged(const void* window, const UINode::Ptr& row);

  private:
    void load(const void* window, const std::string& path, std::int64_t modified);
    void deliver(const void* window, const Content& content);
    ThumbnailLoading& thumbnails() const;
    std::optional<std::string> cachedText(const std::string& path);

    const Environment environment_;
    std::map<const void*, Show> windows;
    UINode::Ptr currentRow;
    std::string latestURL;
    ThumbnailLoading::TokenRef thumbnailToken;
    RestingRequest rest{restDelay};
    struct TextCache {
        std::map<std::string, std::string> texts;
        Clock::Uptime emptied;
    };
    const std::shared_ptr<Locked<TextCache>> textCache;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    SerialQueue queue{"HoverPreview"};
};

} // namespace tarnivo
