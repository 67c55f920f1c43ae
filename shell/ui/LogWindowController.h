#pragma once

#include <string>

#include "core/Logger.h"

class QPlainTextEdit;
class QWidget;

namespace tarnivo {

// The Log window: the user's switch for logging. While it is open LogFunc writes (always, in a
// pre-release build); it shows a fixed notice instead of the entries, and its Show in File Manager button
// reveals the two log files. One per process, kept with its text while closed. Main thread.
class LogWindowController {
  public:
    // Creates the window on first use, else brings it to the front; logging is on afterwards.
    static LogWindowController* show();
    // The controller once shown, else none.
    static LogWindowController* existing();

    // Set by the launch for pre-release builds, which log for the whole run.
    static inline bool isPreReleaseBuild = false;

    static constexpr const char* notice = "Logging enabled only when this window is open. Click Show in "
                                          "File Manager to view log files. Log output will not appear here.";

    // Appends the text at the end and scrolls it into view.
    void addToLogString(const std::string& text);
    void showLogsAction();

    QWidget* window() const;
    QPlainTextEdit* logTextView() const { return logTextView_; }

  private:
    class Window;
    LogWindowController();
    void windowDidLoad();
    void windowWillClose();

    Window* window_ = nullptr;
    QPlainTextEdit* logTextView_ = nullptr;
};

// One file-manager window shows "Today's Log.txt" selected, "Previous Log.txt" beside it; nothing when
// the caches folder cannot be had.
void revealInFinder(const Logger& logger = Logger::shared());

} // namespace tarnivo
