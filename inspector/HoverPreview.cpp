/*
 * Brings a row's text or thumbnail to the window that shows it. rowChanged() waits for the pointer
 * to rest, then load() answers from the text cache or sends the blocking extraction to the queue;
 * files without text go on to the thumbnail loader. Answers return on the main thread, where their
 * path is compared with latestURL before their content is shown. The text cache is the only data
 * both threads use, and it sits behind a lock.
 */
#include "inspector/HoverPreview.h"

#include "core/MainQueue.h"

#include <cctype>

namespace tarnivo {

namespace {

// Strips white space and control characters from both ends; text made only of these becomes empty.
// The casts matter because std::isspace is undefined for negative char values.
std::string trimmed(const std::string& text)
{
    const auto blank = [](unsigned char c) { return std::isspace(c) || std::iscntrl(c); };
    std::size_t start = 0, end = text.size();
    while (start < end && blank(static_cast<unsigned char>(text[start])))
        ++start;
    while (end > start && blank(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(start, end - start);
}

} // namespace

// The cache reads the clock from environment_, as the parameter has been moved from by then. This
// needs environment_ declared before textCache.
HoverPreview::HoverPreview(Environment environment)
    : environment_(std::move(environment)),
      textCache(std::make_shared<Locked<TextCache>>(TextCache{{}, environment_.clock->uptime()}))
{
}

HoverPreview::~HoverPreview()
{
    *alive = false;
    // Blocks already posted to the main thread are not reached by this; they find the alive flag
    // false or gone and return.
    queue.cancelAllOperations();
}

bool HoverPreview::previewsEnabled() const
{
    return (environment_.defaults ? *environment_.defaults : DefaultsStore::standard()).boolValue(enabledKey);
}

// True comes once per defaults store: the told key is set then and is not cleared here.
bool HoverPreview::toggle()
{
    auto& defaults = environment_.defaults ? *environment_.defaults : DefaultsStore::standard();
    defaults.set(enabledKey, !defaults.boolValue(enabledKey));
    if (defaults.boolValue(toldKey))
        return false;
    defaults.set(toldKey, true);
    return true;
}

void HoverPreview::addWindow(const void* window, Show show)
{
    windows[window] = std::move(show);
}

void HoverPreview::removeWindow(const void* window)
{
    windows.erase(window);
}

void HoverPreview::rowChanged(const void* window, const UINode::Ptr& row)
{
    if (!previewsEnabled())
        return;
    if (!row) {
        currentRow.reset();
        rest.reset();
        deliver(window, {});
        return;
    }
    // The same node reported again must not restart the delay.
    if (currentRow == row)
        return;
    currentRow = row;
    rest.ask(row->fileURL, [this, window, modified = row->modificationDate](const std::string& path) {
        load(window, path, modified);
    });
}

std::optional<std::string> HoverPreview::cachedText(const std::string& path)
{
    return textCache->access([&](TextCache& cache) -> std::optional<std::string> {
        // Emptied once an hour, so an edited file shows its new text before long.
        const auto now = environment_.clock->uptime();
        // The age counts from the last emptying, not from each entry: a text stored after 59
        // minutes stays for one.
        if (now - cache.emptied >= secondsToDuration(textCacheLifetime)) {
            cache.texts.clear();
            cache.emptied = now;
        }
        const auto found = cache.texts.find(path);
        return found == cache.texts.end() ? std::nullopt : std::optional(found->second);
    });
}

void HoverPreview::load(const void* window, const std::string& path, std::int64_t modified)
{
    // Set before anything else, so that answers for an earlier path no longer match.
    latestURL = path;
    if (thumbnailToken) {
        thumbnails().cancel(thumbnailToken);
        thumbnailToken.reset();
    }
    if (auto text = cachedText(path)) {
        deliver(window, {Content::Kind::text, std::move(*text), nullptr});
        return;
    }
    queue.cancelAllOperations();
    // The environment's functions and the cache are captured by value, so the work on the queue
    // never goes through `this`. Only the posted blocks do, after checking the alive flag.
    queue.addOperation([this, window, path, modified, weak = std::weak_ptr(alive), cache = textCache,
                        hasText = environment_.hasText, extract = environment_.extract] {
        if (!hasText || !hasText(path)) {
            // The token and latestURL belong to the main thread, so the thumbnail is asked for
            // there.
            MainQueue::post([this, window, path, modified, weak] {
                const auto live = weak.lock();
                if (!live || !*live || latestURL != path)
                    return;
                const auto answered = [this, window, path, weak](const Content& content) {
                    const auto still = weak.lock();
                    if (!still || !*still || latestURL != path)
                        return;
                    // This load has ended, so the next one has nothing to cancel.
                    thumbnailToken.reset();
                    deliver(window, content);
                };
                thumbnailToken = thumbnails().load(
                    path, modified, thumbnailPoints, environment_.scale,
                    [answered](const ImageRef& image) { answered({Content::Kind::image, {}, image}); },
                    [answered] { answered({}); });
            });
            return;
        }
        Content content;
        if (auto text = extract ? extract(path, maxTextLength) : std::nullopt) {
            content = {Content::Kind::text, trimmed(*text), nullptr};
            // Stored even when the row has been left, which spares the work on a return. A file
            // that gave no text is not stored and is asked again.
            cache->access([&](TextCache& c) { c.texts[path] = content.text; });
        }
        MainQueue::post([this, window, path, weak, content = std::move(content)] {
            const auto live = weak.lock();
            if (live && *live)
                deliver(window, latestURL == path ? content : Content{});
        });
    });
}

ThumbnailLoading& HoverPreview::thumbnails() const
{
    if (environment_.thumbnails)
        return *environment_.thumbnails;
    return *ThumbnailLoading::shared();
}

void HoverPreview::deliver(const void* window, const Content& content)
{
    // The pointer serves only as a key and is never followed, so an answer for a removed window
    // finds no entry and ends here.
    if (const auto found = windows.find(window); found != windows.end())
        found->second(content);
}

} // namespace tarnivo
