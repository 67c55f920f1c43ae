#pragma once

#include "content/client/ScrivletXPC.h"
#include "core/ActivityController.h"
#include "core/Clock.h"
#include "core/DefaultsStore.h"
#include "core/Error.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tarnivo {

// What the caches' work uses of the rest of the program; every cache holds the set of its registry, and
// the cache search its own. `real()` is inert but for the clock, the settings and keeping awake: the
// launch (app/AppServices) adds the search activity, the rows on show, the error alert and the
// extraction client, and the shared registry its list and timed-pass hooks; tests give scripted ones.
struct ContentIndexServices {
    // `shouldStop` answering true cancels the extraction (the build was cancelled).
    using WordsInFile = std::function<ScrivletXPC::WordsAnswer(const std::filesystem::path& file, bool useOCR,
                                                               const ScrivletXPC::ProgressHandler& progress,
                                                               const ScrivletXPC::ShouldStop& shouldStop)>;

    std::shared_ptr<const Clock> clock;
    DefaultsStore* defaults = nullptr; // the caching switches and the global update policy
    // Every pause and poll of a build waits through this, on `clock`.
    std::function<void(Clock::Duration)> sleep;
    // Reasons for a build to pause before its next folder (the first two: never, until the launch sets them).
    std::function<bool()> anySearchesInProgress;
    std::function<bool()> anyNewlyVisibleNodes;
    std::function<bool()> extractionIsBusy;
    WordsInFile wordsInFile;
    // Keeps the machine awake while it lives; absent where that is not possible.
    std::function<std::shared_ptr<void>(const std::string& why)> keepAwake;
    std::shared_ptr<ActivityController> activities = ActivityController::shared();
    // The error alert; user cancellations must show nothing.
    std::function<void(const Error&)> showErrorAlert;
    // The saved cache list should be written again (after every build).
    std::function<void()> cacheListChanged;
    // A build operation has run or skipped: the timed pass may move to its next cache.
    std::function<void()> buildOperationEnded;
    // The location menus show each cache's state.
    std::function<void()> rebuildLocationPopups;
    // When the program started: it names the temporary copy of a compacted legacy cache file (none: no
    // stamp in the name).
    std::optional<std::chrono::system_clock::time_point> launchDate;

    // Builds read word counts through `client`, and pause while it has calls.
    void useExtraction(std::shared_ptr<ScrivletXPC> client);

    static ContentIndexServices real();
};

} // namespace tarnivo
