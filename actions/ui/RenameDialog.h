#pragma once

#include "actions/RenameSession.h"

#include <QDialog>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarnivo {

// The rename dialog: one row's new name at a time over a RenameSession, application-modal. At most one
// is open; asking again brings it forward and drops the new rows.
class RenameDialog final : public QDialog {
  public:
    // Opens the dialog for the rows (nothing for none) and returns at once.
    static void show(std::vector<UINode::Ptr> rows, std::shared_ptr<UINodeModel> model);
    static RenameDialog* shown();

    RenameDialog(std::vector<UINode::Ptr> rows, std::shared_ptr<UINodeModel> model);
    ~RenameDialog() override;

  private:
    void askToRename();
    void renameCurrent();

    RenameSession session;
    QLineEdit* field = nullptr;
    QLabel* counter = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* renameButton = nullptr;
};

} // namespace tarnivo
