/*
 * Composes a status line from search counts, a browsed folder's item count, the selection and a
 * running extraction. Most reports copy their values into a task on the main queue; there the task
 * changes the stored state and either rebuilds the line through update or writes the text itself.
 * update gives extraction priority over the text from fullProgressTextStr, which in turn chooses
 * between the folder count, the invalid query and the search counts. Observers are told after the
 * state has changed, so they read a consistent set of values.
 */
#include "window/ProgressViewModel.h"

#include "core/ByteCountFormatter.h"
#include "core/MainQueue.h"
#include "core/StringUtils.h"

#include <cstdio>

namespace tarnivo {

namespace {

// The format has to take exactly one double. snprintf cuts a result that is longer than the buffer
// and still terminates it.
std::string percentText(const char* format, float percent)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, static_cast<double>(percent));
    return buffer;
}

} // namespace

// The task holds the model weakly, so a report that is still queued when the model goes away does
// nothing. weak_from_this needs a shared_ptr owner: without one the pointer is empty and the task
// would change nothing.
template <typename Fn> void ProgressViewModel::postToMain(Fn fn)
{
    MainQueue::post([weak = weak_from_this(), fn = std::move(fn)]() mutable {
        if (auto self = weak.lock())
            fn(*self);
    });
}

// The text lasts until the next update, which rebuilds the line from the stored state. An equal
// value tells no observer.
void ProgressViewModel::setText(std::string value)
{
    if (value == text_)
        return;
    text_ = std::move(value);
    observers.notify();
}

void ProgressViewModel::setShowsError(bool value)
{
    if (value == showsError_)
        return;
    showsError_ = value;
    observers.notify();
}

void ProgressViewModel::setLiveDirectoryMode(std::optional<std::int64_t> itemCount)
{
    postToMain([itemCount](ProgressViewModel& self) {
        self.liveDirectoryItemCount = itemCount;
        self.update();
    });
}

void ProgressViewModel::searchesWillBeginNotification()
{
    postToMain([](ProgressViewModel& self) {
        self.progress = {};
        self.removedResults = 0;
        self.totalErrorCount = 0;
        self.selectedFilesInfo_.clear();
        self.liveDirectoryItemCount.reset();
        self.showsError_ = false;
        // Written directly, because fullProgressTextStr would already report "No items found." for
        // the zeroed counts. The next update replaces it.
        self.text_ = "Searching...";
        self.searchInProgress_ = true;
        self.hasSearched = true;
        self.searchWasStopped = false;
        self.queryIsInvalid = false;
        self.observers.notify();
    });
}

void ProgressViewModel::searchesSearchesHaveCompletedNotification(bool stopped)
{
    postToMain([stopped](ProgressViewModel& self) {
        self.searchWasStopped = stopped;
        self.queryIsInvalid = false;
        self.showsError_ = false;
        self.searchInProgress_ = false;
        self.searchingFileName.clear();
        self.searchingInsideFileName_.clear();
        // Composed after the flags above are set, since they select the finished wording: 12
        // results in 3 folders give "12 items found. 3 folders searched. Search complete.". The
        // last reported progress is kept for this.
        self.text_ = self.fullProgressTextStr();
        self.observers.notify();
    });
}

void ProgressViewModel::searchManagerProgress(const SearchManagerProgress& value)
{
    postToMain([value](ProgressViewModel& self) {
        self.progress = value;
        self.update();
    });
}

void ProgressViewModel::startUIUpdateProgress()
{
    postToMain([](ProgressViewModel& self) {
        self.uiUpdateSpinning = true;
        self.update();
    });
}

void ProgressViewModel::stopUIUpdateProgress()
{
    postToMain([](ProgressViewModel& self) {
        self.uiUpdateSpinning = false;
        self.update();
    });
}

void ProgressViewModel::extraction(std::optional<std::string> name, std::optional<float> percent)
{
    postToMain([name = std::move(name), percent](ProgressViewModel& self) {
        // An empty name ends the extraction display, and update goes back to the search or folder
        // text.
        self.extractingName = name;
        self.extractingPercent = percent;
        self.update();
    });
}

void ProgressViewModel::resultsRemoved(std::int64_t count)
{
    postToMain([count](ProgressViewModel& self) {
        self.removedResults += count;
        self.update();
    });
}

void ProgressViewModel::searchingInsideFile(const std::string& name, bool inProgress, float progressPercantage)
{
    // A report that comes after the search has ended is dropped; otherwise it would set the file
    // name again that the completion cleared, and the skip button would return.
    if (!searchInProgress_)
        return;
    searchingFileName = inProgress ? name : std::string();
    searchingFileNamePercentageProgress = inProgress ? progressPercantage : 0;
    searchingInsideFileName_ = searchingFileName;
    update();
}

