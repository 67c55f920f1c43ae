// Load on the peer search service over loopback: 50 peers at once, each starting searches and polling
// for their results for 30 s (TARNIVO_PEER_BENCH_SECONDS), every request answered on the main thread as
// in the program. Reports requests per second, the slowest reply, the peak resident set and the
// service's threads besides the peers' own.

#include "core/DefaultsStore.h"
#include "core/MainQueue.h"
#include "core/RunLoop.h"
#include "network/peer/NetworkRequestChannel.h"
#include "network/peer/SearchManagerForNetworks.h"
#include "platform/net/TNServer.h"
#include "tests/core/TempFolder.h"
#include "tests/platform_net/PeerTestClient.h"
#include "tests/query/QueryTestSupport.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <thread>

#include "bench/PeakMemory.h"

namespace {

using namespace tarnivo;
using Steady = std::chrono::steady_clock;

// Every search finds the same 200 files.
class FixedEngine : public SearchDataSource {
  public:
    std::string debugDescription() const override { return "FixedEngine"; }
    SearchResultSupplier type() const override { return SearchResultSupplier::fileSystem; }
    // Delivers its 200 results in one batch before it returns, so the load measures the service
    // and not a disk search. The client loop counts a search as complete by this same number.
    void search(const SearchQuery&, SearchDataSourceDelegate& handler) override
    {
        std::vector<SearchResult> batch;
        for (int i = 0; i < 200; ++i)
            batch.push_back(SearchResult({.supplier = SearchResultSupplier::fileSystem,
                                          .path = "/bench/report-" + std::to_string(i) + ".txt",
                                          .size = 10}));
        handler.supplySearchResults(batch, *this);
    }
    void searchShouldStop() override {}
};

// Accepts every link as a channel with a session (pairing is not part of the measure).
class BenchOwner : public TNServerDelegate {
  public:
    // Has to be set before the server listens: it is called for each accepted link, and calling an
    // empty std::function throws.
    std::function<SearchManagerForNetworks::Environment()> environment;
    std::vector<std::shared_ptr<NetworkRequestChannel>> channels;
    void server(const std::shared_ptr<TNServer>&, const std::shared_ptr<TNConnection>& didAccept) override
    {
        // Keeps the channel alive for the length of the run and lets the teardown disconnect it.
        channels.push_back(NetworkRequestChannel::accepted(didAccept));
        SearchManagerForNetworks::create(channels.back(), environment());
    }
    void server(const std::shared_ptr<TNServer>&, const Error&) override {}
};

// The kernel lists one entry per thread of the process here, the main thread included.
int threadCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

void BM_PeerServiceLoad(benchmark::State& state)
{
    const char* secondsText = std::getenv("TARNIVO_PEER_BENCH_SECONDS");
    const auto duration = std::chrono::seconds(secondsText ? std::atoi(secondsText) : 30);
    constexpr int peers = 50;
    for (auto _ : state) {
        // Declared first, so the folder outlives the defaults stored in it.
        test::TempFolder folder;
        DefaultsStore defaults(folder.path / "defaults.json");
        auto loop = std::make_shared<RunLoop>();
        MainQueue::bind(loop);
        // The routes are shared by all channels, so they are set before the first peer can
        // connect.
        NetworkRequestChannel::routeMaps = SearchManagerForNetworks::routes();
        auto owner = std::make_shared<BenchOwner>();
        auto engine = std::make_shared<FixedEngine>();
        // Captures the engine and the defaults by reference: both must live as long as links can
        // be accepted.
        owner->environment = [&] {
            SearchManagerForNetworks::Environment env;
            env.search.engines = SearchEngines{{}, {engine}};
            env.search.defaults = &defaults;
            env.parse = testing::tokenCommandsContext({}, &defaults);
            return env;
        };
        // The server and the test clients are given the same parameters.
        auto parameters = test::testParameters();
        auto server = std::make_shared<TNServer>(TNPeerID("Bench"), "_tarnivo._tcp", parameters, nullptr);
        server->delegate = owner;
        server->startListening();
        // Taken after listening has begun, so threads started up to then are not counted as added.
        // With 5 threads here and 60 under load, 60 - 50 peers - 5 leaves 5 for the service.
        const int threadsBefore = threadCount();

        std::atomic<long> requests{0}, searches{0}, failures{0};
        std::atomic<long> slowestMicroseconds{0};
        std::atomic<int> running{peers};
        std::atomic<int> threadsDuring{0};
        std::vector<std::thread> clients;
        // One deadline for all peers, fixed before their threads start.
        const auto end = Steady::now() + duration;
        for (int p = 0; p < peers; ++p)
            clients.emplace_back([&, p] {
                test::PeerTestClient client(parameters);
                // Both calls return something that tests true on failure. A peer that gives up
                // must still lower running, or the main loop would wait until its limit.
                if (client.connect(server->port()) || client.sendHello()) {
                    ++failures;
                    --running;
                    return;
                }
                // Measures the full round trip, including the wait for the main thread. A request
                // without a reply is counted and timed as well, then reported as nullopt.
                auto timed = [&](const std::string& json) -> std::optional<nlohmann::json> {
                    auto start = Steady::now();
                    auto reply = client.request(json);
                    long us = long(
                        std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - start).count());
                    // Raises the maximum without a lock. If another thread has stored 1200 while
                    // this one holds 900, the exchange fails and loads 1200 into seen, and the
                    // loop ends because 900 is not larger.
                    for (long seen = slowestMicroseconds;
                         us > seen && !slowestMicroseconds.compare_exchange_weak(seen, us);) {
                    }
                    ++requests;
                    if (!reply)
                        return std::nullopt;
                    return nlohmann::json::parse(*reply, nullptr, false);
                };
                for (int n = 0; Steady::now() < end; ++n) {
                    // Peer 3 names its eighth search "3-7", so no two searches share an ID; the
                    // polls for it carry "3-7p".
                    auto id = std::to_string(p) + "-" + std::to_string(n);
                    auto started = timed(R"({"ROUTE":"StartTextSearchRequest","ID":")" + id +
                                         R"(","text":"report","diskPaths":["/bench"]})");
                    if (!started || (*started)["errorCode"] != 0) {
                        ++failures;
                        break;
                    }
                    std::size_t items = 0;
                    // Polls again as soon as a reply is in, with no pause, which is what makes the
                    // load. A search cut off by the deadline counts neither as complete nor as a
                    // failure.
                    for (bool finished = false; !finished && Steady::now() < end;) {
                        auto poll = timed(R"({"ROUTE":"PollForResultsRequest","ID":")" + id + R"(p"})");
                        if (!poll || !(*poll)["searchFinished"].is_boolean()) {
                            ++failures;
                            // Leaves the whole thread function from inside two loops, so it lowers
                            // running itself; the break above reaches the decrement at the end
                            // instead.
                            return void(--running);
                        }
                        finished = (*poll)["searchFinished"];
                        items += (*poll)["items"].size();
                    }
                    // Both missing and repeated results keep a search from counting as complete.
                    if (items == 200)
                        ++searches;
                    // Peer 0 takes one sample, after its eleventh search, when the load is well
                    // under way.
                    if (p == 0 && n == 10)
                        threadsDuring = threadCount();
                }
                --running;
            });
        // The requests are answered on this thread, so the peers get replies only while the loop
        // is pumped. Two extra minutes let the last ones finish.
        loop->runUntil([&] { return running == 0; },
                       std::chrono::milliseconds(duration) + std::chrono::minutes(2));
        for (auto& c : clients)
            c.join();
        // Stops new links first, so that the list of channels does not grow while it is walked.
        server->stopListening();
        for (auto& channel : owner->channels)
            channel->disconnect();
        // Runs what the disconnects queued before the managers and channels are released; the
        // second call does the same for the release itself. The queue is unbound last.
        loop->runUntilIdle();
        SearchManagerForNetworks::activeChannels.clear();
        owner->channels.clear();
        loop->runUntilIdle();
        MainQueue::unbind();

        // The planned length, not the measured one.
        const double seconds = std::chrono::duration<double>(duration).count();
        state.counters["requests_per_s"] = double(requests) / seconds;
        state.counters["searches_complete"] = double(searches);
        state.counters["failures"] = double(failures);
        state.counters["slowest_reply_ms"] = double(slowestMicroseconds) / 1000.0;
        state.counters["peak_rss_MiB"] = bench::peakMiB(getpid());
        // The peers' threads are the benchmark's own: what is left is the service's.
        state.counters["service_threads_added"] = double(threadsDuring - peers - threadsBefore);
    }
}
// Real time, because the main thread spends part of the run waiting for the peers and its
// processor time would not show that.
BENCHMARK(BM_PeerServiceLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
