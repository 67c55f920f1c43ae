#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "companion/Companion.h"
#include "companion/ui/CompanionBusObject.h"
#include "companion/ui/BusApplicationLink.h"
#include "companion/ui/SessionHotKeys.h"
#include "companion/ui/TrayStatusItems.h"
#include "core/DefaultsStore.h"
#include "core/ui/DistributedNotificationCenter.h"
#include "core/ui/QtMainQueue.h"
#include "shell/ui/CompanionLoginItem.h"

int main(int argc, char** argv)
{
    using namespace tarnivo;
    QApplication app(argc, argv);
    QApplication::setApplicationName("TarnivoHelper");
    QApplication::setDesktopFileName("com.vantrelle.TarnivoHelper");
    // No window of its own: only the tray icon, and no icon at all is no reason to end.
    QApplication::setQuitOnLastWindowClosed(false);
    MainQueue::bind(std::make_shared<QtMainQueue>());

    auto bus = QDBusConnection::sessionBus();
    // Without its session it has nothing to serve, and the end of the session, the end it waits for, would
    // never come.
    if (!bus.isConnected()) {
        companionLog("The companion ends: the session bus can't be reached (" +
                     bus.lastError().message().toStdString() + ").");
        return 1;
    }
    // Served before the name is held: whoever finds the name can ask it to quit.
    CompanionBusObject::serve(bus, [] { QCoreApplication::quit(); }, &app);
    // One companion per session: the application starts one whenever it finds none by this name.
    if (bus.interface()->registerService(CompanionLoginItem::identifier,
                                         QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement) !=
        QDBusConnectionInterface::ServiceRegistered)
        return 0;
    // It ends with its session.
    bus.connect({}, "/org/freedesktop/DBus/Local", "org.freedesktop.DBus.Local", "Disconnected", &app,
                SLOT(quit()));

    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    const auto hotKeys = SessionHotKeys::make();
    TrayStatusItems statusItems;
    BusApplicationLink application;
    Companion companion({.defaults = &DefaultsStore::standard(),
                         .hotKeys = hotKeys.get(),
                         .statusItems = &statusItems,
                         .application = &application,
                         .program = error ? std::filesystem::absolute(argv[0]) : program,
                         .quit = [] { QCoreApplication::quit(); }});
    DistributedNotificationCenter::defaultCenter().addObserver("com.vantrelle.FindPreferencesChanged",
                                                               [&] { companion.preferencesChanged(); });
    companion.launch();
    return app.exec();
}
