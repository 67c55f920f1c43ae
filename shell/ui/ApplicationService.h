#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <QDBusConnection>

namespace tarnivo {

class EntryPoints;

// One running application per session: the first instance owns "com.vantrelle.Tarnivo" on the
// session bus and serves org.freedesktop.Application (Activate, Open) at "/com/vantrelle/Tarnivo";
// a later one hands its "tarnivo:" URLs and files over and ends.
namespace ApplicationService {

inline constexpr const char* busName = "com.vantrelle.Tarnivo";
inline constexpr const char* objectPath = "/com/vantrelle/Tarnivo";

enum class Outcome {
    primary,    // this instance serves the others
    handedOver, // the running instance took the arguments: exit 0
    alone,      // no session bus: run without the service
    failed,     // another instance owns the name but did not answer
};

// Claims the name or hands `arguments` (the command line after the program) to its owner. Main
// thread, with the Qt application running.
Outcome claimOrHandOver(const std::vector<std::string>& arguments, EntryPoints& entryPoints,
                        QDBusConnection bus = QDBusConnection::sessionBus());

// The first instance's own arguments, taken as Open takes a later instance's: links search, files
// open. Nothing without arguments. Main thread, once the launch has set the entry points.
void openInThisInstance(const std::vector<std::string>& arguments, EntryPoints& entryPoints);

// The arguments as Open takes them: URLs ("tarnivo:", "file:" from the desktop's %U) as they are,
// other arguments as paths (relative to `folder`) made file URLs.
std::vector<std::string> handOverURIs(const std::vector<std::string>& arguments,
                                      const std::filesystem::path& folder = std::filesystem::current_path());

} // namespace ApplicationService

} // namespace tarnivo
