#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "app/SettingsPanes.h"
#include "core/NotificationCenter.h"

class QBoxLayout;
class QFileDialog;
class QListWidget;
class QStackedWidget;

namespace tarnivo {

class ContentSearchTypeSettings;
class LabelTagManager;
class MediaServer;

// The Settings window: the list of panes on the left, the selected pane on the right. At most one is
// open; the row last selected is kept for the rest of the run. Main thread.
class SettingsWindow : public QWidget {
  public:
    // What the favourites and the ignore list ask for: several folders, several files and folders, or
    // one item whose extension is ignored.
    enum class PathChoice { folders, filesAndFolders, oneItem };
    struct Environment {
        DefaultsStore* defaults = &DefaultsStore::standard();
        ContentSearchTypeSettings* contentTypes = nullptr; // null: the window's own over `defaults`
        LabelTagManager* tags = nullptr;                   // the shared one when null
        // The companion's toggles: the login item is re-evaluated and the companion told.
        std::function<void()> companionChanged;
        // A new hot key, once stored: the companion is told to read it again.
        std::function<void()> shortcutChanged;
        // The paths the user picks for the favourites and the ignore list, in the dialog of
        // makePathsDialog() by default; empty when cancelled.
        std::function<std::vector<std::string>(QWidget* parent, PathChoice choice)> choosePaths;
        // The program's media server; no Media Server pane without it.
        std::shared_ptr<MediaServer> mediaServer;
    };

    // Opens the window, made with `environment`, or brings the open one forward.
    static SettingsWindow* show(const Environment& environment);
    // Opens it on the favourite folders.
    static void showFavorites(const Environment& environment);
    // The dialog of each choice, made but not shown: hidden items listed, several chosen where the
    // choice says so.
    static std::unique_ptr<QFileDialog> makePathsDialog(QWidget* parent, PathChoice choice);
    // The open window, else null.
    static SettingsWindow* shared();
    static void closeShared();

    // The pane titles, in list order.
    QStringList paneTitles() const;
    void select(const QString& title);
    QString selectedTitle() const;
    QWidget* paneView(const QString& title) const;

    ~SettingsWindow() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    explicit SettingsWindow(Environment environment);
    // A pane of the list; a null icon shows none.
    void addPane(const QString& title, const QIcon& icon, QWidget* view);
    QWidget* makeControlsPane(const Settings::Pane& pane);
    QWidget* makeCachingPane();
    void paneAppeared();
    QWidget* makeContentSearchPane();
    QWidget* makeFavoritesPane();
    QWidget* makeIgnoreListPane();
    QWidget* makeUtilitiesPane();
    void addShortcutRecorder(QBoxLayout* layout, QWidget* toggle, const Settings::Control& hotKey);
    void addForgetPairedDevicesButton(QBoxLayout* layout, QWidget* toggle);
    void controlChanged(const Settings::Control& control, bool on);
    void stopObserving();
    void refresh();
    void leavingPane();

    Environment environment;
    std::unique_ptr<ContentSearchTypeSettings> ownContentTypes;
    Settings::SettingsModel model;
    Settings::PairedDevicesModel pairedDevices;
    QListWidget* list = nullptr;
    QStackedWidget* stack = nullptr;
    std::vector<std::function<void()>> refreshers;
    NotificationCenter::ObserverID observer = 0;
    std::vector<NotificationCenter::ObserverID> networkObservers; // the network status line's
};

} // namespace tarnivo
