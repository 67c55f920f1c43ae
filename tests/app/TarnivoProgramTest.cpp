// The real program, run headless with private folders, a session bus of its own and a debug script.
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/DefaultsStore.h"
#include "tests/core/ProcessTestSupport.h"
#include "tests/core/UtilsTestSupport.h"

namespace tarnivo {
namespace {

using namespace std::chrono_literals;

std::filesystem::path programFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// The exit status of a program that ends within `limit`, else none (it is killed).
std::optional<int> exitStatus(pid_t pid, std::chrono::milliseconds limit = 20s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(20ms);
    }
    if (!WIFEXITED(status))
        return std::nullopt;
    return WEXITSTATUS(status);
}

class TarnivoProgramTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (!test::onPath("dbus-daemon"))
            GTEST_SKIP() << "dbus-daemon missing";
        for (const char* sub : {"config", "cache", "data", "run"})
            std::filesystem::create_directory(root.path / sub);
        std::filesystem::permissions(root.path / "run", std::filesystem::perms::owner_all);

        ASSERT_FALSE(bus.address.empty());
    }
    void TearDown() override
    {
        if (running > 0) {
            kill(running, SIGKILL);
            waitpid(running, nullptr, 0);
        }
    }

    std::map<std::string, std::string> environment() const
    {
        return {
            {"QT_QPA_PLATFORM", "offscreen"},
            {"XDG_CONFIG_HOME", (root.path / "config").string()},
            {"XDG_CACHE_HOME", (root.path / "cache").string()},
            {"XDG_DATA_HOME", (root.path / "data").string()},
            {"XDG_RUNTIME_DIR", (root.path / "run").string()},
            {"DBUS_SESSION_BUS_ADDRESS", bus.address},
            {"TARNIVO_SCRIPT", (root.path / "script.txt").string()},
        };
    }
    pid_t tarnivo(const std::vector<std::string>& arguments = {})
    {
        std::vector<std::string> argv{(programFolder() / "tarnivo").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return test::spawn(argv, environment());
    }
    // Starts the application on a debug script.
    void launch(const std::string& script)
    {
        std::ofstream(root.path / "script.txt") << script;
        running = tarnivo();
        ASSERT_GT(running, 0);
    }
    std::string log() const
    {
        std::ifstream file(root.path / "cache" / "tarnivo" / "Today's Log.txt");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Waits until the log holds `entry`; the limit is a safety net only.
    bool logShows(const std::string& entry, std::chrono::milliseconds limit = 60s) const
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (log().find(entry) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }
    std::optional<int> endRunning(int signalNumber)
    {
        kill(running, signalNumber);
        auto status = exitStatus(running);
        running = -1;
        return status;
    }
    bool storedHasLaunchedBefore() const
    {
        return DefaultsStore(root.path / "config" / "tarnivo" / "defaults.json")
            .boolValue("hasLaunchedBefore");
    }

    test::TempFolder root;
    test::PrivateSessionBus bus;
    pid_t running = -1;
};

TEST_F(TarnivoProgramTest, TerminateAndInterruptQuitWithStatusZeroAndRememberTheLaunch)
{
    for (int signalNumber : {SIGTERM, SIGINT}) {
        for (const char* folder : {"config", "cache"})
            std::filesystem::remove_all(root.path / folder / "tarnivo");
        launch("Sleep 0\n");
        ASSERT_TRUE(logShows("TARNIVO_SCRIPT: finished"));
        EXPECT_EQ(endRunning(signalNumber), 0) << "signal " << signalNumber;
        EXPECT_TRUE(storedHasLaunchedBefore());
    }
}

} // namespace
} // namespace tarnivo
