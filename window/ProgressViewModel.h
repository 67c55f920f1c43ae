#pragma once

#include "core/ChangeObservers.h"
#include "results/UINodeSelectionDelegate.h"
#include "search/SearchManagerProgress.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tarnivo {

// The state of a query window's status line. Main thread only; the operations that background work may
// reach post themselves to the main queue, so their calls keep their order. Made with make_shared.
class ProgressViewModel final : public UIUpdateProgress, public std::enable_shared_from_this<ProgressViewModel> {
  public:
    // Told after any of the four shown values changed.
    ChangeObservers observers;

    const std::string& text() const { return text_; }
    bool showsError() const { return showsError_; }
    bool isSpinning() const { return isSpinning_; }
    // Not empty while a file's content is searched: the skip button shows.
    const std::string& searchingInsideFileName() const { return searchingInsideFileName_; }

    void setText(std::string value);
    void setShowsError(bool value);

    int totalErrorCount = 0;
    bool searchInProgress() const { return searchInProgress_; }
    const SearchManagerProgress& currentProgress() const { return progress; }
    const std::string& selectedFilesInfo() const { return selectedFilesInfo_; }

    // Posted to the main queue.
    void setLiveDirectoryMode(std::optional<std::int64_t> itemCount);
    void searchesWillBeginNotification();
    // `stopped`: the user stopped the search, and the line says so instead of "Search complete.".
    void searchesSearchesHaveCompletedNotification(bool stopped = false);
    void searchManagerProgress(const SearchManagerProgress& value);
    void startUIUpdateProgress() override;
    void stopUIUpdateProgress() override;
    void extraction(std::optional<std::string> name, std::optional<float> percent);
    // Rows of the search's results that left the results (trashed, deleted, gone): the found count
    // shows what is left.
    void resultsRemoved(std::int64_t count);
    // What a new search clears before it begins: the text, the counts and the browsed-folder count; until a
    // search begins the line shows no counts.
    void clearForNewSearch();
    // A query the window does not search: the error mark and "Invalid Query Text" stay until the next
    // search or clearing.
    void invalidQuery();

    // On the main thread.
    void searchingInsideFile(const std::string& name, bool inProgress, float progressPercantage);
    void updateSelectionSize(std::int64_t itemCount, std::uint64_t totalBytes);

  private:
    template <typename Fn> void postToMain(Fn fn);
    void update();
    std::string foundItemsCountString() const;
    std::string searchInProgressStatus() const;
    std::string searchFinishedStatus() const;
    std::string fullProgressTextStr() const;

    std::string text_;
    bool showsError_ = false;
    bool isSpinning_ = false;
    std::string searchingInsideFileName_;

    bool searchInProgress_ = false;
    // A search began since the last clearing: the counts have something to tell.
    bool hasSearched = false;
    bool searchWasStopped = false;
    bool queryIsInvalid = false;
    SearchManagerProgress progress;
    std::int64_t removedResults = 0;
    std::string searchingFileName;
    float searchingFileNamePercentageProgress = 0;
    std::string selectedFilesInfo_;
    std::optional<std::int64_t> liveDirectoryItemCount;
    std::optional<std::string> extractingName;
    std::optional<float> extractingPercent;
    bool uiUpdateSpinning = false;
};

} // namespace tarnivo
