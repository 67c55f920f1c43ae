/*
 * Tests the queue, the cache and the threading of ThumbnailLoader against a generator that makes
 * nothing by itself. A load either is answered from the cache and returns null, or returns a token
 * and reaches the scripted generator as soon as one of four slots is free. The test then calls the
 * recorded completion by hand, with a picture or with null for a miss, and looks at what was
 * delivered, failed or started next.
 */
#include "inspector/ThumbnailLoader.h"

#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarnivo {
namespace {

// Empty, because the tests compare images by pointer and never look at pixels.
struct Picture final : RowImage {};

// Records every generation; the test answers them.
class ScriptedGenerator final : public ThumbnailGenerating {
  public:
    struct Call {
        std::string path;
        double pointSize, scale;
        Completion completion;
        Handle handle;
    };
    Handle generate(const std::string& path, double pointSize, double scale, Completion completion) override
    {
        // A new handle per call lets a test tell by identity which generation was cancelled.
        auto handle = std::make_shared<Generation>();
        calls.push_back({path, pointSize, scale, std::move(completion), handle});
        return handle;
    }
    // Only takes note: the recorded completion stays callable, so a test can still send the late
    // answer of a cancelled generation.
    void cancel(const Handle& handle) override { cancelled.push_back(handle); }

    std::vector<std::string> paths() const
    {
        std::vector<std::string> p;
        for (const auto& c : calls)
            p.push_back(c.path);
        return p;
    }
    std::vector<Call> calls;
    std::vector<Handle> cancelled;
};

class ThumbnailLoaderTest : public ::testing::Test {
  protected:
    // The defaults ask for 128 points at scale 2, which is 256 pixels.
    ThumbnailLoading::TokenRef load(const std::string& path, std::int64_t date = 100, double points = 128,
                                    double scale = 2)
    {
        return loader->load(path, date, points, scale, [this, path](const ImageRef& i) { delivered.emplace_back(path, i); },
                            [this, path] { failed.push_back(path); });
    }

    test::ScopedRunLoop main;
    std::shared_ptr<ScriptedGenerator> generator = std::make_shared<ScriptedGenerator>();
    std::shared_ptr<ThumbnailLoader> loader = ThumbnailLoader::make(generator);
    std::vector<std::pair<std::string, ImageRef>> delivered;
    std::vector<std::string> failed;
};

TEST_F(ThumbnailLoaderTest, FourRunAndTheNewestWaitingStartsNext)
{
    for (int i = 1; i <= 10; ++i)
        EXPECT_NE(load("/f" + std::to_string(i)), nullptr);
    EXPECT_EQ(generator->paths(), (std::vector<std::string>{"/f1", "/f2", "/f3", "/f4"}));
    EXPECT_EQ(loader->waitingCount(), 6u);
    EXPECT_EQ(generator->calls[0].pointSize, 128);
    EXPECT_EQ(generator->calls[0].scale, 2);

    // Called on the main thread, a completion reaches the callbacks before it returns, so the
    // checks below need no run of the loop. Both a picture and a miss free a slot: /f10, the
    // newest, starts first, then /f9.
    generator->calls[0].completion(std::make_shared<Picture>());
    generator->calls[1].completion(nullptr);
    EXPECT_EQ(generator->paths().back(), "/f9");
    EXPECT_EQ(generator->paths()[4], "/f10");
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].first, "/f1");
    EXPECT_EQ(failed, (std::vector<std::string>{"/f2"}));
}

TEST_F(ThumbnailLoaderTest, CacheKeysOnPathDateAndPixels)
{
    load("/a", 100, 64, 2);
    const auto image = std::make_shared<Picture>();
    generator->calls[0].completion(image);
    // 64 points at scale 2 are 128 pixels a side, charged at 4 bytes a pixel.
    EXPECT_EQ(loader->cacheCost(), 128 * 128 * 4);

    // Same pixels: answered before load returns, with the same image.
    EXPECT_EQ(load("/a", 100, 128, 1), nullptr);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[1].second, image);
    EXPECT_EQ(generator->calls.size(), 1u);

    // Another scale, another date, another path: new generations.
    EXPECT_NE(load("/a", 100, 128, 2), nullptr);
    EXPECT_NE(load("/a", 101, 64, 2), nullptr);
    EXPECT_NE(load("/b", 100, 64, 2), nullptr);
    // The first generation has finished, so these three fit in the four slots and start at once.
    EXPECT_EQ(generator->calls.size(), 4u);
    EXPECT_EQ(ThumbnailLoader::cacheKey("/a", 100, 256), "/a|100|256");
    EXPECT_EQ(ThumbnailLoading::pixelSize(64.25, 2), 129); // 128.5 rounds away from zero
    EXPECT_EQ(ThumbnailLoading::pixelSize(10.2, 1), 10);
}

