/*
 * Answers questions about the running program, such as its version, its own file and its icon, and
 * switches logging on for a pre-release build. The functions keep no state of their own; the one
 * that configures the build writes static flags of the logger and the log window instead.
 */
#include "app/TarnivoApp.h"

#include <QGuiApplication>

#include "core/LogFunc.h"
#include "shell/ui/LogWindowController.h"

// The icon is compiled into this library, which nothing else references.
static void registerApplicationIcon()
{
    // The macro declares a function of the global namespace, so this helper has to stand outside
    // tarnivo.
    Q_INIT_RESOURCE(appicon);
}

namespace tarnivo::TarnivoApp {

QIcon applicationIcon()
{
    registerApplicationIcon();
    return QIcon::fromTheme("com.vantrelle.Tarnivo", QIcon(":/app/com.vantrelle.Tarnivo.svg"));
}

std::string versionString()
{
    return TARNIVO_VERSION;
}

std::string buildNumber()
{
    return TARNIVO_BUILD_NUMBER;
}

std::filesystem::path executablePath()
{
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

bool isPreRelease(std::string_view version, const std::filesystem::path& program)
{
    return version.find('a') != std::string_view::npos || version.find('b') != std::string_view::npos ||
           program.string().find("debug") != std::string::npos;
}

void configurePrereleaseBuildIfNeeded(std::string_view version, const std::filesystem::path& program)
{
    if (isPreRelease(version, program)) {
        LogWindowController::isPreReleaseBuild = true;
        Logger::shouldLog = true;
    }
    LogFunc("\n");
}

bool isShiftKeyDown()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

} // namespace tarnivo::TarnivoApp
