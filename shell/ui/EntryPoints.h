#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/QueryURL.h"

namespace tarnivo {

// Where other programs reach the running application: "tarnivo:" URLs, files to open, the
// companion's request for a query window. Main thread.
class EntryPoints {
  public:
    static EntryPoints& shared(); // one per program: the application service has one set of entry points.

    // Set by the launch: find or open a query window and search there on the next turn of the loop.
    std::function<void(const QueryURLRequest&)> searchInQueryWindow;
    // Set by the launch: the activation that a second launch causes.
    std::function<void()> activate;

    // A URL text from outside: a valid "tarnivo:" URL becomes a search, anything else is ignored.
    void handleURL(const std::string& text);
    // Opens each file with its default application, in order.
    void openFiles(const std::vector<std::filesystem::path>& files);

    // The companion's "com.vantrelle.Tarnivo.EnsureQueryWindowIsOpen": the activation that follows
    // selects the search field. The launch clears the flag when the application resigns active.
    void ensureQueryWindowIsOpen();
    bool wasActivatedByHelper = false;
};

} // namespace tarnivo
