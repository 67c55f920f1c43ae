#include "companion/ui/TrayStatusItems.h"

#include <QIcon>
#include <QSystemTrayIcon>

// The icon's resource sits in a static library: nothing else would keep it in the program.
static void initResources()
{
    Q_INIT_RESOURCE(companion);
}

namespace tarnivo {

namespace {

class TrayItem final : public StatusItem {
  public:
    explicit TrayItem(std::function<void()> clicked)
    {
        initResources();
        icon.setIcon(QIcon::fromTheme("com.vantrelle.Tarnivo", QIcon(":/companion/AppIcon.svg")));
        icon.setToolTip("Tarnivo");
        // A click, a double click or the middle button: the context menu's request is left alone.
        QObject::connect(&icon, &QSystemTrayIcon::activated,
                         [clicked = std::move(clicked)](QSystemTrayIcon::ActivationReason reason) {
                             if (reason != QSystemTrayIcon::Context)
                                 clicked();
                         });
        icon.show();
    }

  private:
    QSystemTrayIcon icon;
};

} // namespace

std::unique_ptr<StatusItem> TrayStatusItems::makeItem(std::function<void()> clicked)
{
    return std::make_unique<TrayItem>(std::move(clicked));
}

} // namespace tarnivo
