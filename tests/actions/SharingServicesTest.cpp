/*
 * Runs SharingServices against shell scripts that stand in for the desktop's share programs, and
 * checks the titles it lists, how it ends a lister that hangs, and the arguments a device's
 * program receives. Each test writes its scripts into the fixture's temporary folder, and
 * SharingServices finds them through PATH. PATH belongs to the whole process, so the fixture puts
 * the old value back.
 */
#include "actions/SharingServices.h"

#include "tests/core/SafetyLimit.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

namespace tarnivo {
namespace {

namespace fs = std::filesystem;

// The desktop's share programs are the fakes of a folder that is the whole PATH.
struct SharingServicesTest : ::testing::Test {
    SharingServicesTest() { setenv("PATH", programs.path.c_str(), 1); }
    ~SharingServicesTest() override { setenv("PATH", oldPath.c_str(), 1); }
    void program(const std::string& name, const std::string& body) const
    {
        // The stream is a temporary that closes at the end of this statement. Linux refuses to
        // execute a file that is still open for writing.
        std::ofstream(programs.path / name) << "#!/bin/sh\n" << body;
        fs::permissions(programs.path / name, fs::perms::owner_all);
    }

    // Read while the members are initialised, before the constructor's body replaces PATH.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    test::TempFolder programs;
};

TEST_F(SharingServicesTest, MailAlwaysAndTheDevicesTheListerReaches)
{
    struct Case {
        const char* lister; // none: not installed
        std::vector<std::string> titles;
    };
    // The last lister prints four lines. "a1b2 My Phone" splits at its first space into ID and
    // title, the empty line and "noname" are dropped for want of a space, and "c3 " has no name,
    // so its ID becomes the title.
    const std::vector<Case> cases{
        {nullptr, {"Mail"}},
        {"exit 1", {"Mail"}},
        {"printf 'a1b2 My Phone\\n\\nnoname\\nc3 \\n'", {"Mail", "My Phone", "c3"}},
    };
    for (const auto& c : cases) {
        fs::remove(programs.path / "kdeconnect-cli");
        if (c.lister)
            program("kdeconnect-cli", c.lister);
        std::vector<std::string> titles;
        for (const auto& service : SharingServices::available())
            titles.push_back(service.title);
        EXPECT_EQ(titles, c.titles) << (c.lister ? c.lister : "none");
    }
    program("bluetooth-sendto", "");
    EXPECT_EQ(SharingServices::withoutDevices().back().title, "Bluetooth\u2026");
}

// A lister that never ends, quietly or writing without end, lists no device, and is ended by its PID (the
// fixture's PATH holds the fakes alone).
TEST_F(SharingServicesTest, AListerPastItsLimitsIsEndedAndListsNoDevice)
{
    const fs::path pidFile = programs.path / "lister.pid";
    // With exec the program takes over the shell's process, so the PID written by $$ is its own.
    // The third lister names a device before it hangs, and that device must not be listed either.
    const char* const listers[] = {"exec /bin/sleep 600", "exec /usr/bin/yes 'a1b2 My Phone'",
                                   "echo 'a1b2 My Phone'; exec /bin/sleep 600"};
    for (const char* body : listers) {
        fs::remove(pidFile);
        program("kdeconnect-cli", "echo $$ > '" + pidFile.string() + "'\n" + body + "\n");
        auto listing = std::async(std::launch::async, [] { return SharingServices::available(); });
        const bool ended = listing.wait_for(test::safetyLimit) == std::future_status::ready;
        // Stays 0 when no PID was written; kill would take 0 as the test's own process group.
        pid_t pid = 0;
        std::ifstream(pidFile) >> pid;
        if (!ended) {
            // Frees the waiting listing, so the test fails instead of hanging.
            if (pid > 0)
                ::kill(pid, SIGKILL);
            ADD_FAILURE() << body << ": the listing waits for ever";
            listing.wait();
            continue;
        }
        std::vector<std::string> titles;
        for (const auto& service : listing.get())
            titles.push_back(service.title);
        EXPECT_EQ(titles, std::vector<std::string>{"Mail"}) << body;
        ASSERT_GT(pid, 0) << body;
        errno = 0;
        // Signal 0 only asks whether the process exists. A child that ended but was not waited for
        // still exists, so ESRCH also proves it was reaped.
        EXPECT_EQ(::kill(pid, 0), -1) << body << ": the lister still runs";
        EXPECT_EQ(errno, ESRCH) << body;
    }
}

TEST_F(SharingServicesTest, ADeviceGetsTheFileByItsIdAsOneArgument)
{
    program("kdeconnect-cli", "if [ \"$1\" = --list-available ]; then echo 'a1b2 Phone'; exit 0; fi\n"
                              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.out\"\n");
    const auto services = SharingServices::available();
    ASSERT_EQ(services.size(), 2u);
    // A shell would split or expand this name; it must arrive as one line.
    const fs::path file = programs.path / "two words; $(x).txt";
    EXPECT_EQ(SharingServices::perform(services[1], file.string()), std::nullopt);
    std::ifstream written(programs.path / "kdeconnect-cli.out");
    std::vector<std::string> arguments;
    for (std::string line; std::getline(written, line);)
        arguments.push_back(line);
    EXPECT_EQ(arguments, (std::vector<std::string>{"--device", "a1b2", "--share", file.string()}));
}

} // namespace
} // namespace tarnivo
