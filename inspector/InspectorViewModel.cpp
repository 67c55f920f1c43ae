/*
 * Turns the selection into the state an inspector shows: nothing, a sum over several nodes, a
 * found item, or one file. For a single file the basic facts are published at once; tags and pixel
 * size follow after a rest, and digests when asked for, both worked out on the background queue.
 * Those results are posted to the main thread and applied only while the model lives and
 * currentURL is still their path. So each change of selection must set or clear currentURL, and
 * each change of state ends with publish().
 */
#include "inspector/InspectorViewModel.h"

#include "core/ByteCountFormatter.h"
#include "core/MainQueue.h"
#include "core/StringUtils.h"
#include "inspector/FileDigests.h"
#include "platform/fs/PathText.h"
#include "platform/tags/LabelTagManager.h"
#include "query/DAZDateFormatter.h"

#include <cstdio>
#include <limits>

namespace tarnivo {

namespace {

struct CategoryTexts {
    const char* category;
    const char* symbol;
};

CategoryTexts categoryTexts(FoundItem::Category category)
{
    // There is no default case, so a compiler can warn when a category is added; the return after
    // the switch covers values outside the enumeration.
    switch (category) {
    case FoundItem::Category::file:
        return {"File", "doc"};
    case FoundItem::Category::directory:
        return {"Folder", "folder"};
    case FoundItem::Category::link:
        return {"Symbolic Link", "link"};
    case FoundItem::Category::summary:
        return {"Text Match", "text.quote"};
    case FoundItem::Category::row:
        return {"Database Row", "tablecells"};
    case FoundItem::Category::message:
        return {"Notice", "info.circle"};
    }
    return {"File", "doc"};
}

} // namespace

// The model must be owned by a shared_ptr: background work holds weak_from_this(), which is empty
// without one, and the results would be dropped.
std::shared_ptr<InspectorViewModel> InspectorViewModel::create(Environment environment)
{
    return std::shared_ptr<InspectorViewModel>(new InspectorViewModel(std::move(environment)));
}

InspectorViewModel::~InspectorViewModel()
{
    *stopping = true;
    // The flag set above is the one a running digest polls, so that digest ends before its next
    // read.
    background.cancelAllOperations();
}

void InspectorViewModel::publish()
{
    changes.notify();
}

void InspectorViewModel::update(const std::vector<UINode::Ptr>& nodes, bool enabled)
{
    // While disabled, the last state stays and nobody is notified.
    if (!enabled)
        return;
    // Whatever the new selection is, the request waiting for the old one must not start.
    rest.reset();
    if (nodes.size() != 1) {
        // Without a current path, late tags and digests of the earlier file match nothing and are
        // dropped.
        currentURL.reset();
        hashState_ = Idle{};
        if (nodes.empty()) {
            state_ = Empty{};
        } else {
            std::uint64_t total = 0;
            // The sum stops at the largest value instead of wrapping round. The test subtracts
            // first, since the addition itself could overflow: were the limit 255, a total of 200
            // and a size of 100 would compare 200 with 155 and give 255.
            for (const auto& node : nodes)
                total = total > std::numeric_limits<std::uint64_t>::max() - node->totalSize()
                            ? std::numeric_limits<std::uint64_t>::max()
                            : total + node->totalSize();
            state_ = Multiple{static_cast<std::int64_t>(nodes.size()), byteCountFileText(total)};
        }
        publish();
        return;
    }
    const auto& node = *nodes.front();
    // A found item lies inside the node's file, so fileURL is passed on as its container. No tags
    // or digests are loaded for it.
    if (node.foundItem) {
        currentURL.reset();
        hashState_ = Idle{};
        state_ = makeFoundInfo(*node.foundItem, node.fileURL);
        publish();
        return;
    }
    // Digests already shown survive an update for the same path; another path starts again from
    // idle.
    if (currentURL != node.fileURL)
        hashState_ = Idle{};
    currentURL = node.fileURL;
    state_ = makeItem(node.fileURL, node.displayKind(), node.displayTotalSize(), node.totalSize(),
                      node.creationDate, node.modificationDate, node.lastAccessDate, node.isLeaf());
    publish();
    // Each update makes the item anew, so even the same file is read again.
    rest.ask(node.fileURL, [this](const std::string& url) { loadTagsAndDimensions(url); });
}

void InspectorViewModel::loadTagsAndDimensions(const std::string& url)
{
    // The tag list and the measuring function are copied into the operation, so the background
    // thread does not touch the model. The weak pointer lets the model go while work is waiting.
    background.addOperation([weak = weak_from_this(), url, tagList = environment.tags,
                             measure = environment.imagePixelSize] {
        std::vector<Tag> tags;
        for (auto& name : tagList->labels(url)) {
            auto color = tagColor(name);
            tags.push_back({std::move(name), color});
        }
        auto dimensions = measure ? measure(url) : std::nullopt;
        MainQueue::post([weak, url, tags = std::move(tags), dimensions = std::move(dimensions)] {
            const auto self = weak.lock();
            if (!self || self->currentURL != url)
                return;
            auto* item = std::get_if<Item>(&self->state_);
            if (!item)
                return;
            // Both fields are set before the one notification, so observers never see the tags
            // without the size.
            item->tags = tags;
            item->dimensions = dimensions;
            self->publish();
        });
    });
}

void InspectorViewModel::computeHashes()
{
    const auto* item = std::get_if<Item>(&state_);
    if (!item)
        return;
    // Published before the work is queued, so the view shows it under way even when other
    // operations are ahead.
    hashState_ = Computing{};
    publish();
    background.addOperation([weak = weak_from_this(), url = item->url, stop = stopping] {
        auto result = computeCommonHashes(url, *stop);
        MainQueue::post([weak, url, result = std::move(result)] {
            const auto self = weak.lock();
            if (!self || self->currentURL != url)
                return;
            if (result)
                self->hashState_ = result.value();
            else
                self->hashState_ = Failed{result.error().message};
            self->publish();
        });
    });
}

// Builds the part that is known without reading the file; tags and dimensions stay unset until
// loadTagsAndDimensions() fills them in.
InspectorViewModel::Item InspectorViewModel::makeItem(const std::string& url, const std::string& kind,
                                                      const std::string& sizeText, std::uint64_t byteCount,
                                                      std::int64_t created, std::int64_t modified,
                                                      std::int64_t lastOpened, bool isFile) const
{
    Item item;
    item.url = url;
    item.name = lastPathComponent(url);
    item.kind = kind;
    item.sizeText = sizeText;
    item.created = dateText(created);
    item.modified = dateText(modified);
    item.lastOpened = dateText(lastOpened);
    item.isFile = isFile;
    item.path = url;
    item.byteCountText = byteCountText(byteCount);
    if (environment.typeIdentifier)
        item.typeIdentifier = environment.typeIdentifier(url);
    return item;
}

InspectorViewModel::FoundItemInfo InspectorViewModel::makeFoundInfo(const FoundItem& item,
                                                                    const std::string& container)
{
    const auto texts = categoryTexts(item.type);
    FoundItemInfo info;
    info.title = item.title;
    info.type = item.type;
    info.category = texts.category;
    info.symbolName = texts.symbol;
    info.location = item.location;
    info.containerName = lastPathComponent(container);
    info.containerURL = container;
    info.isSummary = item.type == FoundItem::Category::summary;
    // A size of zero shows no text at all.
    if (item.size > 0)
        info.sizeText = byteCountFileText(item.size);
    info.modifiedText = dateText(item.modified);
    if (item.crc32) {
        // Eight digits and the closing zero byte. The format pads with zeros, so 0x1a2b becomes
        // "00001A2B".
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(*item.crc32));
        info.crcText = hex;
    }
    return info;
}

