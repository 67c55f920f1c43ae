#pragma once

#include <memory>

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTimeEdit;
class QToolButton;

namespace tarnivo {

class DefaultsStore;
class MediaServer;

// The Media Server pane of the Settings window: the switch, the server's name, its active hours, the
// folders it offers (add, remove, Delete, drops of folders) and its status. The folders are the
// catalogue's; switching calls the server's startup() or shutdown().
class MediaServerSettingsPane final : public QWidget {
  public:
    MediaServerSettingsPane(std::shared_ptr<MediaServer> server, DefaultsStore& defaults, QWidget* parent = nullptr);
    ~MediaServerSettingsPane() override;

    // The folder list as the catalogue holds it now.
    void refresh();
    QListWidget* folderList() const { return list; }

  protected:
    void keyPressEvent(class QKeyEvent* event) override;
    void dragEnterEvent(class QDragEnterEvent* event) override;
    void dropEvent(class QDropEvent* event) override;

  private:
    struct Status;
    void addFolders();
    void removeSelected();
    void storeHours();

    std::shared_ptr<MediaServer> server;
    DefaultsStore& defaults;
    std::shared_ptr<Status> status;
    QCheckBox* enabled = nullptr;
    QLineEdit* name = nullptr;
    QCheckBox* hoursOn = nullptr;
    QTimeEdit* hoursStart = nullptr;
    QTimeEdit* hoursEnd = nullptr;
    QListWidget* list = nullptr;
    QToolButton* addButton = nullptr;
    QToolButton* removeButton = nullptr;
    QLabel* statusText = nullptr;
};

} // namespace tarnivo
