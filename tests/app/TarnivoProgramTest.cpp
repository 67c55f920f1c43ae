// The real program, run headless with private folders, a session bus of its own and a debug script.
#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/DefaultsStore.h"
#include "tests/core/UtilsTestSupport.h"

extern char** environ;

namespace tarnivo {
namespace {

using namespace std::chrono_literals;

std::filesystem::path programFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

bool onPath(const std::string& program)
{
    std::string_view folders = std::getenv("PATH") ? std::getenv("PATH") : "";
    while (!folders.empty()) {
        const auto end = folders.find(':');
        if (access((std::filesystem::path(folders.substr(0, end)) / program).c_str(), X_OK) == 0)
            return true;
        folders = end == std::string_view::npos ? std::string_view() : folders.substr(end + 1);
    }
    return false;
}

// A started program that dies with the test; its standard output goes to `output` when given.
pid_t spawn(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
            int outputDescriptor = -1)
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
        if (!onPath("dbus-daemon"))
            GTEST_SKIP() << "dbus-daemon missing";
        for (const char* sub : {"config", "cache", "data", "run"})
            std::filesystem::create_directory(root.path / sub);
        std::filesystem::permissions(root.path / "run", std::filesystem::perms::owner_all);

        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        bus = spawn({"dbus-daemon", "--session", "--nofork", "--print-address=3"}, {}, ends[1]);
        close(ends[1]);
        char c;
        while (read(ends[0], &c, 1) == 1 && c != '\n')
            busAddress += c;
        close(ends[0]);
        ASSERT_FALSE(busAddress.empty());
    }
    void TearDown() override
    {
        for (pid_t pid : {running, bus})
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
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
            {"DBUS_SESSION_BUS_ADDRESS", busAddress},
            {"TARNIVO_SCRIPT", (root.path / "script.txt").string()},
        };
    }
    pid_t tarnivo(const std::vector<std::string>& arguments = {})
    {
        std::vector<std::string> argv{(programFolder() / "tarnivo").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return spawn(argv, environment());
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
        return DefaultsStore(root.path / "config" / "tarnivo" / "defaults.json").boolValue("hasLaunchedBefore");
    }

    test::TempFolder root;
    std::string busAddress;
    pid_t bus = -1;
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
