#pragma once

#include <string>
#include <vector>

#include <QWidget>

#include "core/DefaultsStore.h"
#include "core/NotificationCenter.h"
#include "sidebar/SavedSearches.h"

class QPushButton;
class QTableWidget;

namespace tarnivo {

// The Manage Searches window: renames saved searches in place and deletes them after asking. At most
// one is open; it follows every change of the saved searches. Main thread.
class SavedSearchesManageWC final : public QWidget {
  public:
    // Opens the window, or brings the open one forward.
    static SavedSearchesManageWC* showSavedSearchesManageWindow(DefaultsStore& store = DefaultsStore::standard());
    // The open window, if any.
    static SavedSearchesManageWC* shown();
    ~SavedSearchesManageWC() override;

    QTableWidget* tableView() const { return table; }
    QPushButton* deleteButton() const { return deleteButton_; }
    const std::vector<SavedSearchItem>& displayItems() const { return items; }

    void deleteAction();
    // "Are you sure you want to delete the search “name”?"; true when the user chose Delete.
    static bool askDelete(const std::string& name);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    explicit SavedSearchesManageWC(DefaultsStore& store);
    void rebuildTable();
    void updateButtons();
    void onEnterInTextField(int row, int column);

    SavedSearches searches;
    std::vector<SavedSearchItem> items;
    QTableWidget* table = nullptr;
    QPushButton* deleteButton_ = nullptr;
    NotificationCenter::ObserverID changeObserver;
    bool rebuilding = false;
};

} // namespace tarnivo
