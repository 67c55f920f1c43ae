/*
 * Asks logind over D-Bus for a lock that blocks idle sleep and holds the descriptor it hands back;
 * closing that descriptor in the destructor ends the lock. A failure to connect, to call or to
 * take the descriptor is logged once and gives a null pointer, so callers must check the result.
 * Independently, a free function lowers the priority of the thread that calls it.
 */
#include "platform/power/SleepInhibitor.h"

#include "core/LogFunc.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <sys/resource.h>
#include <unistd.h>

namespace tarnivo {

namespace {

struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GRef = std::unique_ptr<T, GObjectRelease>;

void logFailure(std::string_view step, GError* error)
{
    LogFunc(std::string(step) + ": " + (error ? error->message : "unknown error") + "; building without an inhibitor");
    if (error)
        g_error_free(error);
}

} // namespace

std::unique_ptr<SleepInhibitor> SleepInhibitor::begin(const std::string& why, const std::string& busAddress)
{
    GError* error = nullptr;
    GRef<GDBusConnection> bus(
        busAddress.empty()
            ? g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error)
            : g_dbus_connection_new_for_address_sync(busAddress.c_str(),
                                                     static_cast<GDBusConnectionFlags>(
                                                         G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                         G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                     nullptr, nullptr, &error));
    if (!bus) {
        logFailure("no system bus", error);
        return nullptr;
    }
    GUnixFDList* fds = nullptr;
    // The call blocks for two seconds at most. Without auto-start, a bus on which logind is not
    // running answers with an error instead of launching it.
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        bus.get(), "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit",
        g_variant_new("(ssss)", "idle:sleep", "Tarnivo", why.c_str(), "block"), G_VARIANT_TYPE("(h)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, callTimeoutMilliseconds, nullptr, &fds, nullptr, &error);
    if (!reply) {
        logFailure("logind Inhibit", error);
        return nullptr;
    }
    GRef<GUnixFDList> list(fds);
    gint32 handle = -1;
    g_variant_get(reply, "(h)", &handle);
    g_variant_unref(reply);
    // The reply's "h" is an index into the descriptor list, not a descriptor. g_unix_fd_list_get
    // duplicates the entry, so fd stays open after the list is freed and belongs to the new
    // object.
    const int fd = list ? g_unix_fd_list_get(list.get(), handle, &error) : -1;
    if (fd < 0) {
        logFailure("logind Inhibit gave no descriptor", error);
        return nullptr;
    }
    return std::unique_ptr<SleepInhibitor>(new SleepInhibitor(fd));
}

SleepInhibitor::~SleepInhibitor()
{
    ::close(fd);
}

void setBackgroundPriorityOfThisThread()
{
    // On Linux a thread id names one thread here, so only the calling thread is lowered.
    const auto self = static_cast<id_t>(::gettid());
    // A thread already at nice 10 or above is left alone: 15 stays 15 and is not moved up to 10.
    if (::getpriority(PRIO_PROCESS, self) < 10 && ::setpriority(PRIO_PROCESS, self, 10) != 0)
        LogFunc("background priority refused");
}

} // namespace tarnivo
