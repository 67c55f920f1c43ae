/*
 * Tests the sleep inhibitor against a login manager that the test itself plays on the session bus.
 * FakeLogind serves Inhibit on its own thread with its own main context, while the test thread
 * calls SleepInhibitor and then asks the fake what arrived; a mutex guards the lists both threads
 * use. Each granted call hands out one end of a pipe, and the other end tells whether the
 * inhibitor still holds it. Tests that need a bus are skipped without one.
 */
#include "platform/power/SleepInhibitor.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <mutex>
#include <poll.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tarnivo {
namespace {

constexpr const char* introspection = R"(<node><interface name="org.freedesktop.login1.Manager">
  <method name="Inhibit"><arg type="s" direction="in"/><arg type="s" direction="in"/>
  <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="h" direction="out"/></method>
</interface></node>)";

// A login manager on the session bus of the test run: answers Inhibit with the write end of a
// pipe whose read end the test watches, or refuses when told to.
class FakeLogind {
  public:
    explicit FakeLogind(bool refuse) : refuse(refuse)
    {
        // The constructor returns once the thread has registered its object and had an answer to
        // its request for the name, so a test's first Inhibit call does not run ahead of it.
        std::promise<void> ready;
        thread = std::thread([this, &ready] { run(ready); });
        ready.get_future().wait();
    }
    ~FakeLogind()
    {
        // The flag is set before the wakeup: the other way round, the loop could wake, still read
        // false and block again. The join comes before the closing because call() adds to readEnds
        // on that thread.
        stop = true;
        g_main_context_wakeup(context);
        thread.join();
        for (int fd : readEnds)
            ::close(fd);
    }

    std::vector<std::string> calls() const
    {
        std::lock_guard lock(mutex);
        return arguments;
    }
    // Whether the inhibitor's descriptor is still open on the other side.
    bool held(std::size_t call) const
    {
        // Nothing is ever written to the pipe, so poll times out with 0 while a write end is open.
        // Once the last one closes, poll reports POLLHUP, asked for or not, and returns 1. Refused
        // calls add no read end, so the index counts granted calls.
        std::lock_guard lock(mutex);
        pollfd p{.fd = readEnds.at(call), .events = POLLIN, .revents = 0};
        return ::poll(&p, 1, 100) == 0;
    }

  private:
    void run(std::promise<void>& ready)
    {
        context = g_main_context_new();
        // GDBus delivers an object's calls in the context that was the thread's default at
        // registration, so this push has to come before the registration below.
        g_main_context_push_thread_default(context);
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
        static const GDBusInterfaceVTable vtable{&FakeLogind::call, nullptr, nullptr, {}};
        const guint object = g_dbus_connection_register_object(bus, "/org/freedesktop/login1", node->interfaces[0],
                                                               &vtable, this, nullptr, nullptr);
        GVariant* owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "RequestName",
                                                      g_variant_new("(su)", "org.freedesktop.login1", 4u), nullptr,
                                                      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (owned)
            g_variant_unref(owned);
        ready.set_value();
        while (!stop)
            g_main_context_iteration(context, TRUE);
        g_dbus_connection_unregister_object(bus, object);
        g_dbus_node_info_unref(node);
        g_object_unref(bus);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    static void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                     GDBusMethodInvocation* invocation, gpointer self)
    {
        auto& fake = *static_cast<FakeLogind*>(self);
        const gchar *what, *who, *why, *mode;
        // The & in the format borrows the strings from parameters, so they are copied into the
        // record here.
        g_variant_get(parameters, "(&s&s&s&s)", &what, &who, &why, &mode);
        std::lock_guard lock(fake.mutex);
        // Recorded before the refusal, so a test can see that a refused call did arrive.
        fake.arguments.push_back(std::string(what) + "|" + who + "|" + why + "|" + mode);
        if (fake.refuse) {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied", "no");
            return;
        }
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        fake.readEnds.push_back(ends[0]);
        GUnixFDList* list = g_unix_fd_list_new_from_array(&ends[1], 1); // takes the write end
        // The 0 is the descriptor's index in the list, not its number. Releasing the list
        // afterwards gives up the fake's hold on the write end, leaving the caller's copy to keep
        // the pipe open.
        g_dbus_method_invocation_return_value_with_unix_fd_list(invocation, g_variant_new("(h)", 0), list);
        g_object_unref(list);
    }

    const bool refuse;
    std::atomic<bool> stop = false;
    GMainContext* context = nullptr;
    std::thread thread;
    mutable std::mutex mutex;
    std::vector<std::string> arguments;
    std::vector<int> readEnds;
};

std::string sessionBus()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address ? address : "";
}

TEST(SleepInhibitor, HoldsAnIdleSleepBlockUntilItGoesAway)
{
    if (sessionBus().empty())
        GTEST_SKIP() << "no session bus";
    FakeLogind logind(false);
    auto inhibitor = SleepInhibitor::begin("Building content index", sessionBus());
    ASSERT_TRUE(inhibitor);
    EXPECT_EQ(logind.calls(), std::vector<std::string>{"idle:sleep|Tarnivo|Building content index|block"});
    EXPECT_TRUE(logind.held(0));
    inhibitor.reset();
    EXPECT_FALSE(logind.held(0));
}

TEST(SleepInhibitor, WithoutALoginManagerTheWorkGoesOnWithoutOne)
{
    // This case needs no session bus, so it stands before the skip.
    EXPECT_FALSE(SleepInhibitor::begin("x", "unix:path=/nonexistent/bus"));
    if (sessionBus().empty())
        GTEST_SKIP() << "no session bus";
    EXPECT_FALSE(SleepInhibitor::begin("x", sessionBus())); // nobody owns the name
    FakeLogind refusing(true);
    EXPECT_FALSE(SleepInhibitor::begin("x", sessionBus()));
    // One recorded call shows that the refusal was met, and not an absent service as two lines
    // before.
    EXPECT_EQ(refusing.calls().size(), 1u);
}

TEST(SleepInhibitor, BackgroundPriorityLowersOnlyTheCallingThread)
{
    // On Linux the nice value belongs to a thread, and PRIO_PROCESS with a thread id reads that
    // thread's own.
    const int before = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    int inThread = 0;
    std::thread([&] {
        setBackgroundPriorityOfThisThread();
        inThread = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    }).join();
    // A new thread inherits the nice value: started at 0 it ends at 10, started at 15 it stays at
    // 15.
    EXPECT_EQ(inThread, std::max(before, 10));
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())), before);
}

} // namespace
} // namespace tarnivo
