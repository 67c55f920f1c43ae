/*
 * Offers the applications that can open a file and starts a chosen one, both through GIO. A file's
 * content type leads to a default application and a sorted list of others, each identified by the
 * path of its desktop file. That path is what a launch takes, and the entry is then read again
 * from disk, with its command rewritten if it holds deprecated field codes. GIO objects that are
 * owned here sit in smart pointers or are freed with their list.
 */
#include "platform/apps/OpenWith.h"

#include <gio/gdesktopappinfo.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace tarnivo {

namespace {

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Ref = std::unique_ptr<T, Unref>;

struct GFree {
    void operator()(char* text) const { g_free(text); }
};
using GText = std::unique_ptr<char, GFree>;

// The icon belongs to the application info and must not be released here. The text is either the
// first theme name or a file path; it is empty for other icon kinds and for a file without a local
// path.
std::string iconOf(GAppInfo* info)
{
    GIcon* icon = g_app_info_get_icon(info);
    if (icon && G_IS_THEMED_ICON(icon)) {
        const char* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
        return names && names[0] ? names[0] : "";
    }
    if (icon && G_IS_FILE_ICON(icon)) {
        GText path(g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon))));
        return path ? path.get() : "";
    }
    return {};
}

std::optional<OpenWithApplication> describe(GAppInfo* info)
{
    if (!info || !G_IS_DESKTOP_APP_INFO(info))
        return std::nullopt;
    // An entry without a file is left out, as nothing could name it for a later launch.
    const char* file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info));
    if (!file)
        return std::nullopt;
    const char* name = g_app_info_get_display_name(info);
    return OpenWithApplication{file, name ? name : g_app_info_get_id(info) ? g_app_info_get_id(info) : file,
                               iconOf(info)};
}

std::string contentType(const std::string& path)
{
    Ref<GFile> file(g_file_new_for_path(path.c_str()));
    Ref<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                          G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    const char* type = info ? g_file_info_get_content_type(info.get()) : nullptr;
    return type ? type : "";
}

// Collation keys compare bytewise in the locale's order, and folding first makes case irrelevant,
// so "gimp" and "GIMP" get the same key.
std::string sortKey(const std::string& name)
{
    GText folded(g_utf8_casefold(name.c_str(), -1));
    GText key(g_utf8_collate_key(folded.get(), -1));
    return key.get();
}

// The entry's command without the deprecated field codes, which the desktop-entry rules remove: GIO
// fills them in, each taking a file of the list as its folder or name. Absent when it has none. %k
// is written out, as the entry rebuilt from its keys has no file name to fill it with.
std::optional<std::string> withoutDeprecatedCodes(std::string_view exec, const std::string& desktopFile)
{
    std::string cleaned;
    bool dropped = false;
    for (std::size_t at = 0; at < exec.size(); ++at) {
        // A lone percent sign at the very end has no code after it and is copied as it is.
        if (exec[at] != '%' || at + 1 == exec.size()) {
            cleaned += exec[at];
            continue;
        }
        const char code = exec[++at];
        if (std::string_view("dDnNvm").find(code) != std::string_view::npos) {
            dropped = true;
        } else if (code == 'k') {
            GText quoted(g_shell_quote(desktopFile.c_str()));
            // Percent signs in the path are doubled because GIO expands the command once more:
            // 100%.desktop is written as 100%%.desktop and comes out right.
            for (const char* c = quoted.get(); *c; ++c)
                cleaned.append(*c == '%' ? 2 : 1, *c);
        } else {
            // Copying both characters also steps over "%%" as a pair, so the d in "%%d" stays
            // plain text and is not taken for a code.
            cleaned += '%';
            cleaned += code;
        }
    }
    return dropped ? std::optional(std::move(cleaned)) : std::nullopt;
}

// The entry of `desktopFile` as GIO should start it.
Ref<GDesktopAppInfo> launchableEntry(const std::string& desktopFile)
{
    Ref<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(desktopFile.c_str()));
    const char* exec = info ? g_app_info_get_commandline(G_APP_INFO(info.get())) : nullptr;
    const auto cleaned = exec ? withoutDeprecatedCodes(exec, desktopFile) : std::nullopt;
    // Without a deprecated code the entry is used as read, and GIO fills in %k itself. A null info
    // also leaves here, as no command was read from it.
    if (!cleaned)
        return info;
    std::unique_ptr<GKeyFile, void (*)(GKeyFile*)> keys(g_key_file_new(), g_key_file_free);
    // Translations are kept so the rebuilt entry still has its localized names.
    if (!g_key_file_load_from_file(keys.get(), desktopFile.c_str(), G_KEY_FILE_KEEP_TRANSLATIONS, nullptr))
        return nullptr;
    g_key_file_set_string(keys.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC,
                          cleaned->c_str());
    return Ref<GDesktopAppInfo>(g_desktop_app_info_new_from_keyfile(keys.get()));
}

} // namespace

OpenWithChoices applicationsToOpen(const std::string& path)
{
    OpenWithChoices choices;
    const std::string type = contentType(path);
    if (type.empty())
        return choices;
    Ref<GAppInfo> defaultInfo(g_app_info_get_default_for_type(type.c_str(), FALSE));
    choices.defaultApplication = describe(defaultInfo.get());

    // Starts with the default application, so that it is not repeated among the others.
    std::vector<std::string> seen;
    if (choices.defaultApplication)
        seen.push_back(choices.defaultApplication->desktopFile);
    GList* all = g_app_info_get_all_for_type(type.c_str());
    for (GList* each = all; each; each = each->next) {
        auto app = describe(G_APP_INFO(each->data));
        if (app && std::find(seen.begin(), seen.end(), app->desktopFile) == seen.end()) {
            seen.push_back(app->desktopFile);
            choices.others.push_back(std::move(*app));
        }
    }
    // Frees the list and drops the reference held on each element; the descriptions are copies and
    // outlive it.
    g_list_free_full(all, g_object_unref);

    // Each key is worked out once, not at every comparison. The move in the loop takes effect only
    // inside emplace_back, after the key has been made from the name.
    std::vector<std::pair<std::string, OpenWithApplication>> keyed;
    for (auto& app : choices.others)
        keyed.emplace_back(sortKey(app.name), std::move(app));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    choices.others.clear();
    for (auto& [key, app] : keyed)
        choices.others.push_back(std::move(app));
    return choices;
}

std::optional<Error> openWithApplication(const std::string& desktopFile, const std::vector<std::string>& paths)
{
    const auto info = launchableEntry(desktopFile);
    if (!info)
        return Error{"GIO", 0, "Not an application: " + desktopFile};
    // Prepending from the last path to the first keeps the given order without walking the list
    // each time. No paths leave a null pointer, which is GLib's empty list.
    GList* files = nullptr;
    for (auto it = paths.rbegin(); it != paths.rend(); ++it)
        files = g_list_prepend(files, g_file_new_for_path(it->c_str()));
    GError* error = nullptr;
    const bool launched = g_app_info_launch(G_APP_INFO(info.get()), files, nullptr, &error);
    // The launch does not take over the list, so it is freed whether or not the application
    // started.
    g_list_free_full(files, g_object_unref);
    if (launched)
        return std::nullopt;
    // The message is read before the GError that owns it is freed.
    Error failure{"GIO", error ? error->code : 0, error ? error->message : "The application did not start"};
    if (error)
        g_error_free(error);
    return failure;
}

} // namespace tarnivo
