#pragma once

#include "caches/index/ContentIndex.h"
#include "caches/index/ContentIndexServices.h"
#include "core/ActivityController.h"
#include "core/DefaultsStore.h"
#include "core/Preferences.h"
#include "core/SerialQueue.h"
#include "tests/core/UtilsTestSupport.h"

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

namespace tarnivo::test {

// Scripted services for cache builds: a manual clock that sleeping moves, pause reasons the test
// sets, an extraction client answering from a table (a file's words, else its error, else nothing),
// and a record of alerts, awake holds and list saves. The main queue is a run loop the test drains.
// Caches and registries are given `scripted` (it converts to their services).
class ScriptedCacheServices {
  public:
    ScriptedCacheServices()
    {
        auto& s = *scripted;
        s.clock = clock;
        Preferences::startup(std::nullopt, defaults);
        s.defaults = &defaults;
        s.sleep = [this](Clock::Duration d) {
            clock->advance(d);
            ++sleeps;
            if (onSleep)
                onSleep();
        };
        s.anySearchesInProgress = [this] { return searching(); };
        s.anyNewlyVisibleNodes = [] { return false; };
        s.extractionIsBusy = [this] { return extractionBusy.load(); };
        s.wordsInFile = [this](const std::filesystem::path& file, bool useOCR, const ScrivletXPC::ProgressHandler&,
                               const ScrivletXPC::ShouldStop& shouldStop) {
            std::lock_guard lock(mutex);
            extracted.push_back(file.filename().string());
            lastUseOCR = useOCR;
            if (onExtract)
                onExtract(file);
            extractionToldToStop = extractionToldToStop || (shouldStop && shouldStop());
            ScrivletXPC::WordsAnswer answer;
            if (auto w = words.find(file.filename().string()); w != words.end())
                answer.words = w->second;
            else if (auto e = errors.find(file.filename().string()); e != errors.end())
                answer.error = e->second;
            return answer;
        };
        s.keepAwake = [this](const std::string&) -> std::shared_ptr<void> {
            ++awake;
            return std::shared_ptr<void>(nullptr, [this](void*) { --awake; });
        };
        s.activities = activities;
        s.showErrorAlert = [this](const Error& e) {
            std::lock_guard lock(mutex);
            alerts.push_back(e);
        };
        s.cacheListChanged = [this] { ++listSaves; };
        s.buildOperationEnded = [this] { ++operationsEnded; };
        s.rebuildLocationPopups = [] {};
    }
    ~ScriptedCacheServices()
    {
        // A build operation goes on using these services after its cache stops being busy.
        waitForBuilds();
        loop.loop->runUntilIdle();
    }
    operator std::shared_ptr<const ContentIndexServices>() const { return scripted; }

    // Pumps the main queue until the caches' build queue has nothing waiting or running.
    bool waitForBuilds()
    {
        return loop.loop->runUntil([] { return ContentIndex::indexBuildQueue().operationCount() == 0; });
    }

    std::vector<std::string> extractedFiles()
    {
        std::lock_guard lock(mutex);
        auto copy = extracted;
        extracted.clear();
        return copy;
    }

    ScopedRunLoop loop;
    std::shared_ptr<ContentIndexServices> scripted = std::make_shared<ContentIndexServices>();
    DefaultsStore defaults{""};
    std::shared_ptr<ManualClock> clock = loop.clock;
    std::shared_ptr<ActivityController> activities = ActivityController::make();
    std::function<bool()> searching = [] { return false; };
    std::atomic<bool> extractionBusy = false;
    std::function<void()> onSleep;
    std::function<void(const std::filesystem::path&)> onExtract;
    std::map<std::string, Scrivlet::WordCounts> words;
    std::map<std::string, Error> errors;
    std::atomic<int> sleeps = 0, awake = 0, listSaves = 0, operationsEnded = 0;
    std::vector<Error> alerts;
    bool lastUseOCR = false;
    bool extractionToldToStop = false; // an extraction in flight found its stop answering true

  private:
    std::mutex mutex;
    std::vector<std::string> extracted;
};

// The services of a program that has not launched (no extraction; errors go to the log).
inline std::shared_ptr<const ContentIndexServices> realCacheServices()
{
    return std::make_shared<ContentIndexServices>(ContentIndexServices::real());
}

// Writes a file with a modification time `age` seconds before now, so folders and files can be dated.
inline void writeFile(const std::filesystem::path& path, const std::string& text = "x")
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

inline void setModified(const std::filesystem::path& path, std::int64_t seconds1970)
{
    timespec times[2] = {{seconds1970, 0}, {seconds1970, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// A cache named `name` of a new folder under `folder` holding `files` (written with writeFile), built with
// document contents by the scripted services.
inline std::shared_ptr<ContentIndex> builtTextCache(ScriptedCacheServices& services, const std::filesystem::path& folder,
                                                   const std::string& name, const std::vector<std::string>& files)
{
    const auto target = folder / name;
    for (const auto& file : files)
        writeFile(target / file);
    auto cache = std::make_shared<ContentIndex>(services, folder / (name + ".tncachedb"), target);
    cache->displayName = name;
    cache->build({target}, false, ContentIndex::ContentIndexMode::textDocuments);
    services.loop.loop->runUntilIdle();
    return cache;
}

} // namespace tarnivo::test
