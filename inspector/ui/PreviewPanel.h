#pragma once

#include "core/OperationQueue.h"
#include "inspector/RestingRequest.h"
#include "results/UINode.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QToolButton;

namespace tarnivo {

class FilePreviewView;

// The one preview panel: the selected rows of the window that opened it, one at a time, previewed by
// our own previewer (an archive member from its extracted copy) once the selection has rested on it
// for `restDelay`; with several rows selected its previous and next buttons step through them. Space
// or Escape closes it; every other key goes to the window's results view, whatever part of the panel
// was clicked, and the panel then shows what is selected there. Main thread.
class PreviewPanel final : public QWidget {
  public:
    static constexpr double restDelay = RestingRequest::selectionRest;
    struct Source {
        QPointer<QWidget> window; // the panel closes once it has gone
        std::function<std::vector<UINode::Ptr>()> selectedRows;
        std::function<void(QKeyEvent& event)> forwardKey;
    };
    // The panel while it shows, else null.
    static PreviewPanel* shown();
    // Closes the panel when it shows, otherwise opens it on the source's selection.
    static void toggle(Source source);
    // The panel follows the selection of the window that drives it.
    static void reloadIfVisible(const QWidget* window);

    FilePreviewView& preview() const { return *preview_; }
    // The row's file the panel shows, once resolved.
    const std::optional<std::string>& shownPath() const;
    // Shows the selected row before or after the one shown (-1 or +1), when there is one.
    void step(int by);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    explicit PreviewPanel(Source source);
    void reload();
    void showSelected();
    void resolve(const UINode::Ptr& row);

    Source source;
    FilePreviewView* preview_ = nullptr;
    QLabel* counter = nullptr;
    QToolButton* previous = nullptr;
    QToolButton* next = nullptr;
    std::vector<UINode::Ptr> rows;
    std::size_t shownIndex = 0;
    std::shared_ptr<std::uint64_t> generation = std::make_shared<std::uint64_t>(0);
    RestingRequest rest{restDelay};
    OperationQueue resolving{1, "PreviewPanel"};
};

} // namespace tarnivo
