#include "platform/fs/PackageExtensions.h"

#include <algorithm>
#include <array>

namespace tarnivo {

bool isPackageExtension(std::string_view extension)
{
    static constexpr std::array<std::string_view, 16> table = {
        "app",        "appex",     "bundle",      "component",    "framework", "kext",
        "mdimporter", "plugin",    "prefPane",    "qlgenerator",  "rtfd",      "saver",
        "wdgt",       "xcodeproj", "xcworkspace", "photoslibrary"};
    return std::find(table.begin(), table.end(), extension) != table.end();
}

} // namespace tarnivo