// Two requests for the same key are not merged while they run, and a miss leaves nothing behind
// that would answer a third one.
TEST_F(ThumbnailLoaderTest, MissesAreNotCachedAndEqualKeysBothGenerate)
{
    load("/a");
    load("/a");
    EXPECT_EQ(generator->calls.size(), 2u);
    generator->calls[0].completion(nullptr);
    generator->calls[1].completion(nullptr);
    EXPECT_EQ(failed.size(), 2u);
    EXPECT_NE(load("/a"), nullptr);
    EXPECT_EQ(generator->calls.size(), 3u);
}

TEST_F(ThumbnailLoaderTest, CancellingWaitingAndRunningRequests)
{
    std::vector<ThumbnailLoading::TokenRef> tokens;
    // /f1 to /f4 run, while /f5 and /f6 wait.
    for (int i = 1; i <= 6; ++i)
        tokens.push_back(load("/f" + std::to_string(i)));
    loader->cancel(tokens[4]); // waiting: just gone
    EXPECT_EQ(loader->waitingCount(), 1u);
    EXPECT_TRUE(generator->cancelled.empty());

    loader->cancel(tokens[1]); // running: its slot goes to the newest waiting one
    ASSERT_EQ(generator->cancelled.size(), 1u);
    EXPECT_EQ(generator->cancelled[0], generator->calls[1].handle);
    EXPECT_EQ(generator->paths().back(), "/f6");
    generator->calls[1].completion(std::make_shared<Picture>()); // the late answer is dropped
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(loader->cacheCost(), 0);

    loader->cancel(tokens[1]); // twice, and a finished one: ignored
    generator->calls[0].completion(nullptr);
    loader->cancel(tokens[0]);
    loader->cancel(nullptr);
    EXPECT_EQ(generator->cancelled.size(), 1u);
    EXPECT_EQ(failed, (std::vector<std::string>{"/f1"}));
}

TEST_F(ThumbnailLoaderTest, AnswersFromOtherThreadsArriveOnTheMainQueue)
{
    load("/a");
    // The join makes sure the answer was given before the check below; it still has to wait for
    // the main loop to run.
    std::thread([&] { generator->calls[0].completion(std::make_shared<Picture>()); }).join();
    EXPECT_TRUE(delivered.empty());
    ASSERT_TRUE(main.loop->runUntil([&] { return !delivered.empty(); }));

    load("/b");
    // Copied so that it can be called after the loader is gone.
    const auto late = generator->calls[1].completion;
    // Drops the test's reference; the completion held by the generator must not keep the loader
    // alive.
    loader.reset(); // a loader that went hears nothing
    std::thread([&] { late(std::make_shared<Picture>()); }).join();
    main.loop->runUntilIdle();
    EXPECT_EQ(delivered.size(), 1u);

    std::string error;
    // Loading from another thread throws. It is caught inside the thread, since an exception
    // leaving a thread's function ends the program.
    std::thread([&] {
        try {
            ThumbnailLoader::make(generator)->load("/c", 1, 1, 1, [](const ImageRef&) {}, nullptr);
        } catch (const std::logic_error& e) {
            error = e.what();
        }
    }).join();
    EXPECT_FALSE(error.empty());
}

TEST_F(ThumbnailLoaderTest, CacheStaysWithinItsCostLimit)
{
    // 4096 pixels cost 64 MiB: a second one pushes the first, least recently used, out.
    load("/big1", 1, 4096, 1);
    generator->calls[0].completion(std::make_shared<Picture>());
    load("/big2", 1, 4096, 1);
    generator->calls[1].completion(std::make_shared<Picture>());
    // 4096 * 4096 * 4 bytes is the cost of one picture, not of two.
    EXPECT_EQ(loader->cacheCost(), 4096LL * 4096 * 4);
    EXPECT_EQ(load("/big2", 1, 4096, 1), nullptr);
    EXPECT_NE(load("/big1", 1, 4096, 1), nullptr);
}

} // namespace
} // namespace tarnivo
