#include "window/ui/ScriptsMenu.h"

#include "actions/Scripter.h"
#include "core/AppFolders.h"
#include "platform/desktop/ui/Workspace.h"
#include "window/QueryWindowContentController.h"

namespace tarnivo {

ScriptsMenu::ScriptsMenu(std::shared_ptr<Scripter> scripter_, std::weak_ptr<QueryWindowContentController> controller_,
                         QWidget* parent)
    : QMenu("Scripts", parent), scripter(std::move(scripter_)), controller(std::move(controller_))
{
    connect(this, &QMenu::aboutToShow, this, [this] { rebuild(); });
    rebuild();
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
    addSeparator();
    const auto window = controller.lock();
    const bool haveRows = window && !window->relevantItems().empty();
    for (const auto& script : scripter->scripts()) {
        if (Scripter::isRemoteScript(script.filename().string()))
            continue;
        QAction* item = addAction(QString::fromStdString(Scripter::displayName(script)), [this, script] {
            const auto window = controller.lock();
            if (!window)
                return;
            // What the script changed of the rows (names, tags, sizes) shows once it has ended.
            scripter->runScript(script, window->relevantFiles(), {}, [weak = controller] {
                if (const auto window = weak.lock())
                    window->refreshSelection();
            });
        });
        item->setEnabled(haveRows);
    }
}

} // namespace tarnivo
