/*
 * Drives HoverPreview through row changes on a clock the test moves by hand, and records what each
 * of two windows is told to show. A row change followed by enough quiet time leads to a text
 * extraction for ".txt" paths or a thumbnail request for others. Text results arrive through the
 * run loop, so a test advances the clock first and then runs the loop until the content is there.
 * Thumbnail answers come only when a test calls the stored callbacks.
 */
#include "inspector/HoverPreview.h"

#include "tests/core/UtilsTestSupport.h"
#include "tests/results/ResultsTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

namespace tarnivo {
namespace {

using Content = HoverPreview::Content;

// Answers thumbnail requests when the test says so.
struct FakeThumbnails final : ThumbnailLoading {
    struct Request {
        std::string path;
        Deliver deliver;
        std::function<void()> noThumbnail;
    };
    // Requests are kept after being cancelled, so a test can still answer one that was withdrawn
    // and see what the preview does with it.
    std::vector<Request> requests;
    int cancelled = 0;
    TokenRef load(const std::string& path, std::int64_t, double, double, Deliver deliver,
                  std::function<void()> noThumbnail) override
    {
        requests.push_back({path, std::move(deliver), std::move(noThumbnail)});
        return std::make_shared<Token>();
    }
    // Only counts; the token is ignored and the request's callbacks stay callable.
    void cancel(const TokenRef&) override { ++cancelled; }
};

// The preview is built from the run loop's clock, the defaults and the fake thumbnails, so those
// members must be declared before it.
struct HoverFixture {
    test::ScopedRunLoop main;
    std::unique_ptr<DefaultsStore> defaults = test::memoryDefaults();
    FakeThumbnails thumbnails;
    std::atomic<int> extractions{0};
    std::atomic<std::int64_t> askedLength{0};
    HoverPreview preview{
        {.defaults = defaults.get(),
         .hasText = [](const std::string& path) { return path.ends_with(".txt"); },
         .extract = [this](const std::string& path, std::int64_t maxLength) -> std::optional<std::string> {
             ++extractions;
             askedLength = maxLength;
             return "\n  text of " + path + " \t\n";
         },
         .thumbnails = &thumbnails,
         .clock = main.clock}};
    std::vector<Content> shown, other;
    // Only the addresses matter: they tell the two windows apart, and the values are never read.
    int windowA = 0, windowB = 0;

