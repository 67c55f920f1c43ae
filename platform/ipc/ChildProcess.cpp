/*
 * Starts programs with chosen descriptors and reaps them. The spawn call itself is handed to one
 * long-lived thread through a locked queue, while the caller blocks until it has run. The
 * resulting object owns the child: a positive pid_ means it has not been reaped yet, -1 that
 * nothing is left to do. Destruction and move assignment go through finish, which collects the
 * exit status, killing first if need be.
 */
#include "platform/ipc/ChildProcess.h"

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <pthread.h>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tarnivo {

namespace {

// The process's one spawning thread ("ChildSpawner"), made on first use. It must outlive every child
// that dies with it, whose owners may still end them gracefully while the process exits; so neither
// the thread nor the state it waits on is ever ended.
class Spawner {
  public:
    Spawner() : thread([this] { loop(); }) {}

    // Blocks until the work has run, so the work may capture the caller's locals by reference.
    // Work must not call run itself: the thread would wait for its own queue.
    void run(const std::function<void()>& work)
    {
        std::promise<void> done;
        auto finished = done.get_future();
        {
            std::lock_guard lock(mutex);
            queue.push_back([&] {
                work();
                done.set_value();
            });
        }
        arrived.notify_one();
        finished.wait();
    }

  private:
    [[noreturn]] void loop()
    {
        ::pthread_setname_np(::pthread_self(), "ChildSpawner");
        std::unique_lock lock(mutex);
        for (;;) {
            arrived.wait(lock, [this] { return !queue.empty(); });
            auto next = std::move(queue.front());
            queue.pop_front();
            // Unlocked while the work runs, so other threads can queue theirs meanwhile.
            lock.unlock();
            next();
            lock.lock();
        }
    }

    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::function<void()>> queue;
    std::thread thread; // last, so that it starts once the rest is made
};

void onSpawningThread(const std::function<void()>& work)
{
    static Spawner* const spawner = new Spawner;
    spawner->run(work);
}

} // namespace

Result<ChildProcess> ChildProcess::spawn(const std::filesystem::path& program, std::vector<std::string> arguments,
                                         const std::vector<int>& inherited, std::optional<int> output)
{
    // Move the descriptors out of the way first, so that placing one at 3.. can't overwrite another.
    std::vector<int> high;
    auto closeHigh = [&] {
        for (int fd : high)
            ::close(fd);
    };
    std::vector<int> moved = inherited;
    if (output)
        moved.push_back(*output); // the last of the copies, put at 1 below
    // Given inherited {7, 3} and output 9, with 100 to 102 free, the copies are 100, 101 and 102;
    // the child gets them at 3, 4 and 1, and everything from 5 up is closed. The targets must stay
    // below 100 to keep clear of the copies.
    for (int fd : moved) {
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 100);
        if (copy < 0) {
            const int e = errno;
            closeHigh();
            return Error::posix(e, "dup");
        }
        high.push_back(copy);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (std::size_t i = 0; i < inherited.size(); ++i)
        posix_spawn_file_actions_adddup2(&actions, high[i], static_cast<int>(3 + i));
    if (output) {
        posix_spawn_file_actions_adddup2(&actions, high.back(), STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    // Actions run in the order added, so this comes last: it also closes the high copies, once
    // they have been duplicated into place.
    posix_spawn_file_actions_addclosefrom_np(&actions, static_cast<int>(3 + inherited.size()));
    std::vector<char*> argv;
    std::string programText = program.string();
    argv.push_back(programText.data());
    for (auto& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int status = 0;
    onSpawningThread([&] { status = ::posix_spawn(&pid, programText.c_str(), &actions, nullptr, argv.data(), environ); });
    posix_spawn_file_actions_destroy(&actions);
    closeHigh();
    if (status != 0)
        return Error::posix(status, "posix_spawn " + programText);
    return ChildProcess(pid);
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        if (pid_ > 0)
            finish(std::chrono::milliseconds(0));
        pid_ = other.pid_;
        other.pid_ = -1;
    }
    return *this;
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0)
        finish(std::chrono::milliseconds(0));
}

// Doesn't reap: pid_ stays, so finish or the destructor still collects the child.
void ChildProcess::kill()
{
    if (pid_ > 0)
        ::kill(pid_, SIGKILL);
}

// Polls every 5 ms until the deadline; a grace of 0 polls once, then kills. Answers nullopt when
// there is no child or waitpid fails.
std::optional<int> ChildProcess::finish(std::chrono::milliseconds grace)
{
    if (pid_ <= 0)
        return std::nullopt;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (;;) {
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_ || (r < 0 && errno != EINTR)) {
            // Cleared once reaped, because the system may give the number to another process,
            // which a later kill would hit.
            pid_ = -1;
            return r < 0 ? std::nullopt : std::optional<int>(status);
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
}

} // namespace tarnivo
