#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tarnivo {

// The user's scripts as queries name them, and the way to run one. The query language cannot reach the
// script runner, so the program installs it here; until then there are no scripts and nothing runs.
class ScriptCatalog {
  public:
    virtual ~ScriptCatalog() = default;

    // The scripts in listing order, replaced whole on the main queue; any thread.
    virtual std::vector<std::filesystem::path> scripts() const = 0;
    // Starts the script on the files with the arguments, each one entry of its argv. Main thread.
    virtual void run(const std::filesystem::path& script, const std::vector<std::string>& files,
                     const std::vector<std::string>& arguments) = 0;

    // The script's name without its extension, as menus show it.
    static std::string displayName(const std::filesystem::path& script);
    // The word a query names the script by: its display name lower-cased, without spaces.
    static std::string commandName(const std::filesystem::path& script);

    // Null uninstalls. Any thread. Process-wide: a query names a script where it is parsed, far below
    // any window that could be handed the catalog.
    static void install(std::shared_ptr<ScriptCatalog> catalog);
    static std::shared_ptr<ScriptCatalog> installed();
};

} // namespace tarnivo
