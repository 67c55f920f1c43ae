#pragma once
// What the benchmarks that compare with a peer tool share: timing the peer as a whole program, and an
// owner that counts what a search manager hands over.
#include "protocol/SearchResult.h"
#include "search/SearchManagerDelegate.h"

#include <chrono>
#include <cstddef>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace tarnivo::bench {

// Seconds the program took, its output thrown away; -1 when it could not run or failed.
inline double secondsOfProgram(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    int status = 0;
    const bool ran = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    if (ran)
        ::waitpid(child, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (!ran || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class CountingOwner : public SearchManagerDelegate {
  public:
    void searchManagerIsBeginingSearches(const QueryContainer&) override {}
    void searchManagerFoundItems(const std::vector<SearchResult>& items, const QueryContainer&) override
    {
        found += items.size();
    }
    void searchManagerHasFinishedAllSearches(const QueryContainer&) override { finished = true; }
    void searchManagerProgress(const SearchManagerProgress&) override {}
    void searchingInsideFile(const std::string&, bool, float) override {}
    void searchInvalidQuery() override {}

    std::size_t found = 0;
    bool finished = false;
};

} // namespace tarnivo::bench
