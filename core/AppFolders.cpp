#include "core/AppFolders.h"

#include "core/StringUtils.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnivo::AppFolders {

namespace {

constexpr const char* appFolderName = "tarnivo";

Result<std::filesystem::path> home()
{
    if (auto h = homeFolder())
        return *h;
    return Error{"POSIX", ENOENT, "no home folder"};
}

// XDG says relative values are to be ignored.
Result<std::filesystem::path> base(const char* variable, const char* fallbackUnderHome)
{
    if (const char* v = std::getenv(variable); v && *v == '/')
        return std::filesystem::path(v);
    auto h = home();
    if (!h)
        return h.error();
    return *h / fallbackUnderHome;
}

std::optional<Error> makeFolders(const std::filesystem::path& folder)
{
    std::string partial;
    for (const auto& part : folder) {
        if (part == "/") {
            partial = "/";
            continue;
        }
        if (!partial.empty() && partial.back() != '/')
            partial += '/';
        partial += part.string();
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return Error::posix(errno, "mkdir " + partial);
    }
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0)
        return Error::posix(errno, "stat " + folder.string());
    if (!S_ISDIR(st.st_mode))
        return Error::posix(ENOTDIR, folder.string());
    return std::nullopt;
}

Result<std::filesystem::path> appFolder(const char* variable, const char* fallbackUnderHome)
{
    auto b = base(variable, fallbackUnderHome);
    if (!b)
        return b.error();
    auto folder = *b / appFolderName;
    if (auto error = makeFolders(folder))
        return *error;
    return folder;
}

// A private folder: ours, a real folder, no access for others.
std::optional<Error> checkPrivate(const std::filesystem::path& folder)
{
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0)
        return Error::posix(errno, "lstat " + folder.string());
    if (!S_ISDIR(st.st_mode))
        return Error::posix(ENOTDIR, folder.string());
    if (st.st_uid != getuid())
        return Error::posix(EPERM, folder.string() + " belongs to another user");
    if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0)
        return Error::posix(errno, "chmod " + folder.string());
    return std::nullopt;
}

} // namespace

Result<std::filesystem::path> applicationSupportDirectory()
{
    return appFolder("XDG_DATA_HOME", ".local/share");
}

Result<std::filesystem::path> appCachesPath()
{
    auto b = base("XDG_CACHE_HOME", ".cache");
    if (!b)
        return b.error();
    return *b / appFolderName;
}

Result<std::filesystem::path> appCachesDirectory()
{
    return appFolder("XDG_CACHE_HOME", ".cache");
}

Result<std::filesystem::path> configHome()
{
    return base("XDG_CONFIG_HOME", ".config");
}

Result<std::filesystem::path> dataHome()
{
    return base("XDG_DATA_HOME", ".local/share");
}

Result<std::filesystem::path> configDirectory()
{
    return appFolder("XDG_CONFIG_HOME", ".config");
}

Result<std::filesystem::path> runtimeDirectory()
{
    std::filesystem::path folder;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        folder = std::filesystem::path(runtime) / appFolderName;
    } else {
        const char* tmp = std::getenv("TMPDIR");
        folder = std::filesystem::path(tmp && *tmp == '/' ? tmp : "/tmp") /
                 (std::string(appFolderName) + "-" + std::to_string(getuid()));
    }
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return Error::posix(errno, "mkdir " + folder.string());
    if (auto error = checkPrivate(folder))
        return *error;
    return folder;
}

std::optional<std::filesystem::path> applicationScriptsDirectory()
{
    static const std::optional<std::filesystem::path> cached = []() -> std::optional<std::filesystem::path> {
        auto support = applicationSupportDirectory();
        if (!support)
            return std::nullopt;
        auto scripts = *support / "Scripts";
        if (makeFolders(scripts))
            return std::nullopt;
        return scripts;
    }();
    return cached;
}

std::optional<std::filesystem::path> homeFolder()
{
    if (const char* h = std::getenv("HOME"); h && *h == '/')
        return std::filesystem::path(h);
    return userDatabaseHome();
}

namespace {

// The value of a user-dirs.dirs line `XDG_<name>_DIR="..."`, its shell escapes undone; none when the
// line sets another folder.
std::optional<std::string> userDirsValue(std::string_view line, std::string_view name)
{
    const std::string key = "XDG_" + std::string(name) + "_DIR=\"";
    if (!line.starts_with(key) || !line.ends_with('"'))
        return std::nullopt;
    return withoutBackslashEscapes(line.substr(key.size(), line.size() - key.size() - 1));
}

} // namespace

std::optional<std::filesystem::path> userDirectory(std::string_view name, std::string_view fallbackUnderHome)
{
    const auto home = homeFolder();
    if (!home)
        return std::nullopt;
    std::optional<std::string> value;
    if (auto config = configHome()) {
        std::ifstream file(*config / "user-dirs.dirs");
        // The last line that sets the folder counts, as when the shell reads the file.
        for (std::string line; std::getline(file, line);)
            if (auto found = userDirsValue(line, name))
                value = found;
    }
    if (value && value->starts_with("$HOME") && (value->size() == 5 || (*value)[5] == '/'))
        value = home->string() + value->substr(5);
    if (!value || !value->starts_with('/'))
        return *home / fallbackUnderHome;
    auto folder = std::filesystem::path(*value).lexically_normal();
    return folder.has_filename() || folder == "/" ? folder : folder.parent_path();
}

std::optional<std::filesystem::path> userDatabaseHome()
{
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? std::size_t(suggested) : 16384);
    for (;;) {
        passwd record{};
        passwd* found = nullptr;
        const int rc = ::getpwuid_r(::getuid(), &record, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || !found || !found->pw_dir || *found->pw_dir != '/')
            return std::nullopt;
        return std::filesystem::path(found->pw_dir);
    }
}

} // namespace tarnivo::AppFolders
