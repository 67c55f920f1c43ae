#pragma once

#include "core/OperationQueue.h"
#include "core/Result.h"

#include <QMimeData>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace tarnivo {

// A member of an archive offered to a drop, taken out only when the drop asks for its data.
struct ContentEntryPromise {
    std::string container; // the archive
    std::string entryPath; // the member's stored path
    std::string name;      // the name shown for it
    // The extraction's state for the window the drag came from (both absent at the end); any thread.
    std::function<void(std::optional<std::string> name, std::optional<float> percent)> status;
    // Whether that window has closed, or was asked to; any thread.
    std::function<bool()> isWindowGone;
};

// Writes promises on a queue of its own, each shown as an "Extracting" Activity item while it runs.
class ContentEntryPromiseDelegate {
  public:
    static ContentEntryPromiseDelegate& shared(); // one per program: promised files are written on one queue.

    // The member is taken out into a fresh private folder of the "open" temporary folder; `completion`
    // gets the file or the error on the queue's thread. The Activity item's stop and the window's
    // going end the extraction.
    void writePromise(ContentEntryPromise promise, std::function<void(Result<std::string>)> completion);

  private:
    OperationQueue queue{int(std::max(1u, std::thread::hardware_concurrency())), "ContentEntryPromiseDelegate"};
};

// What one dragged row gives: its file's path, or a member to take out.
using DraggedRow = std::variant<std::string, ContentEntryPromise>;

// The rows of one drag as a file list ("text/uri-list"). Members are written when the drop first asks
// for the list; the loop keeps running meanwhile, and the list's window is kept open until the writes
// end (a close ends them, and the window closes after).
class DraggedRowsMimeData final : public QMimeData {
  public:
    DraggedRowsMimeData(std::vector<DraggedRow> rows, QWidget* window);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

  protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

  private:
    void writeMembers() const;

    std::vector<DraggedRow> rows;
    QPointer<QWidget> window;
    std::shared_ptr<std::atomic<bool>> windowGone;
    mutable std::optional<QList<QUrl>> written;
    mutable bool writing = false;
};

} // namespace tarnivo
