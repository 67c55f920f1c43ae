#include "shell/ui/CompanionLoginItem.h"

#include "core/GuruMeditation.h"
#include "core/LogFunc.h"
#include "core/Preferences.h"
#include "core/ui/DistributedNotificationCenter.h"
#include "core/ui/ErrorAlert.h"
#include "platform/loginitems/LoginItems.h"

namespace tarnivo::CompanionLoginItem {

std::filesystem::path helperProgram()
{
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path() : self.parent_path()) / "tarnivo-helper";
}

void activateOrQuitHotKeyStatusMenuSupportApp(const DefaultsStore& store,
                                              const std::filesystem::path& program)
{
    const bool wanted = Preferences::boolValue(Preferences::Keys::bringToFrontHotKey, store) ||
                        Preferences::boolValue(Preferences::Keys::showInMenuBar, store);
    setLaunchAtLogin(wanted, program);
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
