/*
 * Builds a list of ways to share a file, each a program with its leading arguments, and runs the
 * chosen one with the file's path appended. Mail comes first, then Bluetooth if its program is
 * found, then one entry for each device the lister reports.
 */
#include "actions/SharingServices.h"

#include "platform/spawn/ProcessRun.h"

#include <filesystem>
#include <sstream>

namespace tarnivo::SharingServices {

namespace {

constexpr const char* deviceLister = "kdeconnect-cli";
// A list of devices is a few lines; a lister past these limits lists none.
constexpr ProcessLimits listerLimits{std::chrono::seconds(5), 64 * 1024};

// Strips only the end, so a line break printed after a name or message doesn't reach a title.
std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace

std::vector<SharingService> withoutDevices()
{
    // Mail is always offered: without xdg-email its failure says so.
    std::vector<SharingService> services{{"Mail", "mail-message-new", "xdg-email", {"--attach"}}};
    if (findProgram("bluetooth-sendto"))
        services.push_back({"Bluetooth\u2026", "bluetooth", "bluetooth-sendto", {}});
    return services;
}

std::vector<SharingService> available()
{
    auto services = withoutDevices();
    const auto lister = findProgram(deviceLister);
    if (!lister)
        return services;
    const auto listed = runProcess(*lister, {"--list-available", "--id-name-only"}, listerLimits);
    // A lister that fails or is stopped costs only the device entries, not the others.
    if (!listed || listed->stopped || listed->exitStatus != 0)
        return services;
    // One device a line: its id, a space, its name.
    std::istringstream lines(listed->standardOutput);
    for (std::string line; std::getline(lines, line);) {
        // The first space splits the line, so "a1b2 My Phone" gives the id "a1b2" and the name "My
        // Phone". Lines without a space or without an id are skipped.
        const auto space = line.find(' ');
        if (space == std::string::npos || space == 0)
            continue;
        const std::string id = line.substr(0, space);
        const std::string name = trimmed(line.substr(space + 1));
        services.push_back({name.empty() ? id : name, "kdeconnect", deviceLister, {"--device", id, "--share"}});
    }
    return services;
}

std::optional<Error> perform(const SharingService& service, const std::string& file)
{
    // Looked up again at sharing time, as the program may have gone since the list was built.
    const auto program = findProgram(service.program);
    if (!program)
        return Error{"Sharing", 127, "Couldn't share with " + service.title + ": " + service.program +
                                         " isn't installed."};
    auto arguments = service.arguments;
    // An absolute path: never read as an option.
    arguments.push_back(std::filesystem::absolute(file).string());
    const auto run = runProcess(*program, arguments);
    if (!run)
        return run.error();
    if (run->exitStatus != 0) {
        // Standard output stands in when standard error is empty; if the chosen text is blank, the
        // message ends with a full stop.
        const std::string said = trimmed(run->standardError.empty() ? run->standardOutput : run->standardError);
        return Error{"Sharing", run->exitStatus,
                     "Couldn't share with " + service.title + (said.empty() ? "." : ": " + said)};
    }
    return std::nullopt;
}

} // namespace tarnivo::SharingServices
