/*
 * Runs KeychainService against both of its stores on a private session bus: a spawned
 * gnome-keyring-daemon, or the JSON file used when no secret service is there. The tests first
 * call test::privateSecretBus(), which sets the bus address, then point XDG_DATA_HOME at a
 * temporary folder, and only then touch KeychainService. Bus and environment belong to the
 * process, so a daemon started by one test must have left the bus before the next test runs;
 * secretServiceOnBus waits for either state. The parameterized suite holds both stores to the same
 * results, and the two plain tests cover what is particular to one store.
 */
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <chrono>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <thread>

#include "core/Logger.h"
#include "platform/secret/KeychainService.h"
#include "tests/core/ProcessTestSupport.h"
#include "tests/core/TempFolder.h"
#include "tests/platform_secret/PrivateSecretStore.h"

using namespace tarnivo;
using namespace std::chrono_literals;

namespace {

const std::string service = "Tarnivo Paired Devices";
const std::string account = "0A0B0C0D-0000-4000-8000-00000000000F";
const std::string token = "c2VjcmV0IHRva2VuIG9mIHRoaXJ0eS10d28gYnl0ZXMh";

// Polls the bus until the secret service's name is owned, or unowned, as wanted. False means that
// there is no session bus or that the state did not come within the limit.
bool secretServiceOnBus(bool wanted)
{
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return false;
    const auto end = std::chrono::steady_clock::now() + 2min; // a safety limit, not a timer
    // Starting from the opposite of the wanted state makes the loop ask the bus at least once; the
    // result never rests on this initial value.
    bool owned = !wanted;
    while (owned != wanted && std::chrono::steady_clock::now() < end) {
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            g_variant_new("(s)", "org.freedesktop.secrets"), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        gboolean has = FALSE;
        if (reply) {
            g_variant_get(reply, "(b)", &has);
            g_variant_unref(reply);
        }
        owned = has;
        if (owned != wanted)
            std::this_thread::sleep_for(50ms);
    }
    g_object_unref(bus);
    return owned == wanted;
}

// A keyring daemon of the test's own on the test's bus, with its keyrings in a private folder, unlocked with a
// password given on its standard input; it ends with the object.
class KeyringDaemon {
  public:
    // Returns once the process is spawned, not once it serves requests, so callers follow with
    // secretServiceOnBus(true). If the pipe or the spawn fails, pid stays or becomes -1.
    KeyringDaemon()
    {
        for (const char* sub : {"data", "run"})
            std::filesystem::create_directory(root.path / sub, root.path);
        std::filesystem::permissions(root.path / "run", std::filesystem::perms::owner_all);
        int input[2];
        if (pipe(input) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        // Without this the daemon would hold a write end of its own input and never see it end.
        posix_spawn_file_actions_addclose(&actions, input[1]);
        std::vector<std::string> variables;
        // The parent's XDG_DATA_HOME is already the folder of the file store, so both variables
        // are left out and appended with the daemon's own values; two entries of one name would
        // leave it open which one counts. The bus address is inherited and puts the daemon on the
        // private bus.
        for (char** variable = environ; *variable; ++variable) {
            std::string text = *variable;
            if (!text.starts_with("XDG_DATA_HOME=") && !text.starts_with("XDG_RUNTIME_DIR="))
                variables.push_back(text);
        }
        variables.push_back("XDG_DATA_HOME=" + (root.path / "data").string());
        variables.push_back("XDG_RUNTIME_DIR=" + (root.path / "run").string());
        // The pointers reach into the strings of `variables`, so that list must be complete here
        // and live until the spawn returns.
        std::vector<char*> envp;
        for (auto& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>("gnome-keyring-daemon"), const_cast<char*>("--foreground"),
                        const_cast<char*>("--components=secrets"), const_cast<char*>("--unlock"), nullptr};
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv, envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        const std::string password = "keyring password of the test";
        (void)!write(input[1], password.data(), password.size());
        // Closing the last write end marks the end of the password; no newline is sent.
        close(input[1]);
    }
    ~KeyringDaemon()
    {
        // The check matters beyond a failed start: kill with -1 would signal all processes the
        // user may signal. Waiting reaps the child and makes sure it has ended before `root`,
        // destroyed after this body, takes its folders away.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    pid_t pid = -1;

  private:
    test::TempFolder root;
};

// The two kinds of store behave alike: one with a secret service on the bus, one without (the file).
class KeychainServiceTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override
    {
        // The file store needs only the bus; the keyring daemon is required for the parameter true
        // alone.
        if (!test::onPath("dbus-daemon") || (GetParam() && !test::onPath("gnome-keyring-daemon")))
            GTEST_SKIP() << "dbus-daemon or gnome-keyring-daemon missing";
        ASSERT_FALSE(test::privateSecretBus().address.empty());
        setenv("XDG_DATA_HOME", (data.path).c_str(), 1);
        if (GetParam()) {
            daemon.emplace();
            ASSERT_GT(daemon->pid, 0);
            ASSERT_TRUE(secretServiceOnBus(true));
        }
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown after a skipped or failed SetUp too, and in the file case no
        // daemon was ever started.
        if (daemon) {
            daemon.reset();
            EXPECT_TRUE(secretServiceOnBus(false));
        }
    }

    // What an operation printed on standard output.
    template <typename Operation> std::string printed(Operation operation)
    {
        ::testing::internal::CaptureStdout();
        // GoogleTest allows one capture of standard output at a time, so an operation must not
        // call printed() itself.
        operation();
        return ::testing::internal::GetCapturedStdout();
    }

    test::TempFolder data;
    std::optional<KeyringDaemon> daemon;
};

} // namespace

TEST_P(KeychainServiceTest, AddsLoadsAndRemovesItemsOfOneServiceAndAccount)
{
    EXPECT_FALSE(KeychainService::hasAnyPassword(service));
    // The whole output is compared, so both stores must print exactly this line for an absent
    // item.
    EXPECT_EQ(printed([] { EXPECT_EQ(KeychainService::loadPassword(service, account), std::nullopt); }),
              "Nothing was retrieved from the keychain. Status code -25300\n");

    KeychainService::savePassword(service, account, token);
    // The same account under another service stays until the last line, to show that loading and
    // removing go by service as well as account.
    KeychainService::savePassword("Other Service", account, "other");
    EXPECT_EQ(KeychainService::loadPassword(service, account), token);
    EXPECT_TRUE(KeychainService::hasAnyPassword(service));
    // An add never replaces: callers remove first.
    EXPECT_TRUE(printed([] { KeychainService::savePassword(service, account, "second"); })
                    .starts_with("Write failed: "));
    EXPECT_EQ(KeychainService::loadPassword(service, account), token);

    KeychainService::removePassword(service, account);
    EXPECT_EQ(KeychainService::loadPassword(service, account), std::nullopt);
    EXPECT_TRUE(printed([] { KeychainService::removePassword(service, account); }).starts_with("Remove failed: "));

    KeychainService::savePassword(service, "first", "1");
    KeychainService::savePassword(service, "second", "2");
    KeychainService::removeAllPasswords(service);
    EXPECT_FALSE(KeychainService::hasAnyPassword(service));
    EXPECT_EQ(KeychainService::loadPassword(service, "second"), std::nullopt);
    // Clearing a service without items is silent, unlike removing one absent item above.
    EXPECT_EQ(printed([] { KeychainService::removeAllPasswords(service); }), "");
    EXPECT_EQ(KeychainService::loadPassword("Other Service", account), "other");
}

// The parameter picks the store and the suffix of the test's name: true ends in "/SecretService",
// false in "/File".
INSTANTIATE_TEST_SUITE_P(Stores, KeychainServiceTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "SecretService" : "File"; });

