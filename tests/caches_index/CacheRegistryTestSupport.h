#pragma once

#include "caches/SimpleLMDB.h"
#include "caches/index/ContentIndex.h"
#include "caches/index/ContentIndexPrompts.h"
#include "core/SerialQueue.h"
#include "core/Clock.h"
#include "core/Logger.h"
#include "tests/caches/CacheTestSupport.h"
#include "tests/caches_index/CacheBuildTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <deque>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>

namespace tarnivo::testing {

// Answers the caches' questions from a script and records what was asked.
class ScriptedPrompts final : public ContentIndexPrompts {
  public:
    AlertAnswer runAlert(const Alert& alert) override
    {
        alerts.push_back(alert);
        if (alertAnswers.empty())
            return {};
        auto answer = alertAnswers.front();
        alertAnswers.pop_front();
        return answer;
    }
    std::optional<std::optional<std::filesystem::path>> chooseFolder(const std::optional<std::filesystem::path>& startingAt,
                                                                     const std::string& prompt) override
    {
        folderPanels.push_back({startingAt, prompt});
        if (folderAnswers.empty())
            return std::nullopt;
        auto answer = folderAnswers.front();
        folderAnswers.pop_front();
        return answer;
    }
    std::optional<std::filesystem::path> chooseNewFile(const std::string& name, const std::string& extension) override
    {
        savePanels.push_back(name + "." + extension);
        if (fileAnswers.empty())
            return std::nullopt;
        auto answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
    void openCacheSettings() override { ++settingsOpened; }

    std::deque<AlertAnswer> alertAnswers;
    std::deque<std::optional<std::optional<std::filesystem::path>>> folderAnswers;
    std::deque<std::optional<std::filesystem::path>> fileAnswers;
    std::vector<Alert> alerts;
    std::vector<std::pair<std::optional<std::filesystem::path>, std::string>> folderPanels;
    std::vector<std::string> savePanels;
    int settingsOpened = 0;
};

// Holds the caches' build queue, so a cache asked to refresh stays waiting until the gate opens. The held
// operation keeps its own share of the gate's state: it may wake after the gate has gone.
class BuildGate {
  public:
    BuildGate()
    {
        ContentIndex::indexBuildQueue().addOperation([state = state] {
            std::unique_lock hold(state->lock);
            state->opened.wait(hold, [&] { return state->open; });
        });
    }
    ~BuildGate() { release(); }
    void release()
    {
        std::lock_guard hold(state->lock);
        state->open = true;
        state->opened.notify_all();
    }

  private:
    struct State {
        std::mutex lock;
        std::condition_variable opened;
        bool open = false;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
};

// Every log line written while it lives (main queue pumped by the caller).
class LogCapture final : public LogDelegate {
  public:
    void logDidAppend(const std::string& entry) override
    {
        std::lock_guard hold(lock);
        entries.push_back(entry);
    }
    // How many lines contain `text`.
    int count(const std::string& text)
    {
        std::lock_guard hold(lock);
        int n = 0;
        for (const auto& entry : entries)
            n += entry.find(text) != std::string::npos;
        return n;
    }

  private:
    std::mutex lock;
    std::vector<std::string> entries;
};

// Private XDG folders, the scripted cache services (a manual clock shared with the main queue, an
// Activity registry and alerts of their own), scripted prompts and the log captured.
struct CacheRegistryFixture : ::testing::Test {
    CacheRegistryFixture()
    {
        ContentIndexPrompts::setShared(prompts);
        Logger::shouldLog = true;
        Logger::shared().addDelegate(log);
    }
    ~CacheRegistryFixture() override
    {
        run.loop->runUntilIdle();
        Logger::shouldLog = false;
        ContentIndexPrompts::setShared(nullptr);
    }
    // Log lines reach the delegate through the main queue.
    int logged(const std::string& text)
    {
        run.loop->runUntilIdle();
        return log->count(text);
    }
    std::filesystem::path makeFolder(const std::string& name)
    {
        std::filesystem::create_directories(folder.path / name);
        return folder.path / name;
    }
    // A cache file in the legacy format with one value.
    static void legacyFile(const std::filesystem::path& file)
    {
        SimpleLMDB db;
        db.open(file, true);
        db.put(std::string("x"), "g", "k");
        db.close();
    }
    // Sets a file's modification time to `seconds` from the clock's now.
    void setModifiedFromNow(const std::filesystem::path& file, double seconds)
    {
        const auto when = run.clock->now() + secondsToDuration(seconds);
        const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
        timespec times[2] = {{nanos / 1000000000, nanos % 1000000000}, {nanos / 1000000000, nanos % 1000000000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
    }

    test::ScopedXdg xdg;
    test::TempFolder folder;
    test::ScriptedCacheServices services;
    test::ScopedRunLoop& run = services.loop;
    std::shared_ptr<ScriptedPrompts> prompts = std::make_shared<ScriptedPrompts>();
    std::shared_ptr<LogCapture> log = std::make_shared<LogCapture>();
};

} // namespace tarnivo::testing
