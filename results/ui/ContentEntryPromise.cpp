/*
 * Turns dragged rows into a list of file URLs, extracting archive members when the drop asks for
 * the data. retrieveData() calls writeMembers(), which queues one extraction per promise and waits
 * in a nested event loop. Each completion comes back through the main queue, and the last one ends
 * the loop. The URLs are then built in row order and kept, so later requests get the same list. A
 * shared flag links the window's close to the running extractions.
 */
#include "results/ui/ContentEntryPromise.h"

#include "core/ActivityController.h"
#include "core/ActivityItem.h"
#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "protocol/ContainerBrowser.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <atomic>

namespace tarnivo {

ContentEntryPromiseDelegate& ContentEntryPromiseDelegate::shared()
{
    // Allocated once and not deleted, so no destructor runs for its queue at program exit.
    static auto* delegate = new ContentEntryPromiseDelegate;
    return *delegate;
}

void ContentEntryPromiseDelegate::writePromise(ContentEntryPromise promise,
                                               std::function<void(Result<std::string>)> completion)
{
    queue.addOperation([promise = std::move(promise), completion = std::move(completion)] {
        // Tested before the Activity item exists and before any status is sent, so this failure
        // has nothing to take back.
        if (!ContainerBrowsers::canBrowse(promise.container)) {
            completion(Error{"Archive", 0, "no reader for " + promise.container});
            return;
        }
        auto item =
            ActivityItem::create(std::nullopt, "Extracting", "Extracted", "Extracting",
                                 ActivityItem::Image::document, false, {}, ActivityController::shared());
        // Shared because the item's cancel function can outlive this operation. The main thread
        // sets the flag and the extraction polls it.
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        const std::filesystem::path target = promise.container + "/" + promise.entryPath;
        MainQueue::post([item, cancelled, target] {
            item->setCancelFunc([cancelled](ActivityItem&) { cancelled->store(true); });
            item->setCurrentItemTarget(target);
            item->setCurrentItemPercentage(0);
            item->save();
        });
        promise.status(promise.name, std::nullopt);
        // Both functions refer to this operation's own variables, so the progress object is valid
        // just for the extraction call below.
        const ContentProgress progress{
            [&](float percent) {
                MainQueue::post([item, percent] {
                    item->setCurrentItemPercentage(percent);
                    item->save();
                });
                promise.status(promise.name, percent);
            },
            [&] { return cancelled->load() || promise.isWindowGone(); }};
        auto file = ContainerBrowsers::extractToTemporaryFolder(promise.container, promise.entryPath,
                                                               ContainerExtractionFolder::open, progress);
        // The result is handed over first, then the window's status and the Activity item are
        // cleared, whether the extraction succeeded or not.
        completion(std::move(file));
        promise.status(std::nullopt, std::nullopt);
        MainQueue::post([item] { item->remove(); });
    });
}

namespace {

// Holds the window's close while members are written, and asks the writes to stop instead.
class CloseHold final : public QObject {
  public:
    CloseHold(QWidget* window, std::shared_ptr<std::atomic<bool>> gone) : window(window), gone(std::move(gone))
    {
        if (window)
            window->installEventFilter(this);
    }
    ~CloseHold() override
    {
        if (!window)
            return;
        // The filter has to go before the window is closed again, or it would swallow that close
        // too. The zero timer delays the close until control is back in an event loop, and the
        // window as its context drops the call if the window is destroyed first.
        window->removeEventFilter(this);
        if (closeAsked)
            QTimer::singleShot(0, window, [window = window] {
                if (window)
                    window->close();
            });
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        // The close is remembered for the destructor, and the flag makes the extractions' cancel
        // test true. Returning true keeps the event from the window, which stays open for now.
        closeAsked = true;
        gone->store(true);
        event->ignore();
        return true;
    }

