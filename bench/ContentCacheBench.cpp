// A text-mode content cache of the generated corpus built through the real build and extraction
// client, then one rare word searched through the cache engine; against recollindex, recollq and
// `rg -l` on the same files.
#include "bench/PeerTiming.h"
#include "bench/TextCorpus.h"
#include "caches/index/ContentIndex.h"
#include "caches/index/ContentIndexServices.h"
#include "caches/search/ContentIndexSearch.h"
#include "content/search/ContentSearchCommand.h"
#include "core/DefaultsStore.h"
#include "core/MainQueue.h"
#include "core/RunLoop.h"
#include "protocol/CollectingSearchDataSourceDelegate.h"
#include "query/LanguageParse.h"
#include "query/SearchQuery.h"
#include "tests/query/QueryTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <vector>

namespace tarnivo {
namespace {

// Builds a content cache over a generated corpus, searches it for one rare word, and sets each
// time against other tools working on the same files. The corpus, settings, services and
// extraction client are set up once, outside the measured loop, and all files live under one
// temporary folder. Our build and searches are timed as calls inside this process, while the peers
// are timed as programs. The order of steps matters: both indexes must exist before any query, and
// the first two-pass search must come before the repeated ones. The main queue is drained between
// measurements, outside the timed calls.
double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Odd, so that one run is the exact middle: 7 / 2 is index 3, with three runs on either side.
constexpr int queryRuns = 7;

// Below 1 ours is quicker: 1.2 s against 3.0 s gives 0.4. A peer time of zero or less gives -1, a
// value no real ratio can take, instead of a division by zero.
double ratio(double ours, double theirs)
{
    return theirs > 0 ? ours / theirs : -1.0;
}

void BM_ContentCacheVersusRecoll(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnivo-cachebench-XXXXXX").string();
    const std::filesystem::path root = ::mkdtemp(pattern.data());
    const auto corpusFolder = root / "corpus";
    const bench::TextCorpus corpus(std::getenv("CACHEBENCH_DOCS") ? std::atoi(std::getenv("CACHEBENCH_DOCS")) : bench::TextCorpus::defaultDocuments);
    corpus.write(corpusFolder);
    auto loop = std::make_shared<RunLoop>();
    MainQueue::bind(loop);
    // Settings are kept in the temporary folder, apart from the user's own. The services, the type
    // settings and the query contexts are given this object by reference or address, so it is
    // declared before them and destroyed after them.
    DefaultsStore defaults(root / "defaults.json");
    defaults.set("diskCatalogCaching", true);
    defaults.set("updateCachesEvery", std::int64_t(800)); // the search starts no build
    const auto extraction = std::make_shared<ScrivletXPC>();
    const auto services = std::make_shared<ContentIndexServices>(ContentIndexServices::real());
    services->useExtraction(extraction);
    services->defaults = &defaults;
    // A failed build is only printed to stderr; the benchmark carries on, so look there first when
    // the result counts are unexpected.
    services->showErrorAlert = [](const Error& error) {
        std::fprintf(stderr, "build failed: %s %d %s\n", error.domain.c_str(), error.code, error.message.c_str());
    };
    const auto recollConfig = root / "recoll";
    std::filesystem::create_directories(recollConfig);
    // The stream is a temporary that closes at the end of this statement, so the configuration is
    // on disk before recollindex starts.
    std::ofstream(recollConfig / "recoll.conf") << "topdirs = " << corpusFolder.string() << "\nloglevel = 1\n";

    ContentSearchTypeSettings settings(defaults);
    auto queryFor = [&](bool wholeWord) {
        auto command = std::make_shared<ContentSearchCommand>(settings, extraction);
        command->wordsToSearchForString = bench::TextCorpus::rareWord;
        command->wholeWord = wholeWord;
        return SearchQuery(": words", std::nullopt, false,
                           testing::tokenCommandsContext({{"words", command}}, &defaults));
    };

    for (auto _ : state) {
        // The cache file lies in a folder made for this run, so the build starts from nothing, as
        // recollindex does with its new configuration folder.
        auto cache = std::make_shared<ContentIndex>(services, root / "corpus.tncachedb", corpusFolder);
        const double build = secondsOf([&] { cache->build({corpusFolder}, false, ContentIndex::ContentIndexMode::textDocuments); });
        loop->runUntilIdle();
        const double recollIndex =
            bench::secondsOfProgram({"recollindex", "-c", recollConfig.string()});

        // The engine asks this function which caches to search; it ignores the location and
        // answers with the one just built.
        ContentIndexSearch engine(services, [cache](const std::optional<SearchLocation>&) {
            return std::vector<std::shared_ptr<ContentIndex>>{cache};
        });
        // Overwritten by every search, so it holds the count of the latest one only.
        std::size_t found = 0;
        auto search = [&](bool wholeWord) {
            CollectingSearchDataSourceDelegate delegate(false, [] { return false; });
            const auto query = queryFor(wholeWord);
            const double seconds = secondsOf([&] { engine.search(query, delegate); });
            found = delegate.results().size();
            loop->runUntilIdle();
            return seconds;
        };
        // Each query is timed as the median of several runs, ours and the peers' alike, so that one
        // busy moment of the machine does not decide a ratio.
        const auto median = [](const std::function<double()>& run) {
            std::vector<double> seconds;
            for (int i = 0; i < queryRuns; ++i)
                seconds.push_back(run());
            // Only the middle element has to be in its sorted place, so a full sort is not needed.
            std::nth_element(seconds.begin(), seconds.begin() + queryRuns / 2, seconds.end());
            return seconds[queryRuns / 2];
        };
        search(true); // warm
        // Timed singly and before the other two-pass runs, because a later search no longer pays
        // for that first read. The warming search above is a whole-word one, so it does not stand
        // in for this.
        const double firstTwoPass = search(false); // reads the vocabulary from the file
        const double whole = median([&] { return search(true); });
        // Copied now, since the two-pass runs on the next line replace the count.
        const std::size_t wholeFound = found;
        const double twoPass = median([&] { return search(false); });
        const double recollQuery = median([&] {
            return bench::secondsOfProgram({"recollq", "-c", recollConfig.string(), "-b", bench::TextCorpus::rareWord});
        });
        const double rg =
            median([&] { return bench::secondsOfProgram({"rg", "-l", bench::TextCorpus::rareWord, corpusFolder.string()}); });

        std::printf("corpus: %d documents of %d words in %s\n", corpus.documents, corpus.wordsPerDocument, root.c_str());
        std::printf("build: ours %.3f s, recollindex %.3f s, ours / recollindex = %.2f (goal: at most 0.5)\n", build,
                    recollIndex, ratio(build, recollIndex));
        std::printf("query, whole words (medians of %d): ours %.4f s (%zu results), recollq %.4f s, rg -l %.4f s\n",
                    queryRuns, whole, wholeFound, recollQuery, rg);
        std::printf("  ours / recollq = %.2f (goal: at most 1), ours / rg = %.2f\n", ratio(whole, recollQuery),
                    ratio(whole, rg));
        std::printf("query, two passes (the default): ours %.4f s (%zu results), ours / recollq = %.2f\n", twoPass,
                    found, ratio(twoPass, recollQuery));
        std::printf("  the first after a change (vocabulary read from the file): %.4f s, ours / recollq = %.2f\n",
                    firstTwoPass, ratio(firstTwoPass, recollQuery));
        state.counters["buildOverRecollindex"] = ratio(build, recollIndex);
        state.counters["queryOverRecollq"] = ratio(whole, recollQuery);
        state.counters["twoPassOverRecollq"] = ratio(twoPass, recollQuery);
    }
    // The cache and the engine belong to the loop body and are gone by now, so the queue is
    // unbound and the folder deleted after their last use.
    MainQueue::unbind();
    std::filesystem::remove_all(root);
}
// One iteration is enough, as the body repeats its queries itself; a second would find the cache
// file of the first already in place.
BENCHMARK(BM_ContentCacheVersusRecoll)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace tarnivo
