#pragma once

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tarnivo::test {

// Whether a program of that name is on the PATH, looked up without a shell.
inline bool onPath(std::string_view program)
{
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
        const auto end = folders.find(':');
        if (access((std::filesystem::path(folders.substr(0, end)) / program).c_str(), X_OK) == 0)
            return true;
        folders = end == std::string_view::npos ? std::string_view() : folders.substr(end + 1);
    }
    return false;
}

// Starts a program (looked up on the PATH) that dies with the test, so a test that is killed leaves no
// processes behind. `environment` replaces or adds variables; `outputDescriptor` becomes its descriptor 3.
inline pid_t spawn(const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment = {}, int outputDescriptor = -1)
{
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        if (!environment.contains(text.substr(0, text.find('='))))
            variables.push_back(text);
    }
    for (const auto& [name, value] : environment)
        variables.push_back(name + "=" + value);
    std::vector<char*> argv, envp;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    for (const auto& variable : variables)
        envp.push_back(const_cast<char*>(variable.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        if (outputDescriptor >= 0)
            dup2(outputDescriptor, 3);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// A session bus of the test's own (dbus-daemon must be on the PATH), with the test run's configuration:
// it starts no desktop service on demand, so only what the test serves answers. Its address is empty
// when it did not start. Ends with the object.
struct PrivateSessionBus {
    PrivateSessionBus()
    {
        int ends[2];
        if (pipe(ends) != 0)
            return;
        pid = spawn({"dbus-daemon", "--config-file=" TARNIVO_TEST_BUS_CONFIG, "--nofork", "--print-address=3"}, {},
                    ends[1]);
        close(ends[1]);
        char c;
        while (read(ends[0], &c, 1) == 1 && c != '\n')
            address += c;
        close(ends[0]);
    }
    ~PrivateSessionBus()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    pid_t pid = -1;
    std::string address;
};

} // namespace tarnivo::test
