#pragma once
// What the benchmarks that compare with a peer tool share: timing the peer as a whole program, reading
// what it found, and an owner that counts (and may keep) what a search manager hands over.
#include "protocol/SearchResult.h"
#include "search/SearchManagerDelegate.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <fcntl.h>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tarnivo::bench {

// Seconds the program took, its output thrown away; -1 when it could not run or failed. With `usage`,
// what it used as well (processor time, page faults).
inline double secondsOfProgram(std::vector<std::string> arguments, struct rusage* usage = nullptr)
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
    struct rusage used {};
    if (ran)
        ::wait4(child, &status, 0, &used);
    posix_spawn_file_actions_destroy(&actions);
    if (!ran || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    if (usage)
        *usage = used;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The lines the program writes, sorted; none when it could not run or failed.
inline std::optional<std::vector<std::string>> sortedLinesOfProgram(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
    pid_t child = 0;
    const bool ran = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    std::string output;
    char buffer[65536];
    for (ssize_t n; ran && (n = ::read(pipe[0], buffer, sizeof buffer)) != 0;)
        if (n > 0)
            output.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    ::close(pipe[0]);
    int status = 0;
    if (ran)
        ::waitpid(child, &status, 0);
    if (!ran || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; at < output.size(); at = end + 1) {
        end = output.find('\n', at);
        if (end == std::string::npos)
            end = output.size();
        lines.push_back(output.substr(at, end - at));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

class CountingOwner : public SearchManagerDelegate {
  public:
    void searchManagerIsBeginingSearches(const SearchQuery&) override {}
    void searchManagerFoundItems(std::vector<SearchResult> items, const SearchQuery&) override
    {
        found += items.size();
        // Kept as the results list keeps them: freeing each batch here would put work on the main
        // thread that the program does not do while it searches.
        if (keepResults)
            batches.push_back(std::move(items));
    }
    void searchManagerHasFinishedAllSearches(const SearchQuery&) override { finished = true; }
    void searchManagerProgress(const SearchManagerProgress&) override {}
    void searchingInsideFile(const std::string&, bool, float) override {}
    void searchInvalidQuery() override {}

    // The paths of the results kept, in the order they came.
    std::vector<std::string> paths() const
    {
        std::vector<std::string> all;
        all.reserve(found);
        for (const auto& batch : batches)
            for (const auto& item : batch)
                all.push_back(item.path);
        return all;
    }

    std::size_t found = 0;
    bool finished = false;
    bool keepResults = false;
    std::vector<std::vector<SearchResult>> batches; // with keepResults
};

// "equal", or how many paths only one side has; a trailing "/" (some tools mark folders so) is no
// difference.
inline std::string comparison(std::vector<std::string> ours, std::vector<std::string> theirs)
{
    for (auto* paths : {&ours, &theirs}) {
        for (std::string& path : *paths)
            while (path.size() > 1 && path.back() == '/')
                path.pop_back();
        std::sort(paths->begin(), paths->end());
    }
    std::vector<std::string> onlyOurs, onlyTheirs;
    std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(), std::back_inserter(onlyOurs));
    std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(), std::back_inserter(onlyTheirs));
    if (onlyOurs.empty() && onlyTheirs.empty())
        return "equal";
    return std::to_string(onlyOurs.size()) + " only ours, " + std::to_string(onlyTheirs.size()) + " only theirs";
}

} // namespace tarnivo::bench
