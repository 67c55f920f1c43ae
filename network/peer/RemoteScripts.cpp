/*
 * Lists and starts the scripts of one folder that a peer may run. names() and perform() apply the
 * same two tests, isRemoteScriptName to the text and isScriptFile to the file, so a listed name
 * can be started while its file stays as it is.
 */
#include "network/peer/RemoteScripts.h"

#include "core/LogFunc.h"

#include <algorithm>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tarnivo::RemoteScripts {

namespace {

// A regular file of the folder itself: no link out of it.
bool isScriptFile(const std::filesystem::path& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

// "tidy.remote.sh" passes; "tidy.sh", "sub/tidy.remote.sh" and ".remote.sh" do not. A NUL byte is
// refused because the C calls below would end the path there and act on a shorter name.
bool isRemoteScriptName(const std::string& name)
{
    return name.find(".remote.") != std::string::npos && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos && !name.starts_with(".");
}

std::vector<std::string> names(const std::optional<std::filesystem::path>& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    if (!folder)
        return found;
    // With the error argument, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(*folder, error)) {
        std::string name = entry.path().filename().string();
        if (isRemoteScriptName(name) && isScriptFile(entry.path()))
            found.push_back(std::move(name));
    }
    std::sort(found.begin(), found.end());
    return found;
}

bool perform(const std::optional<std::filesystem::path>& folder, const std::string& name)
{
    if (!folder || !isRemoteScriptName(name))
        return false;
    const std::string path = (*folder / name).string();
    if (!isScriptFile(path))
        return false;
    std::vector<std::string> arguments;
    if (access(path.c_str(), X_OK) != 0)
        arguments.push_back("/bin/sh");
    arguments.push_back(path);
    // These pointers refer into the strings of `arguments`, so they are taken only once that
    // vector is complete; growing it later could leave them dangling.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The script gets none of the program's descriptors beyond the standard three (no peer's socket).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    // posix_spawn returns an error number, zero on success, and argv[0] is either the script or
    // /bin/sh.
    int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        LogFunc("Cannot start " + name);
        return false;
    }
    // Reaped when it ends, so no finished script lingers.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

} // namespace tarnivo::RemoteScripts
