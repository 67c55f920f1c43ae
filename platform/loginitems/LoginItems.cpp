#include "platform/loginitems/LoginItems.h"

#include <cerrno>

#include <unistd.h>

#include "core/AppFolders.h"
#include "core/AtomicFile.h"
#include "core/StringUtils.h"

namespace tarnivo::LoginItems {

Result<std::filesystem::path> autostartFile(std::string_view identifier)
{
    auto config = AppFolders::configHome();
    if (!config)
        return config.error();
    return *config / "autostart" / (std::string(identifier) + ".desktop");
}

std::optional<std::string> execValue(const std::vector<std::string>& argv)
{
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string value;
    for (const auto& argument : argv) {
        if (!utf8Data(argument))
            return std::nullopt;
        for (unsigned char c : argument)
            if (c < 0x20 || c == 0x7F)
                return std::nullopt;
        const bool quote = argument.empty() || argument.find_first_of(reserved) != std::string::npos;
        std::string word;
        for (char c : argument) {
            if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
                word += '\\';
            if (c == '%')
                word += '%';
            word += c;
        }
        if (quote)
            word = '"' + word + '"';
        if (!value.empty())
            value += ' ';
        // The key's value is a string, where a backslash is itself escaped.
        for (char c : word)
            value += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return value;
}

std::optional<Error> registerItem(std::string_view identifier, std::string_view name,
                                  const std::filesystem::path& program)
{
    auto file = autostartFile(identifier);
    if (!file)
        return file.error();
    auto exec = execValue({program.string()});
    if (!exec || !utf8Data(name) || std::string_view(name).find_first_of("\n\r") != std::string_view::npos)
        return Error::posix(EINVAL, "autostart entry for " + program.string());
    const std::string entry = "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=" +
                              std::string(name) +
                              "\n"
                              "Exec=" +
                              *exec +
                              "\n"
                              "NoDisplay=true\n";
    return AtomicFile::write(*file, entry, 0644);
}

std::optional<Error> unregisterItem(std::string_view identifier)
{
    auto file = autostartFile(identifier);
    if (!file)
        return file.error();
    if (::unlink(file->c_str()) != 0 && errno != ENOENT)
        return Error::posix(errno, "unlink " + file->string());
    return std::nullopt;
}

} // namespace tarnivo::LoginItems
