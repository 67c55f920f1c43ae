/*
 * Reaches the application through D-Bus while it runs and starts it as a separate process
 * otherwise. Running is judged solely by whether the application's bus name is registered.
 */
#include "companion/ui/BusApplicationLink.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QVariantMap>

#include "shell/ui/ApplicationService.h"

namespace tarnivo {

BusApplicationLink::BusApplicationLink(QDBusConnection bus) : bus(bus), notifications(bus) {}

bool BusApplicationLink::isRunning()
{
    // The connection is tested first, so without a bus the answer is false and the interface
    // pointer is never used.
    return bus.isConnected() && bus.interface()->isServiceRegistered(ApplicationService::busName).value();
}

void BusApplicationLink::postEnsureQueryWindowIsOpen()
{
    notifications.post("com.vantrelle.Tarnivo.EnsureQueryWindowIsOpen");
}

void BusApplicationLink::activate()
{
    auto call = QDBusMessage::createMethodCall(ApplicationService::busName, ApplicationService::objectPath,
                                               "org.freedesktop.Application", "Activate");
    // Activate takes one map of platform data, which is sent empty here.
    call << QVariantMap();
    // The answer tells nothing the companion acts on.
    bus.send(call);
}

std::optional<std::string> BusApplicationLink::launch(const std::filesystem::path& program)
{
    QProcess process;
    process.setProgram(QString::fromStdString(program.string()));
    // A detached program outlives this local QProcess; success means it was started, not that it
    // is ready.
    if (process.startDetached())
        return std::nullopt;
    return process.errorString().toStdString();
}

} // namespace tarnivo
