#include "bench/PeerTiming.h"
#include "core/DefaultsStore.h"
#include "core/MainQueue.h"
#include "core/RunLoop.h"
#include "protocol/SearchEngineRegistry.h"
#include "query/MailSearchCommand.h"
#include "query/SearchQuery.h"
#include "search/SearchManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

using namespace tarnivo;

// 10,000 Maildir messages of about 100 KB (a text part and a base64 attachment; about 1 GB in all) in
// the temporary folder, kept between runs; one message in a hundred holds "quarterly" in its text.
std::filesystem::path mailFolder()
{
    const auto folder = std::filesystem::temp_directory_path() / "tarnivo-bench-mail";
    const auto cur = folder / "Inbox" / "cur";
    if (std::filesystem::exists(folder / "complete"))
        return folder;
    for (const char* sub : {"cur", "new", "tmp"})
        std::filesystem::create_directories(folder / "Inbox" / sub);
    std::mt19937 random(7);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string attachment;
    for (int line = 0; line < 1300; ++line) {
        for (int i = 0; i < 76; ++i)
            attachment += alphabet[random() % 64];
        attachment += '\n';
    }
    const std::string words[] = {"meeting", "budget", "report", "lunch", "figures", "project", "travel", "notes"};
    for (int m = 0; m < 10000; ++m) {
        std::string text;
        for (int w = 0; w < 300; ++w)
            text += words[random() % 8] + (w % 12 == 11 ? "\n" : " ");
        if (m % 100 == 0)
            text += "the quarterly figures\n";
        std::ofstream(cur / (std::to_string(1700000000 + m) + ".1.host:2,S"), std::ios::binary)
            << "From: Ann <ann@example.org>\nTo: bob@example.org\nSubject: Message " << m
            << "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n--b\n"
               "Content-Type: text/plain; charset=utf-8\n\n"
            << text << "\n--b\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\n"
            << attachment << "--b--\n";
    }
    std::ofstream(folder / "complete") << "";
    return folder;
}

// The mail search of "quarterly" over the folder through the search manager (its listing, and the
// verdicts judged as a search judges them), against `grep -rl` on the same folder; both with a warm page
// cache, both timed from start to the last path, and their paths compared one by one.
void BM_MailSearchAgainstGrep(benchmark::State& state)
{
    const auto folder = mailFolder();
    auto loop = std::make_shared<RunLoop>();
    MainQueue::bind(loop);
    DefaultsStore::standard().set(MailSearchDataSource::mailFolderKey, folder.string());
    const SearchQuery query(": mailsearch quarterly");
    const std::vector<std::string> grepCommand{"grep", "-rl", "quarterly", folder.string()};
    const auto grepPaths = bench::sortedLinesOfProgram(grepCommand); // also warms the cache
    std::vector<std::string> paths;
    double ours = 0, grep = 0;
    for (auto _ : state) {
        auto owner = std::make_shared<bench::CountingOwner>();
        owner->keepResults = true;
        SearchManager::Environment environment;
        environment.engines = SearchEngines{};
        const auto start = std::chrono::steady_clock::now();
        auto manager = SearchManager::create(query, false, owner, environment);
        manager->search();
        loop->runUntil([&] { return owner->finished; }, std::chrono::minutes(30));
        ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        manager.reset();
        loop->runUntilIdle();
        paths = owner->paths();
        grep = bench::secondsOfProgram(grepCommand);
    }
    DefaultsStore::standard().removeObject(MailSearchDataSource::mailFolderKey);
    state.SetLabel(grepPaths ? bench::comparison(paths, *grepPaths) : "grep failed");
    state.counters["found"] = static_cast<double>(paths.size());
    state.counters["seconds"] = ours;
    state.counters["grepSeconds"] = grep;
    state.counters["ratio"] = grep > 0 ? ours / grep : 0;
}
BENCHMARK(BM_MailSearchAgainstGrep)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