std::optional<std::string> InspectorViewModel::dateText(std::int64_t seconds)
{
    // Zero and negative times count as no date.
    if (seconds <= 0)
        return std::nullopt;
    // The result columns' texts; one formatter per thread, as it keeps the day around now.
    static thread_local const DAZDateFormatter dates(DateFormatStyle::mediumStyle, DateFormatStyle::shortStyle);
    return dates.dateToString(static_cast<Date>(seconds));
}

std::optional<std::string> InspectorViewModel::byteCountText(std::uint64_t bytes)
{
    if (bytes == 0)
        return std::nullopt;
    // Sizes beyond the signed range are shown as its largest value; a plain cast would turn them
    // negative.
    const auto shown = static_cast<std::int64_t>(
        std::min<std::uint64_t>(bytes, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
    return decimal(shown) + " bytes";
}

std::optional<LabelColor> InspectorViewModel::tagColor(const std::string& name)
{
    // The two lists are matched by position: the name at index 2 has the colour at index 2. A name
    // past the end of the colours, or in neither list, has none.
    const auto& names = fileLabelNames();
    const auto& colors = fileLabelColors();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return i < colors.size() ? std::optional<LabelColor>(colors[i]) : std::nullopt;
    return std::nullopt;
}

Result<std::vector<InspectorViewModel::HashRow>> InspectorViewModel::computeCommonHashes(const std::string& path,
                                                                                      const std::atomic<bool>& stop)
{
    using Digest::Algorithm;
    // The digests come back in the order asked for, and the labels below rely on it: index 0 is
    // MD5, 1 is SHA-1, 2 is SHA-256. Change both places together.
    auto digests = digestFile(path, {Algorithm::md5, Algorithm::sha1, Algorithm::sha256}, stop);
    if (!digests)
        return digests.error();
    const auto& hex = digests.value().hex;
    return std::vector<HashRow>{{"MD5", hex[0]}, {"SHA-1", hex[1]}, {"SHA-256", hex[2]}};
}

} // namespace tarnivo
