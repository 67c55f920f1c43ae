/*
 * Runs two overlapping copies through CopyContents with a fake request and a clipboard that only
 * records. The blocker holds back the first answer until the second has been given, so the test
 * can tell the last copy asked for from the last one to answer.
 */
#include "actions/CopyContents.h"

#include "core/Blocker.h"
#include "tests/core/UtilsTestSupport.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

TEST(CopyContents, TheLastCopyAskedForWinsAndEveryActivityItemGoes)
{
    test::ScopedRunLoop main;
    auto activities = ActivityController::make();
    std::vector<CopyContentsImportsResult> written;
    Blocker firstMayAnswer;
    std::mutex mutex;
    std::vector<std::pair<std::string, bool>> asked;
    CopyContents copies({.request = [&](const std::filesystem::path& file, bool useOCR, CopyContents::Progress progress,
                                        std::function<void(const CopyContentsImportsResult&)> result) {
                             {
                                 // The two requests overlap, the first one waiting while copy() is
                                 // called again, so the shared list needs a lock.
                                 std::lock_guard lock(mutex);
                                 asked.emplace_back(file.filename().string(), useOCR);
                             }
                             progress(130);
                             if (file.filename() == "first.txt") {
                                 // The first copy answers only after the second one has.
                                 firstMayAnswer.wait();
                                 result({.text = "first"});
                             } else {
                                 result({.text = "second", .image = CopyContentsImportsResult::Image{"image/png", "png"}});
                                 // Released only after the second result is handed over, which
                                 // makes the first answer the late one.
                                 firstMayAnswer.unblock();
                             }
                         },
                         .writeClipboard = [&](const CopyContentsImportsResult& r) { written.push_back(r); },
                         .activities = activities});
    copies.copy("/docs/first.txt", false);
    ASSERT_TRUE(main.loop->runUntil([&] { return activities->items().size() == 1; }));
    EXPECT_EQ(activities->items().front()->displayTitle(), "Copying contents of \"first.txt\"...");
    copies.copy("/docs/second.png", true);
    copies.waitForCopies();
    ASSERT_TRUE(main.loop->runUntil([&] { return activities->items().empty(); }));
    // Runs whatever is still queued, so that a late write of the first result would be counted
    // below.
    main.loop->runUntilIdle();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written.front().text, "second");
    EXPECT_EQ(written.front().image->mimeType, "image/png");
    // The requests may start in either order, so the list is sorted before it is compared.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, bool>>{{"first.txt", false}, {"second.png", true}}));
}

} // namespace
} // namespace tarnivo
