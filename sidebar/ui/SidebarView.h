#pragma once

#include <map>
#include <string>
#include <vector>

#include <QPersistentModelIndex>
#include <QPoint>
#include <QWidget>

#include "core/PreferenceValue.h"
#include "sidebar/SidebarViewModel.h"

class QLabel;
class QMenu;
class QStackedWidget;
class QStandardItemModel;
class QTreeView;

namespace tarnivo {

// A query window's sidebar: the model's sections as expandable groups of entries. Choosing an entry
// runs it on the next main-queue turn; each entry has a context menu; folders dropped on it become
// favourites; which sections are expanded is kept in "sidebarExpandedSections". Main thread.
class SidebarView final : public QWidget {
  public:
    static constexpr std::string_view expandedSectionsKey = PreferenceValue::sidebarExpandedSectionsKey;
    static constexpr const char* hintText = "All sections are hidden. Right-click here to show them.";
    // What a dragged section carries: its key.
    static constexpr const char* reorderType = "reorder";

    explicit SidebarView(SidebarViewModel& viewModel, QWidget* parent = nullptr);
    ~SidebarView() override;

    QTreeView* list() const { return tree; }
    QLabel* hint() const { return hintLabel; }
    bool hasVisibleSections() const;
    // The entry of a row of the list; null for a section or no row.
    SidebarNode::Ptr nodeAt(const QModelIndex& index) const;
    // The context menu of an entry (the six toggles alone without one).
    QMenu* contextMenuItems(const SidebarNode::Ptr& node, QWidget* parent);
    // Adds every folder among the dropped paths as a favourite, each followed by a reload.
    void dropFolders(const std::vector<std::string>& paths);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void rebuild();
    void saveExpansion();
    void addCategoryToggles(QMenu& menu);
    // The list's own drags: a section moved to another place; files go to the view's handlers.
    bool listDragEvent(QEvent* event);

    SidebarViewModel& viewModel;
    QStackedWidget* stack = nullptr;
    QTreeView* tree = nullptr;
    QLabel* hintLabel = nullptr;
    QStandardItemModel* items = nullptr;
    std::vector<SidebarNode::Ptr> rowNodes; // by the row item's number
    std::map<std::string, bool> expandedSections;
    ChangeObservers::ID modelObserver = 0;
    bool rebuilding = false;
    QPersistentModelIndex pressedSection; // a section header under the pressed button
    QPoint pressedAt;
};

} // namespace tarnivo
