#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "core/ChangeObservers.h"
#include "sidebar/GroupsEditor.h"

class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QToolButton;
class QWidget;

namespace tarnivo {

// The Groups window: the groups beside the contents of the selected one. At most one is open; it follows
// every change of the store. Main thread.
class GroupsWindow final : public QWidget {
  public:
    static constexpr const char* frameAutosaveName = "GroupsVC";

    struct Environment {
        GroupsEditor::Environment editor;
        // The open panel of "Add Disk or Folder...": several folders, prompt "Choose"; none when cancelled.
        std::function<std::optional<std::vector<std::string>>()> chooseFolders;
    };

    // Opens the window (the groups sorted by name), or brings the open one forward unchanged.
    static GroupsWindow* show(Environment environment);
    static GroupsWindow* shown();
    ~GroupsWindow() override;

    GroupsEditor& editor() { return editor_; }
    QListWidget* groupsList() const { return groups; }
    QListWidget* contentsList() const { return contents; }
    QMenu* addMenu() const { return addMenu_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    // Folders dropped on the contents list.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit GroupsWindow(Environment environment);
    QWidget* makeGroupsColumn();
    QWidget* makeContentsPane();
    void reload();
    void reloadGroups();
    void reloadContents();
    void updateControls();
    void rebuildAddMenu();
    void removeGroup();
    void showInFileManager();

    Environment environment;
    GroupsEditor editor_;
    ChangeObservers::ID storeObserver = 0;
    bool reloading = false;
    // A group just made gets its name field once the list shows it.
    bool renameNewGroup = false;

    QListWidget* groups = nullptr;
    QPushButton* removeGroupButton = nullptr;
    QWidget* helpNote = nullptr;
    QListWidget* contents = nullptr;
    QPushButton* showButton = nullptr;
    QPushButton* removeRowsButton = nullptr;
    QToolButton* addButton = nullptr;
    QMenu* addMenu_ = nullptr;
};

} // namespace tarnivo
