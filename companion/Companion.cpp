#include "companion/Companion.h"

#include <syslog.h>

#include "platform/fsevents/FSEventsWatcher.h"

namespace tarnivo {

void companionLog(const std::string& text)
{
    syslog(LOG_NOTICE, "%s", text.c_str());
}

// The watcher holds its delegate weakly; the companion owns this one.
class Companion::FolderDelegate final : public FSEventsWatcherProtocol {
  public:
    explicit FolderDelegate(Companion& companion) : companion(companion) {}
    void didChange() override { companion.quitIfPathToParentAppChanged(); }

  private:
    Companion& companion;
};

Companion::Companion(Environment environment) : environment(std::move(environment))
{
    if (!this->environment.log)
        this->environment.log = companionLog;
}

Companion::~Companion()
{
    if (monitor)
        monitor->stop();
}

void Companion::launch()
{
    environment.log("TarnivoHelper started.");
    // Only the folder itself: the application and the companion are files in it.
    monitor = FSEventsWatcher::make(2.0, {.subfolders = false});
    monitorDelegate = std::make_shared<FolderDelegate>(*this);
    monitor->setDelegate(monitorDelegate);
    monitor->setPaths({pathToParentAppContainingFolder().string()});
    setupHotKey();
    setupStatusItem();
}

void Companion::setupHotKey()
{
    CompanionSettings::registerDefaults(*environment.defaults);
    if (!environment.defaults->boolValue(CompanionSettings::bringToFrontHotKey))
        return;
    if (const auto key = CompanionSettings::hotKey(*environment.defaults))
        environment.hotKeys->bind(*key, [this] { hotKeyPressed(); });
}

void Companion::setupStatusItem()
{
    if (!environment.defaults->boolValue(CompanionSettings::showInMenuBar))
        statusItem.reset();
    else if (!statusItem)
        statusItem = environment.statusItems->makeItem([this] { hotKeyPressed(); });
}

void Companion::preferencesChanged()
{
    environment.log("Load prefs.");
    environment.hotKeys->unbind();
    setupHotKey();
    setupStatusItem();
}

void Companion::hotKeyPressed()
{
    if (environment.application->isRunning()) {
        environment.application->postEnsureQueryWindowIsOpen();
        environment.application->activate();
        return;
    }
    // The application opens its query window on its first activation by itself.
    if (const auto error = environment.application->launch(pathToParentApp()))
        environment.log(*error);
}

void Companion::quitIfPathToParentAppChanged()
{
    // A path that cannot be looked at (no access for a moment) is not taken for gone.
    auto gone = [](const std::filesystem::path& path) {
        std::error_code error;
        return !std::filesystem::exists(path, error) && !error;
    };
    if (!gone(environment.program) && !gone(pathToParentApp()))
        return;
    environment.log("App Moved. Will Quit.");
    environment.quit();
}

std::filesystem::path Companion::pathToParentApp() const
{
    return environment.program.parent_path() / "tarnivo";
}

std::filesystem::path Companion::pathToParentAppContainingFolder() const
{
    return pathToParentApp().parent_path();
}

} // namespace tarnivo
