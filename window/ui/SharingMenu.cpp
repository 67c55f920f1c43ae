#include "window/ui/SharingMenu.h"

#include "core/MainQueue.h"

#include <QIcon>
#include <QMenu>

#include <thread>

namespace tarnivo {

SharingMenuController::SharingMenuController(Window window_, QObject* parent)
    : QObject(parent), window(std::move(window_))
{
}

SharingMenuController::~SharingMenuController() = default;

void SharingMenuController::attach(QMenu* menu, bool keepsFirstItem)
{
    menus.emplace_back(menu, keepsFirstItem);
    connect(menu, &QMenu::aboutToShow, this, [this, menu, keepsFirstItem] {
        menuNeedsUpdate(*menu, keepsFirstItem);
        listServices();
    });
}

void SharingMenuController::menuNeedsUpdate(QMenu& menu, bool keepsFirstItem)
{
    const auto items = menu.actions();
    for (qsizetype i = items.size() - 1; i >= (keepsFirstItem ? 1 : 0); --i) {
        menu.removeAction(items[i]);
        if (items[i]->parent() == &menu)
            delete items[i];
    }
    if (!window.files || window.files().empty())
        return;
    for (const SharingService& service : services)
        menu.addAction(QIcon::fromTheme(QString::fromStdString(service.icon)), QString::fromStdString(service.title),
                       this, [this, service] { selectSharingServiceAction(service); });
}

void SharingMenuController::selectSharingServiceAction(const SharingService& service)
{
    // The rows at click time; only the first is shared.
    const auto files = window.files ? window.files() : std::vector<std::string>{};
    if (files.empty())
        return;
    // The program may run as long as its window is open: no queue waits for it.
    std::thread([service, file = files.front(), showError = window.showError] {
        if (auto error = SharingServices::perform(service, file); error && showError)
            MainQueue::post([showError, error = *error] { showError(error); });
    }).detach();
}

void SharingMenuController::listServices()
{
    if (listing)
        return;
    listing = true;
    // A lister that hangs holds up neither the menus nor the window's closing.
    std::thread([this, alive = std::weak_ptr<bool>(alive)] {
        auto listed = SharingServices::available();
        MainQueue::post([this, alive, listed = std::move(listed)]() mutable {
            // The controller goes on the main thread: alive here means alive until this returns.
            if (!alive.lock())
                return;
            listing = false;
            if (listed == services)
                return;
            services = std::move(listed);
            for (const auto& [menu, keepsFirstItem] : menus)
                if (menu && menu->isVisible())
                    menuNeedsUpdate(*menu, keepsFirstItem);
        });
    }).detach();
}

} // namespace tarnivo
