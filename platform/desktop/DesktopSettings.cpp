#include "platform/desktop/DesktopSettings.h"

#include <gio/gio.h>

namespace tarnivo {

namespace {

// The desktop's settings backend watches its values over the process's shared session-bus connection,
// which by default ends the process when the bus goes: a read must not tie our life to the bus.
void keepRunningWhenTheBusCloses()
{
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        g_dbus_connection_set_exit_on_close(bus, false);
        g_object_unref(bus);
    }
}

// Calls `read` with the key's settings object when the schema has the key with that value type.
template <typename Read>
auto readSetting(const char* schemaId, const char* key, const std::filesystem::path& schemaFolder,
                 const GVariantType* type, Read read) -> decltype(read(static_cast<GSettings*>(nullptr)))
{
    GSettingsSchemaSource* source = nullptr;
    if (schemaFolder.empty()) {
        source = g_settings_schema_source_get_default(); // none when no schema is installed
        if (source)
            g_settings_schema_source_ref(source);
    } else {
        source = g_settings_schema_source_new_from_directory(schemaFolder.c_str(), nullptr, false, nullptr);
    }
    if (!source)
        return std::nullopt;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaId, true);
    g_settings_schema_source_unref(source);
    if (!schema)
        return std::nullopt;
    decltype(read(static_cast<GSettings*>(nullptr))) value;
    if (g_settings_schema_has_key(schema, key)) {
        GSettingsSchemaKey* found = g_settings_schema_get_key(schema, key);
        if (g_variant_type_equal(g_settings_schema_key_get_value_type(found), type)) {
            GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
            value = read(settings);
            g_object_unref(settings);
            keepRunningWhenTheBusCloses();
        }
        g_settings_schema_key_unref(found);
    }
    g_settings_schema_unref(schema);
    return value;
}

} // namespace

std::optional<bool> desktopBooleanSetting(const char* schemaId, const char* key,
                                          const std::filesystem::path& schemaFolder)
{
    return readSetting(schemaId, key, schemaFolder, G_VARIANT_TYPE_BOOLEAN, [key](GSettings* settings) {
        return std::optional<bool>(g_settings_get_boolean(settings, key));
    });
}

std::optional<std::string> desktopStringSetting(const char* schemaId, const char* key,
                                                const std::filesystem::path& schemaFolder)
{
    return readSetting(schemaId, key, schemaFolder, G_VARIANT_TYPE_STRING, [key](GSettings* settings) {
        gchar* text = g_settings_get_string(settings, key);
        std::optional<std::string> value(text ? text : "");
        g_free(text);
        return value;
    });
}

} // namespace tarnivo
