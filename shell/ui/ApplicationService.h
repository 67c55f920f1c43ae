#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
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

// What the command line asks of the program itself: printed, and the program ends with status 0.
enum class Information { help, version };
using Invocation = std::variant<Request, Information>;

// The forms of the command line, as "--help" prints them.
std::string usage();

// "--help" and "--version"; "--advanced-info FILE…", "--search-text [TEXT…]" (the words joined by
// spaces, minus words included; without any, the selected text) and "--search-inside FOLDER…" name a
// service; otherwise the arguments are "tarnivo:" links and files to open. Options come first; "--"
// ends them, so that a file whose name begins with "-" follows it (or is written "./-name"). Paths are
// taken relative to `folder`; `selection` is asked only for "--search-text" without words. The error
// says what is wrong with the command line, in a user's words (bad usage: status 2).
Result<Invocation, std::string> parseArguments(const std::vector<std::string>& arguments,
                                               const std::filesystem::path& folder = std::filesystem::current_path(),
                                               const std::function<std::optional<std::string>()>& selection = selectedText);

// What one request may ask of the running application: as many items (paths, links) as a user selects
// at once, each no longer than a path or a link can be. Outside input: the bus's callers are any of the
// user's programs.
inline constexpr std::size_t maximumRequestItems = 100;
inline constexpr std::size_t maximumItemBytes = 16 * 1024;

// A request cut to what one request may ask: the items that are taken, in order, and why the others
// were refused (empty when none was). Beyond the number of items, a relative path (which names nothing
// in the running application) and, for "search inside", what is not a folder are refused.
struct BoundedRequest {
    Request taken;
    std::string refusal;
};
BoundedRequest bounded(Request request);

enum class Outcome {
    primary,    // this instance serves the others
    handedOver, // the running instance took the arguments (`refusal` says what of them it did not)
    alone,      // no session bus: run without the service
    failed,     // another instance owns the name but did not answer
};
struct HandOver {
    Outcome outcome;
    std::string refusal; // the running instance's reason for what it did not take
};

// Claims the name or hands `request` (of the command line after the program) to its owner. Main
// thread, with the Qt application running. The owner answers at once and serves the request on the
// following turns of its loop, so that it answers the next one meanwhile.
HandOver claimOrHandOver(const Request& request, EntryPoints& entryPoints,
                         QDBusConnection bus = QDBusConnection::sessionBus());

// The first instance's own request, taken as the bus takes a later instance's (bounded alike; the
// refusal is returned): links search, files open, a service runs. Nothing for an open request without
// URIs. Main thread, once the launch has set the entry points.
std::string openInThisInstance(const Request& request, EntryPoints& entryPoints);

// The arguments as Open takes them: URLs of the schemes the program handles ("tarnivo:", "file:"
// from the desktop's %U) as they are, unless a file of that name exists; any other argument as a
// path (relative to `folder`) made a file URL. An argument that is a link of another scheme
// ("http://…", "mailto:…") and names no file is refused: the error says so, with the argument.
Result<std::vector<std::string>, std::string>
handOverURIs(const std::vector<std::string>& arguments,
             const std::filesystem::path& folder = std::filesystem::current_path());

} // namespace ApplicationService

} // namespace tarnivo