  private:
    QPointer<QWidget> window;
    std::shared_ptr<std::atomic<bool>> gone;
    bool closeAsked = false;
};

} // namespace

DraggedRowsMimeData::DraggedRowsMimeData(std::vector<DraggedRow> dragged, QWidget* window)
    : rows(std::move(dragged)), window(window), windowGone(std::make_shared<std::atomic<bool>>(false))
{
    // Each promise's own test is kept inside the new one, which also answers true once this drag's
    // flag is set. The flag is captured as a shared pointer, so a running extraction can read it
    // after this object is gone.
    for (auto& row : rows)
        if (auto* promise = std::get_if<ContentEntryPromise>(&row))
            promise->isWindowGone = [gone = windowGone, inner = std::move(promise->isWindowGone)] {
                return gone->load() || (inner && inner());
            };
}

QStringList DraggedRowsMimeData::formats() const
{
    return {"text/uri-list"};
}

bool DraggedRowsMimeData::hasFormat(const QString& mimeType) const
{
    return mimeType == "text/uri-list";
}

QVariant DraggedRowsMimeData::retrieveData(const QString& mimeType, QMetaType) const
{
    if (mimeType != "text/uri-list")
        return {};
    // A request that arrives during the writing returns from here at once, finds no list yet and
    // gets an empty one.
    writeMembers();
    QVariantList urls;
    for (const QUrl& url : written.value_or(QList<QUrl>{}))
        urls << url;
    return urls;
}

void DraggedRowsMimeData::writeMembers() const
{
    // A drop asks more than once, and may ask again while the members are being written.
    if (written || writing)
        return;
    // Set before the loop below runs, because that loop delivers events that can lead back into
    // this method.
    writing = true;
    // Shared with the completions: a quitting application ends the loop before they all arrive.
    struct Writes {
        // One slot per row, so completions may arrive in any order. Slots of rows that are plain
        // paths stay empty.
        std::vector<std::optional<Result<std::string>>> results;
        std::size_t pending = 0;
        QEventLoop* loop = nullptr;
    };
    const auto writes = std::make_shared<Writes>();
    writes->results.resize(rows.size());
    {
        QEventLoop loop;
        writes->loop = &loop;
        // Declared after the loop, so it is destroyed first, once the waiting is over.
        const CloseHold hold(window, windowGone);
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (const auto* promise = std::get_if<ContentEntryPromise>(&rows[i])) {
                ++writes->pending;
                ContentEntryPromiseDelegate::shared().writePromise(*promise, [writes, i](Result<std::string> file) {
                    // The completion runs on a worker thread. Posting moves the result and the
                    // countdown to the main queue, so the count needs no lock. With two members it
                    // goes from 2 to 1 to 0, and the 0 ends the loop.
                    MainQueue::post([writes, i, file = std::move(file)]() mutable {
                        writes->results[i] = std::move(file);
                        if (--writes->pending == 0 && writes->loop)
                            writes->loop->quit();
                    });
                });
            }
        // Without members nothing would ever quit the loop, so a drag of plain paths skips it.
        if (writes->pending > 0)
            loop.exec();
        // A completion that arrives after the loop was ended early finds null here and leaves the
        // destroyed loop alone.
        writes->loop = nullptr;
    }
    const auto& results = writes->results;
    QList<QUrl> urls;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (const auto* path = std::get_if<std::string>(&rows[i])) {
            urls << QUrl::fromLocalFile(QString::fromStdString(*path));
        } else if (const auto& file = results[i]; file && *file) {
            urls << QUrl::fromLocalFile(QString::fromStdString(**file));
        } else {
            // Failed rows are logged and left out, and the others still reach the drop. An empty
            // slot means that the loop ended before this row's result arrived.
            const auto& promise = std::get<ContentEntryPromise>(rows[i]);
            LogFunc("Drag of " + promise.entryPath + " from " + promise.container +
                    " failed: " + (file ? file->error().message : std::string("not written")));
        }
    }
    // Even an empty list counts as written, so failed members are not tried again for this drag.
    written = std::move(urls);
    writing = false;
}

} // namespace tarnivo
