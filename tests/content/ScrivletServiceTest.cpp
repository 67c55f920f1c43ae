/*
 * Runs ScrivletXPC against a separate service process and checks its answers, process lifetime,
 * cancellation and limits from the client's side. Tests get a client from the fixture's make
 * functions, which give it a hand-moved clock and a run loop bound as the main queue, so its time
 * passes when a test advances it and queued work runs when the loop is drained. The main evidence
 * is the process id: a test notes it, provokes something, then compares it and probes whether that
 * process still exists. Tests that need a call in flight hold the service inside a stalling
 * document and make the call from a second thread.
 */
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "content/client/ScrivletXPC.h"
#include "core/RunLoop.h"
#include "tests/content/ContentFixtures.h"
#include "tests/content/stalling/StallingFile.h"
#include "tests/core/UtilsTestSupport.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SANITIZED
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SANITIZED
#endif
#endif

namespace tarnivo {
namespace {

bool isRunning(pid_t pid)
{
    // Signal 0 delivers nothing and only asks whether the pid exists. A child that has exited but
    // has not been waited for still exists, so a test expecting false also requires that the
    // client has reaped the process.
    return ::kill(pid, 0) == 0;
}

// A client of the real service with its own channel, clock, main queue and activity registry.
class ScrivletService : public testing::Test {
  protected:
    void SetUp() override
    {
        MainQueue::bind(runLoop);
    }
    void TearDown() override
    {
        // The client is destroyed while the main queue is still bound, and work left on the loop
        // runs before the unbinding.
        client.reset();
        runLoop->runUntilIdle();
        MainQueue::unbind();
    }
    ScrivletXPC& make(std::uint64_t ceiling = ScrivletXPC::memoryCeiling,
                      Clock::Duration silentLimit = ScrivletXPC::defaultSilentCallLimit)
    {
        return make([&](ScrivletXPC::Options& options) {
            options.memoryCeiling = ceiling;
            options.silentCallLimit = silentLimit;
        });
    }
    // adjust runs after the fixture's own wiring and before construction, so a test can override
    // any option. The returned reference lasts until the next make or client.reset(). Loops that
    // make several clients reset the old one themselves, because the assignment below builds the
    // new client before it destroys the old.
    ScrivletXPC& make(const std::function<void(ScrivletXPC::Options&)>& adjust)
    {
        ScrivletXPC::Options options;
        options.clock = clock;
        options.comms = &comms;
        options.activities = activities;
        adjust(options);
        client = std::make_unique<ScrivletXPC>(options);
        return *client;
    }
    // A client of the stalling stand-in service (tests/content/stalling) with `processes` in its pool.
    ScrivletXPC& makeStalling(std::size_t processes)
    {
        return make([&](ScrivletXPC::Options& options) {
            options.program = STALLING_SCRIVLET;
            options.poolSize = processes;
        });
    }
    std::filesystem::path file(const std::string& name, const std::string& content)
    {
        test::writeFile(folder.path / name, content);
        return folder.path / name;
    }
    // A document whose opening blocks the service until the test lets it go; the test sees when the
    // service is inside the call.
    std::unique_ptr<test::LeasedFile> stallingFile()
    {
        return std::make_unique<test::LeasedFile>(folder.path / "stall.rtf", "{\\rtf1 stalled}");
    }

