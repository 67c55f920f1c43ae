#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/Error.h"
#include "core/GMTrace.h"

namespace tarnivo::GuruMeditation {

// What a report says about the running program and its machine.
struct ProcessFacts {
    std::string processName;
    std::optional<std::string> version; // "Unknown Version" when absent
    std::string osVersion;
    unsigned processorCount = 0;
    std::optional<std::string> architecture; // "Unknown" when absent

    static ProcessFacts current();
};

// Errors that mean the user cancelled raise no alert: code -128 in any domain, the Cocoa
// user-cancelled error, and ECANCELED from the platform.
bool isUserCancellation(const Error& error);

// How an error prints in a report: Error Domain=POSIX Code=13 "open: Permission denied".
std::string errorDescription(const Error& error);

// The seven-line report (no final line feed) of `error` raised at `file`:`line`.
std::string errorToDetailedString(const Error& error, const GMTrace* crumbs, std::string_view file, int line,
                                  const ProcessFacts& facts = ProcessFacts::current());

// uname's machine field ("x86_64"), or none.
std::optional<std::string> cpuArchitecture();
// A machine field as uname fills it: up to its first NUL, control characters trimmed from both ends;
// none when it is not ASCII or nothing is left.
std::optional<std::string> architectureFromMachineField(std::string_view field);

// The PRETTY_NAME of an os-release file ("/etc/os-release", else "/usr/lib/os-release"), else "Linux".
std::string operatingSystemVersion(const std::filesystem::path& osRelease = {});
// PRETTY_NAME from the text of an os-release file, with its quoting undone.
std::optional<std::string> prettyNameFromOsRelease(std::string_view text);

} // namespace tarnivo::GuruMeditation
