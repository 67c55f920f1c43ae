#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ipc/ChildProcess.h"

namespace tarnivo {
namespace {

int threadsNamed(const std::string& name)
{
    int count = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    while (const dirent* entry = tasks ? ::readdir(tasks) : nullptr) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            ++count;
    }
    if (tasks)
        ::closedir(tasks);
    return count;
}

// Children must come from one thread that lives with the process, whichever thread asks (a child that
// dies with its parent follows the thread that made it).
TEST(ChildProcess, EveryThreadSpawnsThroughTheOneNamedSpawner)
{
    std::vector<std::optional<int>> statuses(3);
    std::vector<std::thread> askers;
    for (auto& status : statuses)
        askers.emplace_back([&status] {
            auto spawned = ChildProcess::spawn("/bin/sh", {"-c", "exit 7"}, {});
            if (spawned)
                status = std::move(spawned).value().finish(std::chrono::minutes(2));
        });
    for (auto& asker : askers)
        asker.join();
    for (const auto& status : statuses) {
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 7);
    }
    EXPECT_EQ(threadsNamed("ChildSpawner"), 1);
}

} // namespace
} // namespace tarnivo