void ProgressViewModel::updateSelectionSize(std::int64_t itemCount, std::uint64_t totalBytes)
{
    // The count is plain digits, unlike the found count.
    selectedFilesInfo_ = itemCount > 1 ? std::to_string(itemCount) + " items selected. Total Size: " +
                                             byteCountFileText(totalBytes)
                                       : std::string();
    update();
}

void ProgressViewModel::clearForNewSearch()
{
    // Posted like the reports, so one of the old search that is still queued cannot land after it.
    postToMain([](ProgressViewModel& self) {
        self.progress = {};
        self.removedResults = 0;
        self.liveDirectoryItemCount.reset();
        self.hasSearched = false;
        self.queryIsInvalid = false;
        self.showsError_ = false;
        // The selection info is kept and shows again at the next update; the error count stays
        // until a search begins.
        self.setText({});
    });
}

void ProgressViewModel::invalidQuery()
{
    postToMain([](ProgressViewModel& self) {
        self.totalErrorCount += 1;
        // Stored as a flag and not just as text, so a later update, such as one for a changed
        // selection, composes the same message again.
        self.queryIsInvalid = true;
        self.showsError_ = true;
        self.update();
    });
}

std::string ProgressViewModel::foundItemsCountString() const
{
    // Removed rows are taken off here and not in progress, because the next progress report
    // replaces progress as a whole. 5 returned and 4 removed give "1 item found.".
    const auto r = progress.numberOfResultsReturned - removedResults;
    if (r == 1)
        return "1 item found.";
    if (r < 2)
        return "No items found.";
    return decimal(r) + " items found.";
}

std::string ProgressViewModel::searchInProgressStatus() const
{
    std::string status;
    if (progress.numberOfFilesContentSearched >= 1)
        status += decimal(progress.numberOfFilesContentSearched) + " files searched. ";
    // A queue of two or more takes the place of the folder count: 5 files, 3 queued and 8 folders
    // give "5 files searched. 3 queued. ".
    if (progress.numberOfItemsInQueue >= 2)
        status += decimal(progress.numberOfItemsInQueue) + " queued. ";
    else if (progress.numberOfDirectoriesSearched >= 1)
        status += decimal(progress.numberOfDirectoriesSearched) + " folders searched. ";
    // While a file's content is searched, update appends that file's name instead of these words.
    if (searchingFileName.empty())
        status += "Search Continues...";
    return status;
}

std::string ProgressViewModel::searchFinishedStatus() const
{
    std::string status;
    if (progress.numberOfDirectoriesSearched >= 1)
        status += decimal(progress.numberOfDirectoriesSearched) + " folders searched. ";
    return status + (searchWasStopped ? "Search stopped." : "Search complete.");
}

std::string ProgressViewModel::fullProgressTextStr() const
{
    std::string full;
    // The browsed folder's count wins over an invalid query, and that over the search counts. The
    // selection is added to whichever was chosen, or stands alone.
    if (liveDirectoryItemCount)
        full = *liveDirectoryItemCount == 1 ? "1 item" : decimal(*liveDirectoryItemCount) + " items";
    else if (queryIsInvalid)
        full = "Invalid Query Text";
    else if (hasSearched)
        full = foundItemsCountString() + " " +
               (searchInProgress_ ? searchInProgressStatus() : searchFinishedStatus());
    if (!selectedFilesInfo_.empty())
        full += (full.empty() ? "" : "  ") + selectedFilesInfo_;
    return full;
}

void ProgressViewModel::update()
{
    // Two independent sources keep the spinner going, so the end of an extraction does not stop it
    // while a UI update still runs.
    isSpinning_ = uiUpdateSpinning || extractingName.has_value();
    std::string value;
    if (extractingName) {
        value = "Extracting " + *extractingName + "...";
        // Percentages are on a 0 to 100 scale and rounded by the format: 41.6 shows as "42%". Zero
        // shows no number.
        if (extractingPercent && *extractingPercent > 0)
            value += " " + percentText("%.0f", *extractingPercent) + "%";
    } else {
        value = fullProgressTextStr();
        if (!searchingFileName.empty()) {
            value += " Searching Inside: " + searchingFileName + "...";
            if (searchingFileNamePercentageProgress > 0)
                value += " " + percentText("%.1f", searchingFileNamePercentageProgress) + "%";
        }
    }
    text_ = std::move(value);
    // Told even when the text is the same, since the spinner or the searched file's name may have
    // changed.
    observers.notify();
}

} // namespace tarnivo
