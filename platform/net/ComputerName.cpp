/*
 * Finds a display name for this computer by asking hostnamed over D-Bus for its pretty name and
 * falling back to gethostname(). Failures on the bus become an absent name, so callers see no
 * error details.
 */
#include "platform/net/ComputerName.h"

#include <gio/gio.h>

#include <memory>
#include <unistd.h>

namespace tarnivo::ComputerName {

namespace {

constexpr int callTimeoutMilliseconds = 2000;

struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};

} // namespace

std::optional<std::string> prettyHostName(const std::string& busAddress)
{
    GError* error = nullptr;
    // Either branch yields a reference owned here: to the shared system bus connection, or to a
    // new connection for the given address.
    std::unique_ptr<GDBusConnection, GObjectRelease> bus(
        busAddress.empty()
            ? g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error)
            : g_dbus_connection_new_for_address_sync(
                  busAddress.c_str(),
                  static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                  nullptr, nullptr, &error));
    if (!bus) {
        g_clear_error(&error);
        return std::nullopt;
    }
    // The timeout limits this call alone, not the connecting above.
    GVariant* reply = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.hostname1", "/org/freedesktop/hostname1",
        "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.freedesktop.hostname1", "PrettyHostname"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, callTimeoutMilliseconds, nullptr, &error);
    if (!reply) {
        g_clear_error(&error);
        return std::nullopt;
    }
    // Unpacking "(v)" gives a new reference to the inner value, so both it and the reply are
    // released, after the text has been copied.
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    std::optional<std::string> name;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
        if (const char* text = g_variant_get_string(value, nullptr); text && *text)
            name = text;
    g_variant_unref(value);
    g_variant_unref(reply);
    return name;
}

std::string computerName(const std::function<std::optional<std::string>()>& pretty)
{
    if (auto name = pretty(); name && !name->empty())
        return *name;
    // Zero-filled and passed one byte short, so even a cut-off name stays terminated.
    char host[256] = {};
    return gethostname(host, sizeof host - 1) == 0 ? host : "";
}

} // namespace tarnivo::ComputerName
