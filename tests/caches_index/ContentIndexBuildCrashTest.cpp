// Builds in a process of their own, ended with SIGKILL part-way: what a later complete build stores.
#include "tests/caches_index/CacheBuildTestSupport.h"
#include "tests/core/ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <random>
#include <set>

namespace tarnivo {
namespace {

using namespace std::chrono_literals;

std::filesystem::path driver()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tarnivo-cache-build-driver";
}

// Waits for the driver's exit status; kills it after the safety limit.
std::optional<int> exitStatus(pid_t pid)
{
    const auto end = std::chrono::steady_clock::now() + 120s;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(10ms);
    }
    return WIFEXITED(status) ? std::optional(WEXITSTATUS(status)) : std::nullopt;
}

// Starts a build and kills it once it has read `documents` documents, or when it has ended first
// (it may run ahead of the test on a busy machine) or went silent.
void killBuildAfter(const std::filesystem::path& cache, const std::filesystem::path& folder, std::uint64_t documents)
{
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const pid_t pid = test::spawn({driver().string(), cache.string(), folder.string()}, {}, ends[1]);
    ::close(ends[1]);
    std::string text;
    std::uint64_t read = 0;
    while (read < documents) {
        pollfd wait{ends[0], POLLIN, 0};
        char buffer[256];
        ssize_t got = 0;
        if (::poll(&wait, 1, 60000) != 1 || (got = ::read(ends[0], buffer, sizeof buffer)) <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (const auto last = text.rfind('\n', text.size() - 2); text.back() == '\n')
            read = std::stoull(text.substr(last == std::string::npos ? 0 : last + 1));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(ends[0]);
}

TEST(ContentIndexBuildCrashTest, AKilledFirstBuildLosesNoFileOnceABuildCompletes)
{
    test::ScriptedCacheServices services;
    test::TempFolder temp;
    // 2,000 documents in 40 folders of two levels, each holding the word "every" and one of its own.
    const auto target = temp.path / "t";
    std::set<std::string> expected;
    for (int folder = 0; folder < 40; ++folder) {
        const auto relative = "d" + std::to_string(folder % 8) + "/s" + std::to_string(folder);
        expected.insert("d" + std::to_string(folder % 8));
        expected.insert(relative);
        for (int file = 0; file < 50; ++file) {
            const auto name = relative + "/f" + std::to_string(file) + ".txt";
            test::writeFile(target / name, "every w" + std::to_string(folder * 50 + file) + "\n");
            expected.insert(name);
        }
    }
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 4; ++round) {
        const auto cache = temp.path / ("c" + std::to_string(round) + ".tncachedb");
        // One or two kills of the first build, anywhere in it (a second one within what the first left
        // unread); then a build that completes.
        std::uint64_t unread = 2000;
        for (int kill = 0; kill <= round % 2 && unread > 1; ++kill) {
            const auto documents = std::uniform_int_distribution<std::uint64_t>(1, unread - 1)(random);
            killBuildAfter(cache, target, documents);
            unread -= documents;
        }
        ASSERT_EQ(exitStatus(test::spawn({driver().string(), cache.string(), target.string()})), 0);

        auto index = std::make_shared<ContentIndex>(services, cache, target);
        index->open();
        std::set<std::string> stored;
        index->storage()->iterateFSItems([&](const ContentIndexFSItem& item) {
            stored.insert(std::filesystem::path(index->pathFor(item.fsid)).lexically_relative(target).string());
        });
        const auto withWords = index->findDocumentsForWord("every").size();
        index->close();
        std::vector<std::string> missing;
        std::set_difference(expected.begin(), expected.end(), stored.begin(), stored.end(),
                            std::back_inserter(missing));
        EXPECT_EQ(missing.size(), 0u) << "round " << round << ", first missing: " << missing.front();
        EXPECT_EQ(stored.size(), expected.size()) << "round " << round;
        EXPECT_EQ(withWords, 2000u) << "round " << round;
    }
}

} // namespace
} // namespace tarnivo