    HoverFixture()
    {
        preview.addWindow(&windowA, [this](const Content& content) { shown.push_back(content); });
        preview.addWindow(&windowB, [this](const Content& content) { other.push_back(content); });
        defaults->set(HoverPreview::enabledKey, true);
    }
    UINode::Ptr row(const std::string& path) { return test::row(test::result(path)); }
    void wait(double seconds)
    {
        // Moving the clock only makes timers due; the loop has to run for their work to happen.
        main.clock->advance(seconds);
        main.loop->runUntilIdle();
    }
    // Until the queue's load has reported.
    void settle(std::size_t count)
    {
        // A fatal failure leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop the test as well.
        ASSERT_TRUE(main.loop->runUntil([&] { return shown.size() >= count; }));
    }
};

TEST(HoverPreview, ASelectionMovingEveryTenthOfASecondLoadsNothingUntilItRests)
{
    HoverFixture f;
    std::vector<UINode::Ptr> rows;
    for (int i = 0; i < 1000; ++i)
        rows.push_back(f.row("/docs/" + std::to_string(i) + ".txt"));
    // Each row gets 0.1 s before the next replaces it, which is too short to load. After the last
    // row, the further 0.05 s below brings its rest to 0.15 s, and that one loads.
    for (const auto& row : rows) {
        f.preview.rowChanged(&f.windowA, row);
        f.wait(0.1);
    }
    EXPECT_EQ(f.extractions, 0);
    f.wait(0.05);
    ASSERT_NO_FATAL_FAILURE(f.settle(1));
    EXPECT_EQ(f.extractions, 1);
    EXPECT_EQ(f.askedLength, HoverPreview::maxTextLength) << "the preview asks for what it shows";
    EXPECT_EQ(f.shown.back().kind, Content::Kind::text);
    EXPECT_EQ(f.shown.back().text, "text of /docs/999.txt") << "trimmed at both ends";
    EXPECT_TRUE(f.other.empty()) << "only the asking window shows it";

    // The same row again loads nothing; coming back to a row within the hour reads no text again.
    f.preview.rowChanged(&f.windowA, rows.back());
    f.preview.rowChanged(&f.windowA, rows.front());
    f.wait(0.15);
    ASSERT_NO_FATAL_FAILURE(f.settle(2));
    // The text of this row was extracted earlier, so showing it adds a third content while the
    // extraction count stays at 2. No settle is needed, since the cached text arrives within the
    // wait.
    f.preview.rowChanged(&f.windowA, rows.back());
    f.wait(0.15);
    EXPECT_EQ(f.shown.size(), 3u);
    EXPECT_EQ(f.shown.back().text, "text of /docs/999.txt");
    EXPECT_EQ(f.extractions, 2);
    // After this wait the front row's text, extracted as the second one, has to be read again,
    // which makes three.
    f.wait(HoverPreview::textCacheLifetime);
    f.preview.rowChanged(&f.windowA, rows.front());
    f.wait(0.15);
    ASSERT_NO_FATAL_FAILURE(f.settle(4));
    EXPECT_EQ(f.extractions, 3) << "the cache is emptied every hour";

    // Unlike a new row, a null row takes effect at once, without moving the clock.
    f.preview.rowChanged(&f.windowA, nullptr);
    EXPECT_EQ(f.shown.back().kind, Content::Kind::none) << "no row hides it";
}

TEST(HoverPreview, OtherFilesShowTheirThumbnailAndALateOneIsDropped)
{
    HoverFixture f;
    f.preview.rowChanged(&f.windowA, f.row("/pictures/a.png"));
    f.wait(0.15);
    ASSERT_TRUE(f.main.loop->runUntil([&] { return f.thumbnails.requests.size() == 1; }));
    f.preview.rowChanged(&f.windowA, f.row("/pictures/b.png"));
    f.wait(0.15);
    ASSERT_TRUE(f.main.loop->runUntil([&] { return f.thumbnails.requests.size() == 2; }));
    EXPECT_EQ(f.thumbnails.cancelled, 1) << "the older request is withdrawn";
    // The fake still answers the withdrawn request, as a loader might when its result was already
    // on the way. Nothing may reach the window.
    f.thumbnails.requests[0].deliver(nullptr);
    EXPECT_TRUE(f.shown.empty()) << "a thumbnail of the row left is dropped";
    // The current row's request is answered with no thumbnail, which is reported to the window as
    // content of kind none.
    f.thumbnails.requests[1].noThumbnail();
    ASSERT_EQ(f.shown.size(), 1u);
    EXPECT_EQ(f.shown.back().kind, Content::Kind::none);
}

TEST(HoverPreview, OffItDoesNothingAndTheFirstSwitchAloneIsExplained)
{
    HoverFixture f;
    // The fixture switches previews on, so this test switches them off first. Even the null row
    // then reports nothing.
    f.defaults->set(HoverPreview::enabledKey, false);
    f.preview.rowChanged(&f.windowA, f.row("/docs/a.txt"));
    f.preview.rowChanged(&f.windowA, nullptr);
    f.wait(1);
    EXPECT_TRUE(f.shown.empty());
    // The result says whether to explain the feature, not whether it is on: the calls go on, off,
    // on, and only the first returns true.
    EXPECT_TRUE(f.preview.toggle());
    EXPECT_TRUE(f.preview.previewsEnabled());
    EXPECT_FALSE(f.preview.toggle());
    EXPECT_FALSE(f.preview.toggle());
    EXPECT_TRUE(f.preview.previewsEnabled());
}

} // namespace
} // namespace tarnivo
