#pragma once

#include "inspector/HoverPreview.h"

#include <QFrame>

class QAbstractScrollArea;
class QLabel;

namespace tarnivo {

class ResultsOutlineView;

// The hover preview's box in the lower right of a results list: the text in a 256 × 128 box or the
// thumbnail, hidden while there is nothing to show. Main thread.
class HoverPreviewView final : public QFrame {
  public:
    static constexpr int textCharacters = 512;
    explicit HoverPreviewView(QAbstractScrollArea& list);

    void show(const HoverPreview::Content& content);
    QString shownText() const;

    // The row under the pointer (in the list's viewport) when it is over the row's name or icon, else null.
    static UINode::Ptr pointedRow(const ResultsOutlineView& list, QPoint pointer,
                                  const std::function<UINode::Ptr(const QModelIndex&)>& node);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void place();
    QAbstractScrollArea& list;
    QLabel* content = nullptr;
};

} // namespace tarnivo
