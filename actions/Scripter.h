#pragma once

#include "core/ChangeObservers.h"
#include "core/Error.h"
#include "query/ScriptCatalog.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

class OperationQueue;

// The user's scripts in the scripts folder ($XDG_DATA_HOME/tarnivo/Scripts) and their runs. A script runs
// as a program of its own (posix_spawn): the files' paths, then the arguments, are its argv, word for
// word, never a shell's text. What it writes goes to the Log window. AppleScripts have no runner here
// and are not listed. The program installs it as the queries' ScriptCatalog.
class Scripter final : public ScriptCatalog {
  public:
    enum class ScriptType { appleScript, shellScript, notAScript };
    struct Environment {
        std::optional<std::filesystem::path> folder; // the scripts folder; absent: no scripts
        // Opens the Log window and appends the text. Main thread.
        std::function<void(const std::string& text)> appendToLog;
        // The unexpected-error alert. Main thread.
        std::function<void(const Error&)> showError;
    };

    explicit Scripter(Environment environment);
    ~Scripter();

    // By the end of the file's whole name: "scpt" or "app" an AppleScript, "shell" or "swift" a shell
    // script.
    static ScriptType isScript(const std::string& fileName);
    // A script a paired device may run: its name holds ".remote.".
    static bool isRemoteScript(const std::string& pathOrName);
    // The folder's scripts that run here, by name: no hidden entry, no link, no sample script.
    static std::vector<std::filesystem::path> contentsOfScriptsFolder(const std::filesystem::path& folder);

    // The last listing, whole; any thread.
    std::vector<std::filesystem::path> scripts() const override;
    // Lists the folder again in the background; `scriptsDidChange` hears of it on the main queue, after
    // every listing.
    void update();
    ChangeObservers scriptsDidChange;

    // Runs the script on the files with the arguments in the background; the output reaches the Log
    // window and a failure the alert, on the main queue. `finished` (optional) follows on the main queue.
    void runScript(const std::filesystem::path& script, const std::vector<std::string>& files,
                   const std::vector<std::string>& arguments, std::function<void()> finished = {});
    // A query's script command.
    void run(const std::filesystem::path& script, const std::vector<std::string>& files,
             const std::vector<std::string>& arguments) override
    {
        runScript(script, files, arguments);
    }
    // The names (with extension) of the listed scripts a paired device may run, in the list's order.
    std::vector<std::string> remoteScriptNames() const;
    // A paired device's request: only a plain name of the folder that is marked remote runs, on no files,
    // by the same rules as any other run.
    void performRemoteScript(const std::string& name);

    // Waits for listings and runs started so far (tests).
    void waitForWork();

  private:
    Environment environment;
    mutable std::mutex mutex;
    std::vector<std::filesystem::path> scripts_;
    std::unique_ptr<OperationQueue> queue;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace tarnivo
