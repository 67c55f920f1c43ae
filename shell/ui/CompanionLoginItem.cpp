/*
 * Brings the helper program and its login entry in line with two preferences: one call starts or
 * quits the helper and then registers or unregisters it for login. Whether a helper runs is judged
 * by the ownership of its bus name, not by a process id, so nothing is remembered here between
 * calls. Neither starting nor quitting waits for the helper. Failures go to the log, and only a
 * failed registration is also shown to the user.
 */
#include "shell/ui/CompanionLoginItem.h"

#include <QDBusConnection>
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QProcess>

#include "core/GuruMeditation.h"
#include "core/LogFunc.h"
#include "core/Preferences.h"
#include "core/ui/DistributedNotificationCenter.h"
#include "core/ui/ErrorAlert.h"
#include "platform/loginitems/LoginItems.h"

namespace tarnivo::CompanionLoginItem {

std::filesystem::path helperProgram()
{
    // The link names the running executable itself, so the result does not depend on the working
    // folder or on how the program was called. If it cannot be read, the result is the bare
    // relative name "tarnivo-helper".
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path() : self.parent_path()) / "tarnivo-helper";
}

bool isInBuildTree(const std::filesystem::path& program)
{
    std::error_code error;
    // For "/b/bin/tarnivo-helper" this looks in "/b/bin" and then in "/b", no higher. A bare file
    // name has an empty parent; without the check for it, "CMakeCache.txt" would be looked up in
    // the current folder.
    for (const auto& folder : {program.parent_path(), program.parent_path().parent_path()})
        if (!folder.empty() && std::filesystem::exists(folder / "CMakeCache.txt", error))
            return true;
    return false;
}

// Running now and starting at login are decided separately. With "showInMenuBar" on and the
// program in a build folder, the helper is started, yet setLaunchAtLogin gets false, which also
// unregisters an earlier entry.
void activateOrQuitHotKeyStatusMenuSupportApp(const DefaultsStore& store,
                                              const std::filesystem::path& program,
                                              const QDBusConnection& bus)
{
    const bool wanted = Preferences::boolValue(Preferences::Keys::bringToFrontHotKey, store) ||
                        Preferences::boolValue(Preferences::Keys::showInMenuBar, store);
    // A login item runs while it is registered: registering starts it, unregistering ends it.
    if (wanted)
        startCompanion(program, bus);
    else
        quitCompanion(bus);
    // A build's programs move and vanish with the build: the desktop would start a stale path at login.
    setLaunchAtLogin(wanted && !isInBuildTree(program), program);
}

void startCompanion(const std::filesystem::path& program, const QDBusConnection& bus)
{
    if (!bus.isConnected() || bus.interface()->isServiceRegistered(identifier).value())
        return;
    std::error_code error;
    if (!std::filesystem::is_regular_file(program, error)) {
        LogFunc("no companion program at " + program.string());
        return;
    }
    QProcess process;
    // The path is set as the program alone, not as a command string to be split, so spaces in it
    // do no harm.
    process.setProgram(QString::fromStdString(program.string()));
    // It outlives this program and logs to the system log: it keeps none of our standard streams open.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // A detached child is not tied to `process`, whose destructor would kill a child begun with
    // start() when this function returns.
    if (!process.startDetached())
        LogFunc("the companion could not be started: " + process.errorString().toStdString());
}

void quitCompanion(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(identifier).value())
        return;
    const auto call = QDBusMessage::createMethodCall(identifier, objectPath, interfaceName, "Quit");
    // The application owns the watcher, so it outlives this function until the answer comes and is
    // freed with the application if none does.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [](QDBusPendingCallWatcher* answer) {
        if (answer->isError())
            LogFunc("the companion did not quit: " + answer->error().message().toStdString());
        // Deferred, because the watcher is still emitting the signal that called this handler.
        answer->deleteLater();
    });
}

void setLaunchAtLogin(bool launchAtLogin, const std::filesystem::path& program)
{
    const auto error = launchAtLogin ? LoginItems::registerItem(identifier, "Tarnivo Helper", program)
                                     : LoginItems::unregisterItem(identifier);
    if (!error)
        return;
    LogFunc(GuruMeditation::errorDescription(*error));
    if (launchAtLogin)
        GuruMeditation::showErrorAlert(*error);
}

void tellHotKeyStatusMenuSupportAppPrefsChanged()
{
    LogFunc("");
    DistributedNotificationCenter::defaultCenter().post("com.vantrelle.FindPreferencesChanged");
}

} // namespace tarnivo::CompanionLoginItem
