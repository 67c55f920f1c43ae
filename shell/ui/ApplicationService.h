#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDBusConnection>

#include "core/Result.h"

namespace tarnivo {

class EntryPoints;

// One running application per session: the first instance owns "com.vantrelle.Tarnivo" on the
// session bus and serves, at "/com/vantrelle/Tarnivo", org.freedesktop.Application (Activate, Open)
// and the services (ShowAdvancedInfo, SearchUsingText, SearchInside of "com.vantrelle.Tarnivo"); a
// later one hands its request over and ends.
namespace ApplicationService {

inline constexpr const char* busName = "com.vantrelle.Tarnivo";
inline constexpr const char* objectPath = "/com/vantrelle/Tarnivo";
inline constexpr const char* servicesInterface = "com.vantrelle.Tarnivo";

// What a command line asks of the application.
struct Request {
    enum class Service { open, showAdvancedInfo, searchUsingText, searchInside };
    Service service = Service::open;
    // open: the URIs of handOverURIs; showAdvancedInfo and searchInside: absolute paths, in order;
    // searchUsingText: the one text.
    std::vector<std::string> values;

    bool operator==(const Request&) const = default;
};

// The selected text: the X primary selection, else the clipboard; none when neither holds text.
std::optional<std::string> selectedText();

// "--advanced-info FILE…", "--search-text [TEXT…]" (the words joined by spaces; without any, the
// selected text) and "--search-inside FOLDER…" name a service; any other arguments are URLs and
// files to open. Paths are taken relative to `folder`. The error says what is wrong.
Result<Request, std::string> parseArguments(const std::vector<std::string>& arguments,
                                            const std::filesystem::path& folder = std::filesystem::current_path(),
                                            const std::function<std::optional<std::string>()>& selection = selectedText);

enum class Outcome {
    primary,    // this instance serves the others
    handedOver, // the running instance took the arguments: exit 0
    alone,      // no session bus: run without the service
    failed,     // another instance owns the name but did not answer
};

// Claims the name or hands `request` (of the command line after the program) to its owner. Main
// thread, with the Qt application running.
Outcome claimOrHandOver(const Request& request, EntryPoints& entryPoints,
                        QDBusConnection bus = QDBusConnection::sessionBus());

// The first instance's own request, taken as the bus takes a later instance's: links search, files
// open, a service runs. Nothing for an open request without URIs. Main thread, once the launch has
// set the entry points.
void openInThisInstance(const Request& request, EntryPoints& entryPoints);

// The arguments as Open takes them: URLs of the schemes the program handles ("tarnivo:", "file:"
// from the desktop's %U) as they are, unless a file of that name exists; any other argument as a
// path (relative to `folder`) made a file URL.
std::vector<std::string> handOverURIs(const std::vector<std::string>& arguments,
                                      const std::filesystem::path& folder = std::filesystem::current_path());

} // namespace ApplicationService

} // namespace tarnivo