    // A call on its own thread that its test can stop.
    struct RunningCall {
        // The call starts on construction, and both xpc and the lambda's captured members are used
        // until the thread ends, so the client must outlive this object.
        RunningCall(ScrivletXPC& xpc, const std::filesystem::path& file)
            : thread([this, &xpc, file] {
                  answer = xpc.scrivlet(file, true, Scrivlet::noLimit, false, {}, {}, std::nullopt,
                                        [this] { return stop.load(); });
                  // Set after the answer is stored, so whoever sees true can read answer without a
                  // race.
                  ended = true;
              })
        {
        }
        // Joins without setting stop: a test has to stop the call or let it end by other means, or
        // leaving the scope blocks here.
        ~RunningCall() { join(); }
        void join()
        {
            // Lets a test join early to read the answer and the destructor call join again, since
            // joining a thread twice throws.
            if (thread.joinable())
                thread.join();
        }
        std::atomic<bool> stop = false;
        std::atomic<bool> ended = false;
        std::optional<ScrivletXPC::TextAnswer> answer;
        // Has to stay the last member. Members are initialised in declaration order, and the new
        // thread uses stop, answer and ended at once.
        std::thread thread;
    };
    // Moves the clock on until the call has ended (a minute of real time at most).
    void advanceUntilEnded(RunningCall& call)
    {
        // The bound uses the real steady clock because the fixture's clock is the one being moved.
        // Each round gives the client one second of its time and its threads 5 ms of real time, so
        // a minute allows at most about 12,000 simulated seconds.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!call.ended && std::chrono::steady_clock::now() < limit) {
            clock->advance(1.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<RunLoop> runLoop = std::make_shared<RunLoop>(clock);
    ScrivletCommunications comms{NotifyChannel::create(ScrivletCommunications::names()), clock};
    std::shared_ptr<ActivityController> activities = ActivityController::make();
    test::TempFolder folder;
    // Declared last, so it is destroyed before comms, to which its options hold a plain pointer.
    std::unique_ptr<ScrivletXPC> client;
};

TEST_F(ScrivletService, AnswersEveryCall)
{
    auto& xpc = make();
    xpc.startup();
    ASSERT_TRUE(xpc.servicePid());

    auto rtf = file("letter.rtf", "{\\rtf1 Dear reader\\par dear}");
    auto text = xpc.scrivlet(rtf, false, Scrivlet::noLimit, false);
    EXPECT_FALSE(text.error) << text.error->message;
    ASSERT_TRUE(text.result);
    EXPECT_EQ(text.result->allText(false), "Dear reader\ndear");

    auto words = xpc.wordsInFile(rtf, false);
    EXPECT_FALSE(words.error);
    // Words are counted without regard to case: "Dear" and "dear" make one entry of 2.
    EXPECT_EQ(words.words, (Scrivlet::WordCounts{{"dear", 2}, {"reader", 1}}));

    std::vector<CopyContentsImportsResult> copies;
    auto keep = [&](const CopyContentsImportsResult& r) { copies.push_back(r); };
    xpc.copyContentsToClipboardImporter(rtf, false, {}, keep);
    const std::string png = test::pngOfWords("HI");
    xpc.copyContentsToClipboardImporter(file("p.png", png), false, {}, keep);
    xpc.copyContentsToClipboardImporter(folder.path / "missing.rtf", false, {}, keep);
    // One callback per call, already made when the call returns. The missing file also gives its
    // callback, carrying an error, rather than silence.
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[0].text, "Dear reader\ndear");
    ASSERT_TRUE(copies[1].image);
    EXPECT_EQ(copies[1].image->mimeType, "image/png");
    EXPECT_EQ(copies[1].image->bytes, png);
    EXPECT_FALSE(copies[1].text);
    EXPECT_TRUE(copies[2].error);

    // Progress of a PDF reaches the caller on the main queue, and the activity is gone afterwards.
    std::vector<float> progress;
    auto pdf = file("three.pdf", test::pdfWithPages({"a", "b", "c"}));
    auto pages = xpc.scrivlet(pdf, false, Scrivlet::noLimit, false, [&](float p) { progress.push_back(p); });
    ASSERT_TRUE(pages.result);
    EXPECT_EQ(pages.result->text->size(), 3u);
    runLoop->runUntilIdle();
    EXPECT_TRUE(activities->items().empty());

    // No importer, raw import off: no call at all, and no error.
    auto none = xpc.scrivlet(file("b.qqq9", std::string("\0\1\2", 3)), false, Scrivlet::noLimit, false);
    EXPECT_FALSE(none.error || none.result);
}

TEST_F(ScrivletService, SmallPlainTextIsReadInProcessUpToTheLimit)
{
    auto& xpc = make();
    auto atLimit = file("at.txt", std::string(ScrivletXPC::inProcessLimit, 'a'));
    auto answer = xpc.scrivlet(atLimit, false, Scrivlet::noLimit, false);
    ASSERT_TRUE(answer.result);
    EXPECT_EQ(answer.result->text->at(0).text.size(), ScrivletXPC::inProcessLimit);
    // startup was not called, so a missing pid shows that no service was launched for this text.
    EXPECT_FALSE(xpc.servicePid());
    // Not UTF-8: no result, no error and no service call.
    for (const std::string bytes : {std::string("caf\x8E"), std::string("\xC3\x28\xFF\xFE\x80\x80\x20\x61\x62\x63")}) {
        // A lone \x8E has no lead byte before it, and \xC3 needs a continuation byte that \x28 is
        // not, so neither content decodes.
        auto undecodable = xpc.scrivlet(file("bytes.txt", bytes), false, Scrivlet::noLimit, false);
        EXPECT_FALSE(undecodable.result || undecodable.error);
    }
    EXPECT_FALSE(xpc.servicePid());

    // One byte more than the limit is enough to send the file to the service.
    auto over = file("over.txt", std::string(ScrivletXPC::inProcessLimit + 1, 'b'));
    auto served = xpc.scrivlet(over, false, Scrivlet::noLimit, false);
    ASSERT_TRUE(served.result);
    EXPECT_TRUE(xpc.servicePid());
}

TEST_F(ScrivletService, ALimitedLengthIsAllThatComesBack)
{
    // One line, in process and through the service: only its first characters reach the caller.
    auto& xpc = make();
    for (const std::size_t size : {std::size_t(10000), std::size_t(ScrivletXPC::inProcessLimit) * 3}) {
        auto line = file("line.txt", "\u00E9" + std::string(size, 'a'));
        auto answer = xpc.scrivlet(line, false, 4096, false);
        ASSERT_TRUE(answer.result) << size;
        // The limit counts characters, not bytes: the accented letter takes two bytes but counts
        // once, so 4096 leaves room for 4095 of the letter a.
        EXPECT_EQ(answer.result->allText(false), "\u00E9" + std::string(4095, 'a')) << size;
    }
    EXPECT_TRUE(xpc.servicePid());
}

TEST_F(ScrivletService, AServiceKilledMidCallFailsThatCallAndTheNextGetsANewProcess)
{
    auto& xpc = make();
    xpc.startup();
    // Noted before the kill, because the client forgets the process once the call has failed.
    const pid_t first = *xpc.servicePid();
    auto stall = stallingFile();
    std::optional<ScrivletXPC::TextAnswer> answer;
    std::thread call([&] { answer = xpc.scrivlet(stall->path, true, Scrivlet::noLimit, false); });
    // Without this wait the signal could hit a service that has not yet begun the call, and the
    // test would no longer cover a death in the middle of one.
    ASSERT_TRUE(stall->waitUntilWanted());
    ::kill(first, SIGKILL);
    call.join();
    ASSERT_TRUE(answer);
    ASSERT_TRUE(answer->error);
    EXPECT_EQ(answer->error->domain, ScrivletXPC::errorDomain);
    EXPECT_FALSE(answer->result);
    // The client does not replace a dead process at once; the next call does that.
    EXPECT_FALSE(xpc.servicePid());

    // The next call starts another service, and its answer carries no stale error.
    auto next = xpc.scrivlet(file("ok.rtf", "{\\rtf1 fine}"), false, Scrivlet::noLimit, false);
    EXPECT_FALSE(next.error);
    ASSERT_TRUE(next.result);
    ASSERT_TRUE(xpc.servicePid());
    EXPECT_NE(*xpc.servicePid(), first);
    EXPECT_FALSE(isRunning(first));
}

TEST_F(ScrivletService, ACallSilentForTheTimeLimitEndsTheService)
{
    auto& xpc = make(ScrivletXPC::memoryCeiling, std::chrono::seconds(30));
    auto stall = stallingFile();
    std::optional<ScrivletXPC::TextAnswer> answer;
    std::atomic<bool> ended = false;
    std::thread call([&] {
        answer = xpc.scrivlet(stall->path, true, Scrivlet::noLimit, false);
        ended = true;
    });
    ASSERT_TRUE(stall->waitUntilWanted());
    const pid_t pid = *xpc.servicePid();
    // A progress sign the service gave before stalling may reach the client after a step of the clock
    // and count as life: step again until the silence outlasts the limit.
    while (!ended) {
        // One step of 31 s outlasts the 30 s limit by itself. The short real sleep lets the
        // client's threads notice the new time.
        clock->advance(31.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    call.join();
    ASSERT_TRUE(answer && answer->error);
    EXPECT_EQ(answer->error->code, ETIMEDOUT);
    EXPECT_FALSE(answer->result);
    EXPECT_FALSE(isRunning(pid));
}

TEST_F(ScrivletService, IdleQuitAfterMoreThan59SecondsSinceTheLastReply)
{
    struct Case {
        double replyAt; // seconds after the service started
        bool quitAtFirstTick;
    };
    // The first tick comes at 60 s. A reply at 1.0 s is then exactly 59 s old, which is not more
    // than 59, so the service stays until the tick at 120 s. A reply at 0.999 s is 59.001 s old,
    // so it quits at the first tick.
    for (const Case& c : {Case{1.0, false}, Case{0.999, true}}) {
        auto& xpc = make();
        xpc.startup(); // the idle timer ticks 60 s from here
        const pid_t pid = *xpc.servicePid();
        clock->advance(c.replyAt);
        xpc.scrivlet(file("x.rtf", "{\\rtf1 x}"), false, Scrivlet::noLimit, false);
        clock->advance(60.0 - c.replyAt);
        // Advancing the clock is not enough: the idle check takes effect when the loop runs.
        runLoop->runUntilIdle();
        EXPECT_EQ(!xpc.servicePid(), c.quitAtFirstTick) << c.replyAt;
        EXPECT_EQ(!isRunning(pid), c.quitAtFirstTick) << c.replyAt;
        clock->advance(60.0);
        runLoop->runUntilIdle();
        EXPECT_FALSE(xpc.servicePid());
        EXPECT_FALSE(isRunning(pid));
        client.reset();
    }
}

TEST_F(ScrivletService, RecyclesAtTheMemoryCeiling)
{
    // The ceiling is 512 MiB (512 * 1024 * 1024 = 536870912), and reaching it exactly already
    // counts as over.
    EXPECT_FALSE(ScrivletXPC::isOverMemoryCeiling(536870911));
    EXPECT_TRUE(ScrivletXPC::isOverMemoryCeiling(536870912));
    // A running process always uses more than 1 byte, and none can reach UINT64_MAX, so the
    // outcome does not depend on real memory use.
    for (auto [ceiling, recycled] : {std::pair{std::uint64_t(1), true}, {UINT64_MAX, false}}) {
        auto& xpc = make(ceiling);
        auto answer = xpc.scrivlet(file("x.rtf", "{\\rtf1 x}"), false, Scrivlet::noLimit, false);
        // Recycling must not cost the caller the answer: the result arrives even when the process
        // is ended after it.
        EXPECT_TRUE(answer.result);
        EXPECT_EQ(!xpc.servicePid(), recycled);
        client.reset();
    }
}

TEST_F(ScrivletService, AShortCallIsAnsweredWhileALongOneRuns)
{
    auto& xpc = makeStalling(2);
    test::StallingFile stall(folder.path, "stops-long.stall");
    RunningCall longCall(xpc, stall.path);
    // The long call must hold its process before the short one starts; otherwise the short call
    // could finish first and one process would serve both.
    ASSERT_TRUE(stall.begun());
    auto answer = xpc.scrivlet(file("short.rtf", "{\\rtf1 short}"), false, Scrivlet::noLimit, false);
    ASSERT_TRUE(answer.result);
    EXPECT_EQ(answer.result->allText(false), "short");
    EXPECT_FALSE(longCall.ended);
    EXPECT_EQ(xpc.servicePids().size(), 2u);
    // Needed before the scope ends, as longCall's destructor waits for its thread.
    longCall.stop = true;
}

TEST_F(ScrivletService, ACancelEndsTheServiceWorkOnTheCall)
{
    struct Case {
        const char* file;
        bool importerStops; // else the client ends the process
    };
    for (const Case& c : {Case{"stops-on-cancel.stall", true}, Case{"never.stall", false}}) {
        auto& xpc = makeStalling(1);
        test::StallingFile stall(folder.path, c.file);
        const pid_t pid = [&] {
            RunningCall call(xpc, stall.path);
            // EXPECT rather than ASSERT, because ASSERT returns without a value and does not
            // compile in a lambda that returns a pid.
            EXPECT_TRUE(stall.begun());
            const pid_t running = xpc.servicePid().value_or(0);
            call.stop = true;
            // The clock moves just for the importer that ignores the cancel, so that the client's
            // wait runs out. Moving it in the other case could end a process that is expected to
            // survive.
            if (!c.importerStops)
                advanceUntilEnded(call);
            call.join();
            EXPECT_TRUE(call.answer && call.answer->error && call.answer->error->code == ECANCELED) << c.file;
            EXPECT_FALSE(call.answer && call.answer->result) << c.file;
            return running;
        }();
        EXPECT_EQ(isRunning(pid), c.importerStops) << c.file;
        // The cancel was for that call only.
        auto next = xpc.scrivlet(file("next.rtf", "{\\rtf1 next}"), false, Scrivlet::noLimit, false);
        EXPECT_TRUE(next.result) << c.file;
        // An importer that stopped leaves its process to serve the next call under the same pid;
        // otherwise the next call runs in a new one.
        EXPECT_EQ(xpc.servicePid() == pid, c.importerStops) << c.file;
        client.reset();
    }
}

TEST_F(ScrivletService, ACallWaitingForAKilledProcessGetsAFreshOne)
{
    auto& xpc = makeStalling(1);
    test::StallingFile stall(folder.path, "never.stall");
    std::optional<ScrivletXPC::WordsAnswer> waiting;
    const pid_t killed = [&] {
        RunningCall first(xpc, stall.path);
        EXPECT_TRUE(stall.begun());
        const pid_t pid = xpc.servicePid().value_or(0);
        std::thread second([&] { waiting = xpc.wordsInFile(file("w.rtf", "{\\rtf1 words}"), false); });
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        // The count includes the running call, so 2 means one running and one waiting. Killing
        // earlier could let the second call arrive after the death and never wait for the killed
        // process.
        while (xpc.callsInQueue() < 2 && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        ::kill(pid, SIGKILL);
        second.join();
        first.join();
        EXPECT_TRUE(first.answer && first.answer->error);
        return pid;
    }();
    ASSERT_TRUE(waiting);
    // The death fails the call that was running, not the one still waiting for the process.
    EXPECT_FALSE(waiting->error);
    EXPECT_EQ(waiting->words, (Scrivlet::WordCounts{{"words", 1}}));
    EXPECT_NE(xpc.servicePid(), killed);
    EXPECT_FALSE(isRunning(killed));
}

TEST_F(ScrivletService, ACallPastTheAddressSpaceAllowanceFailsAndTheNextWorks)
{
#if defined(SANITIZED)
    GTEST_SKIP() << "a sanitizer's allocator reserves its address space up front";
#endif
    // The allowance is 16 MiB and the file below is 64 MiB, so the service cannot hold the content
    // within it.
    auto& xpc = make([](ScrivletXPC::Options& options) { options.addressSpaceAllowance = 16u << 20; });
    auto answer = xpc.scrivlet(file("big.txt", std::string(64u << 20, 'a')), false, Scrivlet::noLimit, false);
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->code, ENOMEM);
    EXPECT_FALSE(answer.result);
    // The process that ran out of memory is not kept for later calls.
    EXPECT_FALSE(xpc.servicePid());
    auto next = xpc.scrivlet(file("small.rtf", "{\\rtf1 small}"), false, Scrivlet::noLimit, false);
    EXPECT_TRUE(next.result);
}

} // namespace
} // namespace tarnivo
