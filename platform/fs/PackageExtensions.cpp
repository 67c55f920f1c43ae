/*
 * Looks an extension up in a fixed table by a linear scan, ignoring ASCII case. The entries have
 * no leading dot, so "app" matches and ".app" does not.
 */
#include "platform/fs/PackageExtensions.h"

#include "core/StringUtils.h"

#include <algorithm>
#include <array>

namespace tarnivo {

bool isPackageExtension(std::string_view extension)
{
    static constexpr std::array<std::string_view, 16> table = {
        "app",        "appex",     "bundle",      "component",    "framework", "kext",
        "mdimporter", "plugin",    "prefPane",    "qlgenerator",  "rtfd",      "saver",
        "wdgt",       "xcodeproj", "xcworkspace", "photoslibrary"};
    return std::any_of(table.begin(), table.end(), [&](std::string_view entry) {
        // Both ends are given, so lengths must agree too: "apps" does not match "app".
        return std::equal(entry.begin(), entry.end(), extension.begin(), extension.end(),
                          [](char a, char b) { return asciiLowered(a) == asciiLowered(b); });
    });
}

} // namespace tarnivo
