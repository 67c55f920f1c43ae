// A real cache build in a process of its own, for tests that end it part-way with SIGKILL.
//   tarnivo-cache-build-driver <cache file> <folder>
// builds the cache of <folder> in the text mode. A document's words are its text split at spaces
// (no extraction service). After each document it writes the number read so far to descriptor 3 as a
// line, when that is open, so a test can choose where the build dies. Exit status 0 when the build
// ended without an alert.
#include "caches/index/ContentIndex.h"
#include "caches/index/ContentIndexServices.h"
#include "core/ActivityController.h"
#include "core/DefaultsStore.h"
#include "core/MainQueue.h"
#include "core/Preferences.h"
#include "core/RunLoop.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace tarnivo;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <cache file> <folder>\n", argv[0]);
        return 2;
    }
    MainQueue::bind(std::make_shared<RunLoop>());
    DefaultsStore defaults{""};
    Preferences::startup(std::nullopt, defaults);
    const bool reports = ::fcntl(3, F_GETFD) != -1;
    std::uint64_t read = 0;
    bool failed = false;

    auto shared = std::make_shared<ContentIndexServices>(ContentIndexServices::real());
    auto& services = *shared;
    services.defaults = &defaults;
    services.anySearchesInProgress = [] { return false; };
    services.anyNewlyVisibleNodes = [] { return false; };
    services.extractionIsBusy = [] { return false; };
    services.keepAwake = [](const std::string&) { return std::shared_ptr<void>(); };
    services.activities = ActivityController::make();
    services.rebuildLocationPopups = [] {};
    services.showErrorAlert = [&](const Error& error) {
        std::fprintf(stderr, "build error: %s\n", error.message.c_str());
        failed = true;
    };
    services.wordsInFile = [&](const std::filesystem::path& file, bool, const ScrivletXPC::ProgressHandler&,
                               const ScrivletXPC::ShouldStop&) {
        ScrivletXPC::WordsAnswer answer;
        std::ifstream in(file);
        Scrivlet::WordCounts words;
        for (std::string word; in >> word;)
            ++words[word];
        answer.words = std::move(words);
        if (reports) {
            const std::string line = std::to_string(++read) + "\n";
            [[maybe_unused]] const auto written = ::write(3, line.data(), line.size());
        }
        return answer;
    };

    auto index = std::make_shared<ContentIndex>(shared, argv[1], std::filesystem::path(argv[2]));
    index->build({argv[2]}, false, ContentIndex::ContentIndexMode::textDocuments);
    return failed ? 1 : 0;
}
