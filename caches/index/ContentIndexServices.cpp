#include "caches/index/ContentIndexServices.h"

#include "core/GuruMeditation.h"
#include "core/LogFunc.h"
#include "platform/power/SleepInhibitor.h"
#include "platform/volumes/DiskInfoManager.h"
#include "results/UINodeModel.h"
#include "search/SearchManager.h"

#include <thread>

namespace tarnivo {

ContentIndexServices ContentIndexServices::real()
{
    return ContentIndexServices{
        .clock = Clock::shared(),
        .defaults = &DefaultsStore::standard(),
        .sleep = [](Clock::Duration duration) { std::this_thread::sleep_for(duration); },
        .anySearchesInProgress = [] { return SearchManager::anySearchesInProgress(); },
        .anyNewlyVisibleNodes = [] { return UINodeModel::anyNewlyVisibleNodes(); },
        .extractionIsBusy = [] { return ScrivletXPC::shared().callsInQueue() > 0; },
        .wordsInFile = [](const std::filesystem::path& file, bool useOCR,
                          const ScrivletXPC::ProgressHandler& progress) {
            return ScrivletXPC::shared().wordsInFile(file, useOCR, progress);
        },
        .keepAwake = [](const std::string& why) -> std::shared_ptr<void> { return SleepInhibitor::begin(why); },
        .activities = nullptr,
        .showErrorAlert =
            [](const Error& error) {
                if (!GuruMeditation::isUserCancellation(error))
                    LogFunc("error: " + GuruMeditation::errorDescription(error));
            },
        .cacheListChanged = [] {},
        .buildOperationEnded = [] {},
        .rebuildLocationPopups = [] { DiskInfoManager::postRebuildLocationPopupNotification(); },
    };
}

ContentIndexServices& ContentIndexServices::shared()
{
    static ContentIndexServices services = real();
    return services;
}

} // namespace tarnivo