// Without a secret service the values lie in a file nobody else may read; one opened to others, or a link in
// its place, is not trusted. The log says where they are and never what they are.
TEST(KeychainFileStore, KeepsValuesOnlyInAFileOfItsUser)
{
    if (!test::onPath("dbus-daemon"))
        GTEST_SKIP() << "dbus-daemon missing";
    ASSERT_FALSE(test::privateSecretBus().address.empty());
    ASSERT_TRUE(secretServiceOnBus(false));
    test::TempFolder data;
    setenv("XDG_DATA_HOME", data.path.c_str(), 1);
    ::testing::internal::CaptureStdout();
    KeychainService::savePassword(service, account, token);
    std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("No secret service runs on the session bus"), std::string::npos);
    EXPECT_EQ(output.find(token), std::string::npos);

    const auto file = data.path / "tarnivo" / "Paired Devices.json";
    struct stat status {};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    // The mask strips the file type bits: a regular file with st_mode 0100600 compares as 0600.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(file.parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(KeychainService::loadPassword(service, account), token);

    chmod(file.c_str(), 0644);
    EXPECT_EQ(KeychainService::loadPassword(service, account), std::nullopt);
    // With the mode back at 0600 and the contents unchanged, the refusal below can come only from
    // the link.
    chmod(file.c_str(), 0600);
    std::filesystem::rename(file, data.path / "elsewhere.json");
    std::filesystem::create_symlink(data.path / "elsewhere.json", file);
    EXPECT_EQ(KeychainService::loadPassword(service, account), std::nullopt);
    EXPECT_FALSE(KeychainService::hasAnyPassword(service));
}

// A keyring daemon that was restarted is reached again, not the one that answered first.
TEST(KeychainSecretService, ReachesARestartedKeyringDaemon)
{
    if (!test::onPath("dbus-daemon") || !test::onPath("gnome-keyring-daemon"))
        GTEST_SKIP() << "dbus-daemon or gnome-keyring-daemon missing";
    ASSERT_FALSE(test::privateSecretBus().address.empty());
    test::TempFolder data;
    setenv("XDG_DATA_HOME", data.path.c_str(), 1);
    std::optional<KeyringDaemon> daemon(std::in_place);
    ASSERT_TRUE(secretServiceOnBus(true));
    KeychainService::savePassword(service, account, token);
    EXPECT_TRUE(KeychainService::hasAnyPassword(service));
    daemon.reset();
    // Without this wait the next secretServiceOnBus(true) could be answered by the old daemon's
    // name.
    ASSERT_TRUE(secretServiceOnBus(false));
    daemon.emplace(); // with keyrings of its own
    ASSERT_TRUE(secretServiceOnBus(true));
    // The second daemon has a new folder, so finding the token here would mean the answer did not
    // come from it.
    EXPECT_FALSE(KeychainService::hasAnyPassword(service));
    KeychainService::savePassword(service, account, "again");
    EXPECT_EQ(KeychainService::loadPassword(service, account), "again");
    daemon.reset();
    EXPECT_TRUE(secretServiceOnBus(false));
}
