/*
 * Puts together the text of an error report from an error, the trail and facts about the process.
 * ProcessFacts::current gathers those facts; the system's name and the architecture each come from
 * a reader that does the system access and a parser that works on text alone. A missing name or
 * architecture ends in a fallback word.
 */
#include "core/GuruMeditation.h"

#include <cerrno>
#include <thread>

#include <sys/utsname.h>

#include "core/AtomicFile.h"
#include "core/SourceFile.h"
#include "core/StringUtils.h"

namespace tarnivo::GuruMeditation {

ProcessFacts ProcessFacts::current()
{
    ProcessFacts facts;
    facts.processName = program_invocation_short_name;
#ifdef TARNIVO_VERSION
    facts.version = TARNIVO_VERSION;
#endif
    facts.osVersion = operatingSystemVersion();
    // Zero when the count can't be determined.
    facts.processorCount = std::thread::hardware_concurrency();
    facts.architecture = cpuArchitecture();
    return facts;
}

bool isUserCancellation(const Error& error)
{
    return error.code == -128 || (error.domain == "NSCocoaErrorDomain" && error.code == 3072) ||
           (error.domain == "POSIX" && error.code == ECANCELED);
}

std::string errorDescription(const Error& error)
{
    return "Error Domain=" + error.domain + " Code=" + std::to_string(error.code) + " \"" + error.message +
           "\"";
}

std::string errorToDetailedString(const Error& error, const GMTrace* crumbs, std::string_view file, int line,
                                  const ProcessFacts& facts)
{
    std::string report =
        facts.processName + " v" + facts.version.value_or("Unknown Version") + " error details:\n";
    report += "File: " + sourceFileBaseName(file) + "  Line: " + std::to_string(line) + "\n";
    // Without a trail the line stays, empty after its label, so the report keeps its shape.
    report += "Trace: " + (crumbs ? crumbs->description() : std::string()) + "\n";
    report += errorDescription(error) + "\n";
    report += "OS: " + facts.osVersion + "\n";
    report += "Mac Cores: " + std::to_string(facts.processorCount) +
              "  Arch: " + facts.architecture.value_or("Unknown") + "\n";
    report += std::string(39, '-');
    return report;
}

std::optional<std::string> cpuArchitecture()
{
    struct utsname names {};
    if (uname(&names) != 0)
        return std::nullopt;
    // The whole array is passed, since the parser cuts at the first NUL.
    return architectureFromMachineField(std::string_view(names.machine, sizeof names.machine));
}

std::optional<std::string> architectureFromMachineField(std::string_view field)
{
    field = field.substr(0, field.find('\0'));
    // char may be signed; without the cast a byte such as 0xC3 would be negative and pass as
    // ASCII.
    for (char c : field)
        if (static_cast<unsigned char>(c) > 0x7F)
            return std::nullopt;
    auto isControl = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
    while (!field.empty() && isControl(field.front()))
        field.remove_prefix(1);
    while (!field.empty() && isControl(field.back()))
        field.remove_suffix(1);
    if (field.empty())
        return std::nullopt;
    return std::string(field);
}

std::optional<std::string> prettyNameFromOsRelease(std::string_view text)
{
    constexpr std::string_view key = "PRETTY_NAME=";
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Moves past this line before any test, so continue can't loop on it; a last line without
        // a line feed leaves text empty and ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.starts_with(key))
            continue;
        std::string_view value = line.substr(key.size());
        // A lone quote is both front and back; the size check keeps it from passing as a pair and
        // leaves it as the value.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            const char quote = value.front();
            value = value.substr(1, value.size() - 2);
            // Between single quotes a backslash is an ordinary character, as in a shell.
            if (quote == '\'')
                return std::string(value);
            return withoutBackslashEscapes(value);
        }
        return std::string(value);
    }
    return std::nullopt;
}

std::string operatingSystemVersion(const std::filesystem::path& osRelease)
{
    const auto candidates = osRelease.empty()
                                ? std::vector<std::filesystem::path>{"/etc/os-release", "/usr/lib/os-release"}
                                : std::vector{osRelease};
    // A file that yields no text, one without PRETTY_NAME and one with an empty name all lead on
    // to the next candidate.
    for (const auto& path : candidates)
        if (auto text = AtomicFile::read(path))
            if (auto name = prettyNameFromOsRelease(*text); name && !name->empty())
                return *name;
    return "Linux";
}

} // namespace tarnivo::GuruMeditation
