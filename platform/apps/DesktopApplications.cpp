/*
 * Lists installed applications by walking the desktop-entry folders in order of precedence, the
 * user's own first. Each entry file gets an id from its path below the folder, and GIO parses the
 * file only if that id is new. The walk keeps no state between calls, so each call reads the
 * folders afresh.
 */
#include "platform/apps/DesktopApplications.h"

#include "core/LogFunc.h"

#include <gio/gdesktopappinfo.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

namespace tarnivo {

namespace {

// The order of the result decides which entry wins for an id. A variable that is set but empty
// counts as unset, and empty parts of the list, as in "/a::/b", are skipped. Without a data home
// and HOME there is no user folder.
std::vector<std::filesystem::path> applicationFolders()
{
    std::vector<std::filesystem::path> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome && *dataHome)
        folders.emplace_back(std::filesystem::path(dataHome) / "applications");
    else if (home && *home)
        folders.emplace_back(std::filesystem::path(home) / ".local/share/applications");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::istringstream dirs(dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty())
            folders.emplace_back(std::filesystem::path(dir) / "applications");
    return folders;
}

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

} // namespace

bool DesktopApplication::isGame() const
{
    // The whole category must match, case included: "ArcadeGame" alone does not make a game.
    return std::find(categories.begin(), categories.end(), "Game") != categories.end();
}

std::vector<DesktopApplication> installedApplications(const std::function<bool()>& shouldStop)
{
    std::vector<DesktopApplication> found;
    std::set<std::string> seenIds;
    for (const auto& folder : applicationFolders()) {
        // Made anew for each folder, so one that is missing or fails midway ends only its own walk
        // and the next is still read.
        std::error_code error;
        // Entries in subfolders have ids with "-" for each "/"; links are not followed.
        for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            // Stopping gives back the entries found so far, which the caller cannot tell from a
            // full list.
            if (shouldStop && shouldStop())
                return found;
            const auto& path = it->path();
            if (path.extension() != ".desktop" || !it->is_regular_file(error))
                continue;
            std::string id = path.lexically_relative(folder).string();
            std::replace(id.begin(), id.end(), '/', '-');
            // The id is recorded before the file is parsed. A hidden or unreadable entry therefore
            // still blocks the same id in later folders, which is how a user's hidden copy removes
            // a system-wide application.
            if (!seenIds.insert(id).second)
                continue; // an earlier folder's entry of the same id overrides this one
            std::unique_ptr<GDesktopAppInfo, Unref> info(g_desktop_app_info_new_from_filename(path.c_str()));
            if (!info) {
                LogFunc("skipped desktop entry " + path.string() +
                        ": unreadable, not an application, or its TryExec program is missing");
                continue;
            }
            if (g_desktop_app_info_get_is_hidden(info.get()))
                continue; // the user's deletion of an entry of the same id
            DesktopApplication app{.id = id, .path = path.string()};
            if (const char* name = g_app_info_get_name(G_APP_INFO(info.get())))
                app.name = name;
            if (const char* categories = g_desktop_app_info_get_categories(info.get())) {
                // The list normally ends with a semicolon: "Game;BoardGame;" gives two categories,
                // and empty parts are dropped.
                std::istringstream list(categories);
                for (std::string category; std::getline(list, category, ';');)
                    if (!category.empty())
                        app.categories.push_back(category);
            }
            app.shouldShow = g_app_info_should_show(G_APP_INFO(info.get()));
            found.push_back(std::move(app));
        }
    }
    return found;
}

} // namespace tarnivo
