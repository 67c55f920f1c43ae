#include "platform/spawn/ProcessRun.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarnivo {

namespace {

struct Pipe {
    int ends[2] = {-1, -1};
    ~Pipe()
    {
        for (int fd : ends)
            if (fd >= 0)
                ::close(fd);
    }
    void closeEnd(int which)
    {
        ::close(ends[which]);
        ends[which] = -1;
    }
};

} // namespace

Result<ProcessOutput> runProcess(const std::string& program, const std::vector<std::string>& arguments,
                                 const ProcessLimits& limits)
{
    Pipe out, err;
    if (::pipe2(out.ends, O_CLOEXEC) != 0 || ::pipe2(err.ends, O_CLOEXEC) != 0)
        return Error::posix(errno, "Starting " + program);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.ends[1], STDERR_FILENO);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return Error::posix(started, "Starting " + program);
    out.closeEnd(1);
    err.closeEnd(1);

    ProcessOutput output;
    pollfd fds[2] = {{out.ends[0], POLLIN, 0}, {err.ends[0], POLLIN, 0}};
    std::string* into[2] = {&output.standardOutput, &output.standardError};
    int open = 2;
    char buffer[65536];
    using Clock = std::chrono::steady_clock;
    const auto deadline = limits.time ? std::optional(Clock::now() + *limits.time) : std::nullopt;
    std::size_t written = 0;
    // Until both outputs close: a child that exits while a program it started holds them open is
    // waited for within the limits too.
    while (open > 0) {
        int wait = -1;
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0) {
                output.stopped = true;
                break;
            }
            wait = int(std::min<std::chrono::milliseconds::rep>(left.count(), 60'000));
        }
        const int ready = ::poll(fds, 2, wait);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            std::size_t room = sizeof buffer;
            if (limits.outputBytes)
                room = std::min(room, *limits.outputBytes - written + 1);
            const ssize_t n = ::read(fds[i].fd, buffer, room);
            if (n > 0) {
                written += std::size_t(n);
                into[i]->append(buffer, std::size_t(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
        if (limits.outputBytes && written > *limits.outputBytes) {
            output.stopped = true;
            break;
        }
    }
    // Not reaped yet, so the PID is still the child's own.
    if (output.stopped)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    output.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return output;
}

std::optional<std::string> findProgram(const std::string& name)
{
    if (name.empty())
        return std::nullopt;
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
        const auto colon = folders.find(':');
        const std::string folder(folders.substr(0, colon));
        folders = colon == std::string_view::npos ? std::string_view{} : folders.substr(colon + 1);
        if (folder.empty())
            continue;
        const std::string candidate = folder + "/" + name;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

} // namespace tarnivo
