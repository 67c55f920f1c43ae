#pragma once

#include "window/LocationPopupController.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QFileDialog;

namespace tarnivo {

// The folder chooser of the location pop-up: a non-native file dialog for one or more folders, hidden
// items shown, the button "Choose", and on request the "Search all file types" checkbox.
class FolderChooser final : public FolderChooserPanel {
  public:
    explicit FolderChooser(QWidget* parent) : parent(parent) {}

    // The dialog that chooseFolders() runs, made but not shown.
    static std::unique_ptr<QFileDialog> makeDialog(QWidget* parent, const Request& request);

    std::optional<std::vector<std::string>> chooseFolders(const Request& request) override;
    void showWholeVolumeAlert() override;

    static constexpr const char* wholeVolumeMessage =
        "To search an entire disk, choose it's name from the search location menu.";

  private:
    QPointer<QWidget> parent;
};

} // namespace tarnivo
