#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// What the caches ask of the user: modal alerts and file panels, shown on the main thread. The
// application installs the Qt one (caches/ui); tests script the answers.
class ContentIndexPrompts {
  public:
    struct Alert {
        std::string message;
        std::string informativeText;
        std::vector<std::string> buttons; // the first is the default
        bool showsSuppressionButton = false;
    };
    struct AlertAnswer {
        // The index of the button chosen; none when the alert ended otherwise.
        std::optional<std::size_t> button;
        bool suppressionChecked = false;
    };
    virtual ~ContentIndexPrompts() = default;

    virtual AlertAnswer runAlert(const Alert& alert) = 0;
    // A folder or disk; the outer none when the panel was dismissed, the inner when it gave no URL.
    virtual std::optional<std::optional<std::filesystem::path>>
    chooseFolder(const std::optional<std::filesystem::path>& startingAt, const std::string& prompt) = 0;
    // A new file with `extension`, proposing `name`; none when dismissed.
    virtual std::optional<std::filesystem::path> chooseNewFile(const std::string& name,
                                                               const std::string& extension) = 0;
    // Shows the caching settings.
    virtual void openCacheSettings() = 0;
    // Where the caches find them: nothing is shown (every alert ends without a button, every panel
    // is dismissed) until the application sets its own.
    // Process-wide: the caches' background work has no window of its own to ask through.
    static std::shared_ptr<ContentIndexPrompts> shared();
    static void setShared(std::shared_ptr<ContentIndexPrompts> prompts);
};

} // namespace tarnivo
