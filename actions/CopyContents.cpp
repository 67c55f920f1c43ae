/*
 * Runs each copy on a queue and brings progress, result and the end of its activity item back to
 * the main queue. A shared counter numbers the requests, and a result is written only if its
 * number is still the newest.
 */
#include "actions/CopyContents.h"

#include "core/MainQueue.h"

namespace tarnivo {

CopyContents::CopyContents(Environment environment) : environment(std::move(environment)) {}

// Waits because copies may still be running. What they have already posted can run later, since it
// holds its own references and never this object.
CopyContents::~CopyContents()
{
    waitForCopies();
}

std::string CopyContents::activityTitle(const std::filesystem::path& file)
{
    return "Copying contents of \"" + file.filename().string() + "\"...";
}

void CopyContents::copy(const std::filesystem::path& file, bool useOCR)
{
    // Numbered when asked, not when run: if copies 1 and 2 overlap and 2 answers first, the late
    // answer of 1 no longer matches the counter.
    const std::uint64_t asked = ++*lastAsked;
    auto item = ActivityItem::create(std::nullopt, activityTitle(file), "Copied", "", ActivityItem::Image::clipboard,
                                     true, {}, environment.activities);
    queue.addOperation([file, useOCR, item, asked, lastAsked = lastAsked, request = environment.request,
                        write = environment.writeClipboard] {
        const auto progress = [item](float percentage) {
            MainQueue::post([item, percentage] {
                item->setCurrentItemPercentage(percentage);
                item->save();
            });
        };
        const auto deliver = [asked, lastAsked, write](const CopyContentsImportsResult& result) {
            MainQueue::post([asked, lastAsked, write, result] {
                // An earlier copy that answers late never replaces a later one's text.
                if (asked == lastAsked->load() && write)
                    write(result);
            });
        };
        // Without a service an empty result is still delivered, so the request takes the same path
        // to the clipboard.
        if (request)
            request(file, useOCR, progress, deliver);
        else
            deliver(CopyContentsImportsResult{});
        MainQueue::post([item] { item->remove(); });
    });
}

void CopyContents::waitForCopies()
{
    queue.waitUntilAllOperationsAreFinished();
}

} // namespace tarnivo
