/*
 * Builds a window's Scripts menu: two folder commands, then the local scripts listed by the shared
 * Scripter. Opening it rebuilds from the listing at hand and then asks the Scripter for an update,
 * whose change notice brings another rebuild. Rows are asked of the window when a script is
 * clicked.
 */
#include "window/ui/ScriptsMenu.h"

#include "actions/Scripter.h"
#include "core/AppFolders.h"
#include "core/DefaultsStore.h"
#include "platform/desktop/ui/Workspace.h"

namespace tarnivo {

ScriptsMenu::ScriptsMenu(std::shared_ptr<Scripter> scripter_, Window window_, DefaultsStore& defaults,
                         QWidget* parent)
    : QMenu("Scripts", parent), scripter(std::move(scripter_)), window(std::move(window_)), defaults(defaults)
{
    setObjectName("scriptsMenu");
    // The callback holds a bare pointer to this menu, so the destructor has to remove it from the
    // shared Scripter.
    observer = scripter->scriptsDidChange.add([this] { rebuild(); });
    // A script added since the last listing shows as soon as the new one arrives: activating the
    // application may be the very click that opens this menu.
    connect(this, &QMenu::aboutToShow, this, [this] {
        rebuild();
        scripter->update();
    });
    rebuild();
}

ScriptsMenu::~ScriptsMenu()
{
    scripter->scriptsDidChange.remove(observer);
}

std::filesystem::path ScriptsMenu::shippedSamplesFolder()
{
    // With an error code a failed read yields an empty path instead of an exception. A program at
    // /opt/t/bin/app gives /opt/t/share/tarnivo/Sample Scripts.
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    return program.parent_path() / "share" / "tarnivo" / "Sample Scripts";
}

void ScriptsMenu::rebuild()
{
    clear();
    addAction("Open Scripts Folder", [] {
        if (const auto folder = AppFolders::applicationScriptsDirectory()) {
            std::error_code ignored;
            std::filesystem::create_directories(*folder, ignored);
            Workspace::open(*folder);
        }
    });
    addAction(QString::fromUtf8("Show Sample Scripts\u2026"), [this] {
        const auto chosen = defaults.string(sampleScriptsKey);
        Workspace::open(chosen && !chosen->empty() ? std::filesystem::path(*chosen) : shippedSamplesFolder());
    });
    addSeparator();
    // Taken once per rebuild, so an open menu keeps its enabled state until the next one.
    const bool haveRows = window.files && !window.files().empty();
    for (const auto& script : scripter->scripts()) {
        if (Scripter::isRemoteScript(script.filename().string()))
            continue;
        QAction* item = addAction(QString::fromStdString(Scripter::displayName(script)), [this, script] {
            if (!window.files)
                return;
            scripter->runScript(script, window.files(), {}, window.refreshSelection);
        });
        item->setEnabled(haveRows);
    }
}

} // namespace tarnivo
