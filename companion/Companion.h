#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "companion/CompanionSettings.h"
#include "core/DefaultsStore.h"

namespace tarnivo {

class FSEventsWatcher;

// The companion's log: the system log (it keeps no log file of its own).
void companionLog(const std::string& text);

// The system-wide hot key. One binding at a time; bind replaces it.
class HotKeyBinder {
  public:
    virtual ~HotKeyBinder() = default;
    // Registers the key; each press calls `pressed` on the main thread. False when it could not be
    // registered (the binder has logged why).
    virtual bool bind(const HotKey& key, std::function<void()> pressed) = 0;
    // Unregisters it; nothing when none is bound.
    virtual void unbind() = 0;
};

// The tray icon, shown while the object lives.
class StatusItem {
  public:
    virtual ~StatusItem() = default;
};

class StatusItemHost {
  public:
    virtual ~StatusItemHost() = default;
    // Shows a new icon whose click calls `clicked` on the main thread; it shows no menu.
    virtual std::unique_ptr<StatusItem> makeItem(std::function<void()> clicked) = 0;
};

// The running application as the companion reaches it.
class ApplicationLink {
  public:
    virtual ~ApplicationLink() = default;
    virtual bool isRunning() = 0;
    // "com.vantrelle.Tarnivo.EnsureQueryWindowIsOpen" to the running application.
    virtual void postEnsureQueryWindowIsOpen() = 0;
    // Brings the running application and its windows forward.
    virtual void activate() = 0;
    // Starts the program; the error's description when it could not be started.
    virtual std::optional<std::string> launch(const std::filesystem::path& program) = 0;
};

// The companion program's work, all on the main thread: binds the hot key and shows the tray icon as
// the application's settings say, asks the application for a query window on a press or a click, and
// quits once the application is removed.
class Companion {
  public:
    struct Environment {
        DefaultsStore* defaults = nullptr;
        HotKeyBinder* hotKeys = nullptr;
        StatusItemHost* statusItems = nullptr;
        ApplicationLink* application = nullptr;
        // The companion's own program as it was at launch; the application is "tarnivo" beside it.
        std::filesystem::path program;
        std::function<void()> quit;
        // The system log by default.
        std::function<void(const std::string&)> log;
    };

    explicit Companion(Environment environment);
    ~Companion();
    Companion(const Companion&) = delete;
    Companion& operator=(const Companion&) = delete;

    // Starts watching the application's folder, binds the hot key and shows the icon as set.
    void launch();
    // "com.vantrelle.FindPreferencesChanged": unbinds, then binds and shows again as now set.
    void preferencesChanged();
    // The hot key or a click on the icon.
    void hotKeyPressed();
    // Something changed in the application's folder: quits when the companion or the application is
    // no longer where it was at launch.
    void quitIfPathToParentAppChanged();

    std::filesystem::path pathToParentApp() const;
    std::filesystem::path pathToParentAppContainingFolder() const;
    bool showsStatusItem() const { return statusItem != nullptr; }
    // The watch on the application's folder, from launch on (for tests).
    const FSEventsWatcher* folderMonitor() const { return monitor.get(); }

  private:
    class FolderDelegate;

    void setupHotKey();
    void setupStatusItem();

    Environment environment;
    std::unique_ptr<StatusItem> statusItem;
    std::shared_ptr<FSEventsWatcher> monitor;
    std::shared_ptr<FolderDelegate> monitorDelegate;
};

} // namespace tarnivo
