#include "app/AppMenus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "actions/ui/FileBrowserWindow.h"
#include "app/AppDelegate.h"
#include "app/HelpWindow.h"
#include "app/SettingsWindow.h"
#include "app/TarnivoApp.h"
#include "core/Preferences.h"
#include "caches/ui/CacheViewerWindow.h"
#include "core/ui/ActivityWindowModern.h"
#include "shell/ui/LogWindowController.h"
#include "window/ui/QueryWindowController.h"

namespace tarnivo {

namespace {

// View > Text Size: one item per size of the results list, the stored one checked whenever it opens.
void addTextSizeMenu(QMenuBar& menuBar, DefaultsStore& defaults)
{
    QMenu* view = nullptr;
    for (QAction* menu : menuBar.actions())
        if (menu->menu() && menu->text() == "View")
            view = menu->menu();
    if (!view)
        view = menuBar.addMenu("View");
    QMenu* sizes = view->addMenu("Text Size");
    for (int size = 9; size <= 18; ++size) {
        QAction* item = sizes->addAction(QString::number(size), [&defaults, size] {
            defaults.set(Preferences::keyText(Preferences::Keys::listTextSize), size);
            Preferences::PostDidChangeNotification();
        });
        item->setCheckable(true);
        item->setData(size);
    }
    QObject::connect(sizes, &QMenu::aboutToShow, sizes, [sizes, &defaults] {
        const auto stored = Preferences::integer(Preferences::Keys::listTextSize, defaults);
        for (QAction* item : sizes->actions())
            item->setChecked(item->data().toLongLong() == stored);
    });
}

} // namespace

void installAppMenus(QMenuBar& menuBar, AppDelegate& delegate)
{
    auto* file = new QMenu("File", &menuBar);
    file->addAction("New Window", QKeySequence::New, [] { QueryWindowController::newQueryWindow(); });
    file->addAction("New Disks Window", [] { FileBrowserWindow::openDisksWindow(); });
    file->addSeparator();
    file->addAction("Export Results…", [&menuBar] {
        if (auto* window = dynamic_cast<QueryWindowController*>(menuBar.window()))
            window->exportSearchResultsAction();
    })->setObjectName("exportResults");
    file->addSeparator();
    file->addAction("Settings…", QKeySequence(Qt::CTRL | Qt::Key_Comma), [] { SettingsWindow::show(); })
        ->setMenuRole(QAction::PreferencesRole);
    file->addAction("Favorite Folders…", [] { SettingsWindow::showFavorites(); });
    file->addSeparator();
    file->addAction("Quit", QKeySequence::Quit, [&delegate] { delegate.terminate(); })
        ->setMenuRole(QAction::QuitRole);
    menuBar.insertMenu(menuBar.actions().value(0), file);

    auto* window = menuBar.addMenu("Window");
    window->addAction("Activity", [] { ActivityWindowModern::show(true); });
    window->addAction("Cache Viewer", [] { CacheViewerWindow::show(); });
    window->addAction("Log", [] { LogWindowController::show(); });

    addTextSizeMenu(menuBar, delegate.defaults());

    auto* help = menuBar.addMenu("Help");
    help->addAction("Tarnivo Help", QKeySequence::HelpContents, [] { HelpWindow::show(); });
    help->addAction("About Tarnivo", [&menuBar] {
        QMessageBox::about(menuBar.window(), "About Tarnivo",
                           QString("Tarnivo %1 (%2)")
                               .arg(QString::fromStdString(TarnivoApp::versionString()),
                                    QString::fromStdString(TarnivoApp::buildNumber())));
    })->setMenuRole(QAction::AboutRole);
}

} // namespace tarnivo
