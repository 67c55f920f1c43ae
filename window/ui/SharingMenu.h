#pragma once

#include "actions/SharingServices.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;

namespace tarnivo {

// Fills a window's Sharing menus, each time one opens, with what the desktop offers for sharing the first
// row acted on; an item shares the first row acted on when it is chosen. The devices are listed in the
// background as a menu opens: the menu shows the last listing and follows the new one. A share runs its
// program in the background and shows its failure. Main thread.
class SharingMenuController final : public QObject {
  public:
    struct Window {
        // The files of the rows acted on, in order.
        std::function<std::vector<std::string>()> files;
        std::function<void(const Error&)> showError;
    };
    SharingMenuController(Window window, QObject* parent);
    ~SharingMenuController() override;

    // `menu` is filled each time it opens: a submenu is emptied first; a button's menu (`keepsFirstItem`)
    // keeps its own first item.
    void attach(QMenu* menu, bool keepsFirstItem);
    void menuNeedsUpdate(QMenu& menu, bool keepsFirstItem);
    void selectSharingServiceAction(const SharingService& service);

  private:
    void listServices();

    Window window;
    std::vector<SharingService> services = SharingServices::withoutDevices();
    std::vector<std::pair<QPointer<QMenu>, bool>> menus;
    bool listing = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace tarnivo
