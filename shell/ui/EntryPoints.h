#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/QueryURL.h"

namespace tarnivo {

// Where other programs reach the running application: "tarnivo:" URLs, files to open, the three
// services of the desktop's file managers and command line, the companion's request for a query
// window. Main thread.
class EntryPoints {
  public:
    static EntryPoints& shared(); // one per program: the application service has one set of entry points.

    // Set by the launch: find or open a query window and search there on the next turn of the loop.
    std::function<void(const QueryURLRequest&)> searchInQueryWindow;
    // Set by the launch: the activation that a second launch causes.
    std::function<void()> activate;
    // Set by the launch: shows, or brings forward, the Advanced Info window of one file.
    std::function<void(const std::string& path)> showAdvancedInfo;
    // Set by the launch: a query window (as for a URL) searches for the text at once.
    std::function<void(const std::string& text)> searchUsingText;
    // Set by the launch: a query window's search location becomes the folders; no search starts.
    std::function<void(const std::vector<std::string>& folders)> searchInside;

    // A URL text from outside: a valid "tarnivo:" URL becomes a search, anything else is ignored.
    void handleURL(const std::string& text);
    // Opens each file with its default application, in order.
    void openFiles(const std::vector<std::filesystem::path>& files);

    // The services. Paths are absolute (a relative one, which names nothing here, is logged and
    // skipped). An Advanced Info window for each file, in order; none for an empty list.
    void serviceShowAdvancedInfo(const std::vector<std::string>& paths);
    void serviceSearchUsingText(const std::string& text);
    void serviceSearchInside(const std::vector<std::string>& folders);

    // The companion's "com.vantrelle.Tarnivo.EnsureQueryWindowIsOpen": the activation that follows
    // selects the search field. The launch clears the flag when the application resigns active.
    void ensureQueryWindowIsOpen();
    bool wasActivatedByHelper = false;
};

} // namespace tarnivo
