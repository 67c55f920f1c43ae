#pragma once

#include "actions/DiskActivityFeed.h"
#include "window/ui/FileBrowserWindow.h"
#include "platform/fsevents/FSEventStream.h"

#include <memory>
#include <optional>
#include <string>

class QPushButton;

namespace tarnivo {

// The Disk Activity window: a browser window without a folder whose rows are the files and folders
// that change on the computer while it is open (DiskActivityFeed), with a strip along its top to
// pause the feed and to empty the list. At most one exists; it comes forward once its stream runs,
// and closing it ends the stream's thread. Main thread.
class DiskActivityWindow final : public FileBrowserWindow {
  public:
    struct Environment {
        // None: the whole system (DiskActivityFeed::systemSources over the mounted volumes).
        std::optional<FSEventStream::Sources> sources;
    };

    // Brings the open window forward, or opens a new one as a browser window made with `browser` that
    // watches what `environment` says.
    static DiskActivityWindow*
    showTimelineWindow(const std::shared_ptr<const FileBrowserWindow::Environment>& browser,
                       const Environment& environment = {});
    // The open window, or none.
    static DiskActivityWindow* shared(); // one per program, as the Disk Activity window is.

    static std::string informativeText(FSEventStream::Error error);
    // The failure alert, modal.
    static void showError(FSEventStream::Error error);

    ~DiskActivityWindow() override;

    DiskActivityFeed& feed() const { return *feed_; }

  private:
    DiskActivityWindow(std::shared_ptr<const FileBrowserWindow::Environment> browser,
                       const Environment& environment);
    void windowWillClose() override;
    void stopStartButton(QPushButton& sender);
    void clearButton();

    std::unique_ptr<DiskActivityFeed> feed_;
};

} // namespace tarnivo
