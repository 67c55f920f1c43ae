#include "platform/thumbnails/Thumbnailers.h"

#include "platform/ipc/ChildProcess.h"

#include <glib.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

namespace tarnivo {

namespace {

constexpr const char* group = "Thumbnailer Entry";

std::vector<std::string> dataFolders()
{
    std::vector<std::string> folders;
    if (const char* home = std::getenv("XDG_DATA_HOME"); home && *home == '/')
        folders.emplace_back(home);
    else if (const char* h = std::getenv("HOME"))
        folders.push_back(std::string(h) + "/.local/share");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        if (end > start && list[start] == '/')
            folders.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

std::string programPath(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return ::access(program.c_str(), X_OK) == 0 ? program : std::string();
    std::unique_ptr<gchar, decltype(&g_free)> found(g_find_program_in_path(program.c_str()), g_free);
    return found ? found.get() : "";
}

std::optional<Thumbnailer> readEntry(const std::filesystem::path& path)
{
    std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> file(g_key_file_new(), g_key_file_free);
    if (!g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, nullptr))
        return std::nullopt;
    auto text = [&](const char* key) {
        std::unique_ptr<gchar, decltype(&g_free)> v(g_key_file_get_string(file.get(), group, key, nullptr), g_free);
        return v ? std::optional<std::string>(v.get()) : std::nullopt;
    };
    const auto exec = text("Exec");
    if (!exec)
        return std::nullopt;
    if (const auto tryExec = text("TryExec"); tryExec && programPath(*tryExec).empty())
        return std::nullopt;
    gint argc = 0;
    gchar** argv = nullptr;
    if (!g_shell_parse_argv(exec->c_str(), &argc, &argv, nullptr))
        return std::nullopt;
    Thumbnailer entry{.entryPath = path.string()};
    for (gint i = 0; i < argc; ++i)
        entry.command.emplace_back(argv[i]);
    g_strfreev(argv);
    gsize count = 0;
    gchar** types = g_key_file_get_string_list(file.get(), group, "MimeType", &count, nullptr);
    for (gsize i = 0; types && i < count; ++i)
        if (*types[i])
            entry.mimeTypes.emplace_back(types[i]);
    g_strfreev(types);
    return entry;
}

} // namespace

Thumbnailers Thumbnailers::installed() { return Thumbnailers(dataFolders()); }

Thumbnailers::Thumbnailers(const std::vector<std::string>& folders)
{
    for (const auto& folder : folders) {
        std::error_code error;
        std::vector<std::filesystem::path> files;
        for (const auto& item : std::filesystem::directory_iterator(folder + "/thumbnailers", error))
            if (item.path().extension() == ".thumbnailer")
                files.push_back(item.path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files)
            if (auto entry = readEntry(file))
                entries.push_back(std::move(*entry));
    }
}

const Thumbnailer* Thumbnailers::forMimeType(const std::string& mimeType) const
{
    for (const auto& entry : entries)
        if (std::find(entry.mimeTypes.begin(), entry.mimeTypes.end(), mimeType) != entry.mimeTypes.end())
            return &entry;
    return nullptr;
}

std::vector<std::string> Thumbnailers::arguments(const Thumbnailer& thumbnailer, const std::string& inputPath,
                                                 const std::string& inputURI, const std::string& outputPath,
                                                 int pixels)
{
    std::vector<std::string> arguments;
    for (const auto& word : thumbnailer.command) {
        std::string argument;
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (word[i] != '%' || i + 1 == word.size()) {
                argument += word[i];
                continue;
            }
            switch (word[++i]) {
            case 'i': argument += inputPath; break;
            case 'u': argument += inputURI; break;
            case 'o': argument += outputPath; break;
            case 's': argument += std::to_string(pixels); break;
            case '%': argument += '%'; break;
            default: break; // an unknown field code stands for nothing
            }
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

bool Thumbnailers::run(const std::vector<std::string>& arguments, std::chrono::milliseconds timeLimit)
{
    if (arguments.empty())
        return false;
    const std::string program = programPath(arguments.front());
    if (program.empty())
        return false;
    auto spawned = ChildProcess::spawn(program, {arguments.begin() + 1, arguments.end()}, {});
    if (!spawned)
        return false;
    ChildProcess child = std::move(spawned).value();
    const auto status = child.finish(timeLimit);
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

} // namespace tarnivo
