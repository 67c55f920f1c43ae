/*
 * Supplies the hooks that cache builds call for time, pauses, text extraction and messages. real()
 * makes each hook callable, so a build need not test for empty ones, and useExtraction then swaps
 * in a working client. The swap changes just the object it is called on, not copies taken before.
 */
#include "caches/index/ContentIndexServices.h"

#include "core/GuruMeditation.h"
#include "core/LogFunc.h"
#include "platform/power/SleepInhibitor.h"
#include "platform/volumes/DiskInfoManager.h"

#include <thread>

namespace tarnivo {

void ContentIndexServices::useExtraction(std::shared_ptr<ScrivletXPC> client)
{
    // Both hooks share ownership of one client, so it lives as long as either does, and the busy
    // test always speaks of the client that does the extraction.
    extractionIsBusy = [client] { return client->callsInQueue() > 0; };
    wordsInFile = [client](const std::filesystem::path& file, bool useOCR, const ScrivletXPC::ProgressHandler& progress,
                           const ScrivletXPC::ShouldStop& shouldStop) {
        return client->wordsInFile(file, useOCR, progress, shouldStop);
    };
}

ContentIndexServices ContentIndexServices::real()
{
    // Designated initializers must keep the order of the struct's declaration; activities and
    // launchDate are left at their defaults.
    ContentIndexServices services{
        .clock = Clock::shared(),
        .defaults = &DefaultsStore::standard(),
        .sleep = [](Clock::Duration duration) { std::this_thread::sleep_for(duration); },
        .anySearchesInProgress = [] { return false; },
        .anyNewlyVisibleNodes = [] { return false; },
        .extractionIsBusy = [] { return false; },
        .wordsInFile =
            [](const std::filesystem::path&, bool, const ScrivletXPC::ProgressHandler&,
               const ScrivletXPC::ShouldStop&) {
                // Answering with an error lets the caller tell missing extraction from a file
                // without words.
                return ScrivletXPC::WordsAnswer{Error{"ContentIndexServices", 0, "no text extraction"},
                                                std::nullopt};
            },
        .keepAwake = [](const std::string& why) -> std::shared_ptr<void> {
            return SleepInhibitor::begin(why);
        },
        .showErrorAlert =
            [](const Error& error) {
                if (!GuruMeditation::isUserCancellation(error))
                    LogFunc("error: " + GuruMeditation::errorDescription(error));
            },
        .cacheListChanged = [] {},
        .buildOperationEnded = [] {},
        .rebuildLocationPopups = [] { DiskInfoManager::postRebuildLocationPopupNotification(); },
    };
    return services;
}

} // namespace tarnivo
