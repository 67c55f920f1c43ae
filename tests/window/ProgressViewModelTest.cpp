#include "window/ProgressViewModel.h"

#include "tests/core/ScopedLocale.h"
#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tarnivo {
namespace {

using test::ScopedLocale;

struct StatusCase {
    const char* situation;
    std::function<void(ProgressViewModel&)> steps;
    std::string english;
    std::string german; // the same rule where grouping differs
};

SearchManagerProgress counts(std::int64_t results, std::int64_t files, std::int64_t folders, std::int64_t queue)
{
    return {results, folders, files, queue};
}

// Posted work runs when the loop turns; the helpers turn it so later direct calls come after.
RunLoop* currentLoop = nullptr;

void settle()
{
    if (currentLoop)
        currentLoop->runUntilIdle();
}

void searching(ProgressViewModel& m, SearchManagerProgress p)
{
    m.searchesWillBeginNotification();
    m.searchManagerProgress(p);
    settle();
}

void finished(ProgressViewModel& m, SearchManagerProgress p)
{
    searching(m, p);
    m.searchesSearchesHaveCompletedNotification();
    settle();
}

const StatusCase statusCases[] = {
    {"right after the start", [](auto& m) { m.searchesWillBeginNotification(); }, "Searching...", "Searching..."},
    {"during a search", [](auto& m) { searching(m, counts(1234, 56, 7890, 0)); },
     "1,234 items found. 56 files searched. 7,890 folders searched. Search Continues...",
     "1.234 items found. 56 files searched. 7.890 folders searched. Search Continues..."},
    {"reading a file",
     [](auto& m) {
         searching(m, counts(1234, 56, 7890, 0));
         m.searchingInsideFile("report.pdf", true, 12.34f);
     },
     "1,234 items found. 56 files searched. 7,890 folders searched.  Searching Inside: report.pdf... 12.3%",
     "1.234 items found. 56 files searched. 7.890 folders searched.  Searching Inside: report.pdf... 12.3%"},
    {"a file at 0 % has no percentage",
     [](auto& m) {
         searching(m, counts(2, 0, 0, 0));
         m.searchingInsideFile("a.txt", true, 0);
     },
     "2 items found.  Searching Inside: a.txt...", "2 items found.  Searching Inside: a.txt..."},
    {"a file done clears the name",
     [](auto& m) {
         searching(m, counts(2, 0, 0, 0));
         m.searchingInsideFile("a.txt", true, 50);
         m.searchingInsideFile("a.txt", false, 100);
     },
     "2 items found. Search Continues...", "2 items found. Search Continues..."},
    {"one item, a queue of 1 shows folders", [](auto& m) { searching(m, counts(1, 0, 10, 1)); },
     "1 item found. 10 folders searched. Search Continues...",
     "1 item found. 10 folders searched. Search Continues..."},
    {"a queue of 2 replaces folders", [](auto& m) { searching(m, counts(0, 0, 10, 2)); },
     "No items found. 2 queued. Search Continues...", "No items found. 2 queued. Search Continues..."},
    {"finished with a selection",
     [](auto& m) {
         finished(m, counts(1234, 56, 7890, 0));
         m.updateSelectionSize(3, 1'200'000);
     },
     "1,234 items found. 7,890 folders searched. Search complete.  3 items selected. Total Size: 1.2 MB",
     "1.234 items found. 7.890 folders searched. Search complete.  3 items selected. Total Size: 1.2 MB"},
    {"selection count in plain digits",
     [](auto& m) {
         finished(m, counts(5000, 0, 0, 0));
         m.updateSelectionSize(1000, 0);
     },
     "5,000 items found. Search complete.  1000 items selected. Total Size: Zero KB",
     "5.000 items found. Search complete.  1000 items selected. Total Size: Zero KB"},
    {"one item selected after three",
     [](auto& m) {
         finished(m, counts(3, 0, 0, 0));
         m.updateSelectionSize(3, 10);
         m.updateSelectionSize(1, 10);
     },
     "3 items found. Search complete.", "3 items found. Search complete."},
    {"rows trashed after the search",
     [](auto& m) {
         finished(m, counts(4, 0, 0, 0));
         m.resultsRemoved(1);
     },
     "3 items found. Search complete.", "3 items found. Search complete."},
    {"rows gone while the search runs, then more found",
     [](auto& m) {
         searching(m, counts(1500, 0, 0, 0));
         m.resultsRemoved(2);
         m.searchManagerProgress(counts(2001, 0, 0, 0));
     },
     "1,999 items found. Search Continues...", "1.999 items found. Search Continues..."},
    {"a new search forgets the rows that went",
     [](auto& m) {
         finished(m, counts(4, 0, 0, 0));
         m.resultsRemoved(3);
         finished(m, counts(2, 0, 0, 0));
     },
     "2 items found. Search complete.", "2 items found. Search complete."},
    {"finished with nothing", [](auto& m) { finished(m, {}); }, "No items found. Search complete.",
     "No items found. Search complete."},
    {"browsing a folder",
     [](auto& m) {
         finished(m, counts(9, 0, 0, 0));
         m.setLiveDirectoryMode(4200);
     },
     "4,200 items", "4.200 items"},
    {"browsing one item", [](auto& m) { m.setLiveDirectoryMode(1); }, "1 item", "1 item"},
    {"browsing an empty folder", [](auto& m) { m.setLiveDirectoryMode(0); }, "0 items", "0 items"},
    {"extracting", [](auto& m) { m.extraction("photo.jpg", 36.6f); }, "Extracting photo.jpg... 37%",
     "Extracting photo.jpg... 37%"},
    {"extracting without a percentage", [](auto& m) { m.extraction("photo.jpg", 0.f); },
     "Extracting photo.jpg...", "Extracting photo.jpg..."},
    {"extraction over, back to the figures",
     [](auto& m) {
         finished(m, {});
         m.extraction("photo.jpg", std::nullopt);
         m.extraction(std::nullopt, std::nullopt);
     },
     "No items found. Search complete.", "No items found. Search complete."},
    {"before any search only the selection shows", [](auto& m) { m.updateSelectionSize(3, 1'200'000); },
     "3 items selected. Total Size: 1.2 MB", "3 items selected. Total Size: 1.2 MB"},
    {"nothing before any search", [](auto& m) { m.startUIUpdateProgress(); }, "", ""},
    {"a stopped search",
     [](auto& m) {
         searching(m, counts(2, 0, 3, 0));
         m.searchesSearchesHaveCompletedNotification(true);
     },
     "2 items found. 3 folders searched. Search stopped.", "2 items found. 3 folders searched. Search stopped."},
    {"a text the window does not search",
     [](auto& m) {
         finished(m, counts(2, 0, 0, 0));
         m.clearForNewSearch();
         m.invalidQuery();
         m.startUIUpdateProgress();
     },
     "Invalid Query Text", "Invalid Query Text"},
    {"a file reported outside a search is ignored",
     [](auto& m) {
         finished(m, counts(2, 0, 0, 0));
         m.searchingInsideFile("late.txt", true, 10);
     },
     "2 items found. Search complete.", "2 items found. Search complete."},
};

std::string statusAfter(const StatusCase& c, const char* locale)
{
    ScopedLocale scoped(locale);
    test::ScopedRunLoop main;
    auto model = std::make_shared<ProgressViewModel>();
    currentLoop = main.loop.get();
    c.steps(*model);
    settle();
    currentLoop = nullptr;
    return model->text();
}

TEST(ProgressViewModel, StatusTextRules)
{
    for (const auto& c : statusCases) {
        EXPECT_EQ(statusAfter(c, "en_US"), c.english) << c.situation;
        EXPECT_EQ(statusAfter(c, "de_DE"), c.german) << c.situation;
    }
    // A session without a locale groups as English.
    EXPECT_EQ(statusAfter(statusCases[1], "en_US_POSIX"), statusCases[1].english);
}

TEST(ProgressViewModel, ErrorMarkLastsUntilTheSearchEndsAndSpinnerFollowsChecksAndExtraction)
{
    test::ScopedRunLoop main;
    auto model = std::make_shared<ProgressViewModel>();
    int told = 0;
    model->observers.add([&] { ++told; });

    model->searchesWillBeginNotification();
    main.loop->runUntilIdle();
    model->totalErrorCount += 1;
    model->setShowsError(true);
    model->setText("Invalid Query Text");
    EXPECT_TRUE(model->showsError());
    model->searchesSearchesHaveCompletedNotification();
    main.loop->runUntilIdle();
    EXPECT_FALSE(model->showsError());
    EXPECT_EQ(model->text(), "No items found. Search complete.");
    EXPECT_EQ(model->totalErrorCount, 1);

    model->startUIUpdateProgress();
    main.loop->runUntilIdle();
    EXPECT_TRUE(model->isSpinning());
    model->stopUIUpdateProgress();
    model->extraction("a.zip", 10.f);
    main.loop->runUntilIdle();
    EXPECT_TRUE(model->isSpinning());
    model->extraction(std::nullopt, std::nullopt);
    main.loop->runUntilIdle();
    EXPECT_FALSE(model->isSpinning());
    EXPECT_GT(told, 0);
}

TEST(ProgressViewModel, SkipButtonNameAndNewSearchClearing)
{
    test::ScopedRunLoop main;
    auto model = std::make_shared<ProgressViewModel>();
    currentLoop = main.loop.get();
    searching(*model, counts(5, 1, 1, 0));
    model->searchingInsideFile("big.pdf", true, 3);
    EXPECT_EQ(model->searchingInsideFileName(), "big.pdf");
    model->updateSelectionSize(2, 2000);
    model->setLiveDirectoryMode(3);
    main.loop->runUntilIdle();

    model->clearForNewSearch();
    settle();
    EXPECT_EQ(model->text(), "");
    EXPECT_EQ(model->currentProgress(), SearchManagerProgress{});
    model->searchesWillBeginNotification();
    main.loop->runUntilIdle();
    EXPECT_TRUE(model->selectedFilesInfo().empty());
    model->searchesSearchesHaveCompletedNotification();
    main.loop->runUntilIdle();
    EXPECT_EQ(model->searchingInsideFileName(), "");
    EXPECT_EQ(model->text(), "No items found. Search complete.");
    currentLoop = nullptr;
}

} // namespace
} // namespace tarnivo
