/*
 * Lists the scripts in a folder and runs them as separate processes, both on a background queue.
 * Results travel to the main queue, where a new listing replaces scripts_ under the mutex and
 * observers are told, or where a run's output, failure and completion callback are delivered in
 * that order. Remote requests are checked by name first and then take the same path as local runs.
 */
#include "actions/Scripter.h"

#include "core/Logger.h"
#include "core/MainQueue.h"
#include "core/OperationQueue.h"
#include "core/StringUtils.h"
#include "platform/spawn/ProcessRun.h"

#include <algorithm>
#include <sys/stat.h>

namespace tarnivo {
namespace fs = std::filesystem;

Scripter::Scripter(Environment environment)
    : environment(std::move(environment)), queue(std::make_unique<OperationQueue>(4, "Scripter"))
{
}

// The flag is cleared first, so a listing already posted to the main queue returns without
// touching this object. Then the queue is drained, because a listing still in progress reads
// environment through this.
Scripter::~Scripter()
{
    *alive = false;
    waitForWork();
}

Scripter::ScriptType Scripter::isScript(const std::string& fileName)
{
    // No dot is required before the ending and case counts: "build.shell" and "myshell" are shell
    // scripts, "build.sh" and "build.SHELL" are not.
    const auto endsWith = [&](std::string_view end) { return fileName.ends_with(end); };
    if (endsWith("app") || endsWith("scpt"))
        return ScriptType::appleScript;
    if (endsWith("swift") || endsWith("shell"))
        return ScriptType::shellScript;
    return ScriptType::notAScript;
}

bool Scripter::isRemoteScript(const std::string& pathOrName)
{
    return pathOrName.find(".remote.") != std::string::npos;
}

std::vector<fs::path> Scripter::contentsOfScriptsFolder(const fs::path& folder)
{
    static const std::vector<std::string> samples{"Add Open Folders in Finder to Tarnivo.scpt",
                                                  "Get Info In Finder.scpt"};
    std::vector<fs::path> found;
    std::error_code ec;
    // With the error code passed in, a missing or unreadable folder gives an empty list instead of
    // an exception.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        std::error_code statError;
        if (name.starts_with(".") || std::find(samples.begin(), samples.end(), name) != samples.end() ||
            entry.is_symlink(statError) || statError || isScript(name) != ScriptType::shellScript)
            continue;
        found.push_back(entry.path());
    }
    // Directory order is unspecified; sorting gives the same order on every listing.
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<fs::path> Scripter::scripts() const
{
    // The copy is made under the lock, so the caller's list is unaffected when a later listing
    // replaces scripts_.
    std::lock_guard lock(mutex);
    return scripts_;
}

void Scripter::update()
{
    // The lambda holds its own reference to the flag, which therefore outlives the object and can
    // still be read after its destruction.
    queue->addOperation([this, alive = alive] {
        auto listed = environment.folder ? contentsOfScriptsFolder(*environment.folder) : std::vector<fs::path>{};
        MainQueue::post([this, alive, listed = std::move(listed)]() mutable {
            if (!*alive)
                return;
            {
                // The inner block releases the mutex before observers are notified. An observer
                // that calls scripts() takes the same mutex and would otherwise deadlock.
                std::lock_guard lock(mutex);
                scripts_ = std::move(listed);
            }
            scriptsDidChange.notify();
        });
    });
}

namespace {

// A path inside a shell's single quotes, for a hint the user may paste.
std::string singleQuoted(const std::string& text)
{
    // A single quote can't be escaped inside single quotes, so it closes them, adds an escaped
    // quote and reopens them: it's becomes 'it'\''s'.
    return "'" + simpleReplace(text, {{"'", "'\\''"}}) + "'";
}

} // namespace

void Scripter::runScript(const fs::path& script, const std::vector<std::string>& files,
                         const std::vector<std::string>& arguments, std::function<void()> finished)
{
    // Anything but a shell script is ignored: no error is shown and finished isn't called.
    if (isScript(script.filename().string()) != ScriptType::shellScript)
        return;
    std::vector<std::string> argv = files;
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    queue->addOperation([script, argv = std::move(argv), appendToLog = environment.appendToLog,
                         showError = environment.showError, finished = std::move(finished)] {
        std::optional<Error> failure;
        std::optional<ProcessOutput> output;
        struct stat st {};
        // Tested before starting so the message can name the remedy. If stat itself fails, the run
        // goes ahead and runProcess reports the error.
        if (::stat(script.c_str(), &st) == 0 && !(st.st_mode & S_IXUSR)) {
            failure = Error{"POSIX", EACCES,
                            "The script “" + displayName(script) + "” can't be run.\nAdd executable permissions to "
                            "the script.\nchmod +x " + singleQuoted(script.string())};
        } else if (auto ran = runProcess(script.string(), argv); !ran) {
            failure = ran.error();
        } else {
            output = *ran;
            // A nonzero status is a failure, yet the output is kept and still reaches the log.
            if (output->exitStatus != 0)
                failure = Error{"Tarnivo", output->exitStatus,
                                "The script “" + displayName(script) + "” ended with status " +
                                    std::to_string(output->exitStatus) + "."};
        }
        MainQueue::post([script, output = std::move(output), failure, appendToLog, showError, finished] {
            if (output) {
                Logger::shared().log("\n" + displayName(script) + ":");
                // Standard error comes before standard output, and text that utf8Data turns down
                // is left out.
                for (const std::string* text : {&output->standardError, &output->standardOutput})
                    if (!text->empty() && appendToLog)
                        if (const auto valid = utf8Data(*text))
                            appendToLog("\n" + *valid);
            }
            if (failure && showError)
                showError(*failure);
            // Called after a failed run too, once its alert callback has returned.
            if (finished)
                finished();
        });
    });
}

std::vector<std::string> Scripter::remoteScriptNames() const
{
    std::vector<std::string> names;
    for (const fs::path& script : scripts())
        if (isRemoteScript(script.string()))
            names.push_back(script.filename().string());
    return names;
}

void Scripter::performRemoteScript(const std::string& name)
{
    if (!isRemoteScript(name) || name.find('/') != std::string::npos || name == "." || name == ".." ||
        !environment.folder)
        return;
    // A link leads out of the folder, as the listing knows.
    std::error_code ec;
    if (fs::is_symlink(*environment.folder / name, ec))
        return;
    // Runs with no files or arguments; runScript still refuses other kinds, such as
    // "sync.remote.scpt".
    runScript(*environment.folder / name, {}, {});
}

void Scripter::waitForWork()
{
    // Covers the background work only; what it posted to the main queue may still be waiting
    // there.
    queue->waitUntilAllOperationsAreFinished();
}

} // namespace tarnivo
