/*
 * Checks how ComputerName chooses a name and how it reads the pretty one from the bus. The choice
 * is tested with plain functions passed in place of the lookup. The lookup is tested on a private
 * bus, once with nobody answering and once with FakeHostnamed, which owns the hostname1 name and
 * answers from its own thread and main loop. The tests that need a bus are skipped where no bus
 * daemon can be started.
 */
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "platform/net/ComputerName.h"
#include "tests/core/ProcessTestSupport.h"

using namespace tarnivo;

// The desktop's pretty name first, else the static host name.
TEST(ComputerNameTest, ThePrettyNameWinsOverTheHostName)
{
    EXPECT_EQ(ComputerName::computerName([] { return std::optional<std::string>("Kim’s Laptop"); }),
              "Kim’s Laptop");
    char host[256] = {};
    // One byte is held back from gethostname, so the zeroed buffer stays terminated even if the
    // name fills it.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    // An empty pretty name must count as none; otherwise the computer would be shown with a blank
    // name.
    for (const auto& none : {std::optional<std::string>(), std::optional<std::string>("")})
        EXPECT_EQ(ComputerName::computerName([&] { return none; }), host);
}

// A bus without hostnamed gives no pretty name, and the host name serves.
TEST(ComputerNameTest, WithoutHostnamedThereIsNoPrettyName)
{
    test::PrivateSessionBus bus;
    if (bus.address.empty())
        GTEST_SKIP() << "no dbus-daemon";
    EXPECT_EQ(ComputerName::prettyHostName(bus.address), std::nullopt);
}

namespace {

// A hostnamed of the test's own on a private bus, serving PrettyHostname from its own thread.
class FakeHostnamed {
  public:
    FakeHostnamed(const std::string& address, std::string pretty) : pretty(std::move(pretty))
    {
        std::promise<bool> ready;
        auto served = ready.get_future();
        thread = std::thread([this, address, &ready] { serve(address, ready); });
        // Blocks until the thread has either taken the bus name or given up, so a caller that sees
        // ok as true can query at once.
        ok = served.get();
    }
    ~FakeHostnamed()
    {
        // No loop means that serving never began and the thread ends by itself, so only the join
        // is left to do.
        if (loop)
            g_main_loop_quit(loop);
        thread.join();
    }
    bool ok = false;

  private:
    static GVariant* property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                              GError**, gpointer self)
    {
        return std::string_view(name) == "PrettyHostname"
                   ? g_variant_new_string(static_cast<FakeHostnamed*>(self)->pretty.c_str())
                   : nullptr;
    }
    void serve(const std::string& address, std::promise<bool>& ready)
    {
        GMainContext* context = g_main_context_new();
        // GDBus delivers an object's calls to the context that is the thread default at
        // registration. This must therefore come before the object is registered, or property()
        // would not be run by the loop below.
        g_main_context_push_thread_default(context);
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
            "<node><interface name='org.freedesktop.hostname1'>"
            "<property name='PrettyHostname' type='s' access='read'/></interface></node>",
            nullptr);
        static const GDBusInterfaceVTable table{nullptr, &property, nullptr, {}};
        bool registered =
            bus && node &&
            g_dbus_connection_register_object(bus, "/org/freedesktop/hostname1", node->interfaces[0], &table,
                                              this, nullptr, nullptr) > 0;
        // The name is requested only after the object is registered, so a client that finds the
        // name also finds the property.
        GVariant* owned =
            registered ? g_dbus_connection_call_sync(
                             bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "RequestName", g_variant_new("(su)", "org.freedesktop.hostname1", 0u),
                             G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr)
                       : nullptr;
        if (owned) {
            loop = g_main_loop_new(context, false);
            g_variant_unref(owned);
        }
        // Set after the loop is stored, since the constructing thread goes on from here and its
        // destructor reads that pointer. On failure it yields false and the thread falls through
        // to the cleanup.
        ready.set_value(loop != nullptr);
        if (loop) {
            g_main_loop_run(loop);
            g_main_loop_unref(loop);
        }
        if (node)
            g_dbus_node_info_unref(node);
        if (bus)
            g_object_unref(bus);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    std::string pretty;
    GMainLoop* loop = nullptr;
    std::thread thread;
};

} // namespace

TEST(ComputerNameTest, ThePrettyNameComesFromHostnamed)
{
    test::PrivateSessionBus bus;
    if (bus.address.empty())
        GTEST_SKIP() << "no dbus-daemon";
    // Declared after the bus and so destroyed before it: the service thread is joined while the
    // bus still runs.
    FakeHostnamed hostnamed(bus.address, "Kim’s Laptop");
    ASSERT_TRUE(hostnamed.ok);
    EXPECT_EQ(ComputerName::prettyHostName(bus.address), "Kim’s Laptop");
}
