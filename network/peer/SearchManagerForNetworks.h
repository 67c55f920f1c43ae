#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/Clock.h"
#include "network/peer/NetworkRequestChannel.h"
#include "network/peer/NetworkRequests.h"
#include "network/peer/SidebarNodeForTransmission.h"
#include "protocol/SearchResult.h"
#include "query/QueryContainer.h"
#include "query/SearchQuery.h"
#include "search/SearchManager.h"
#include "search/SearchManagerDelegate.h"

namespace tarnivo {

// The search session of one authorized channel: runs its searches through SearchManager, keeps what they
// found until the peer polls, and stops a search nobody polls for. Main thread.
class SearchManagerForNetworks final : public SearchManagerDelegate,
                                       public std::enable_shared_from_this<SearchManagerForNetworks> {
  public:
    static constexpr auto watchdogPeriod = std::chrono::seconds(30);
    static constexpr auto pollTimeLimit = std::chrono::seconds(120);

    // What a session is made with; tests give their own engines, sections and clock.
    struct Environment {
        SearchManager::Environment search;
        QueryParseContext parse;
        // The sidebar's visible sections at the moment of a request; none by default.
        std::function<std::vector<SidebarNode::Ptr>()> sidebarSections;
    };

    template <typename Response> using Reply = std::variant<Response, NetworkRequestError>;

    // Every session, by its channel (compared by identity).
    static std::unordered_map<std::shared_ptr<NetworkRequestChannel>,
                              std::shared_ptr<SearchManagerForNetworks>>
        activeChannels;

    // Makes the channel's session and enters it in activeChannels.
    static std::shared_ptr<SearchManagerForNetworks>
    create(const std::shared_ptr<NetworkRequestChannel>& connection, Environment environment);
    // Removes the channel's session, if any, and invalidates it (the channel has gone).
    static void endSession(const std::shared_ptr<NetworkRequestChannel>& connection);
    // The five search routes and their handlers.
    static std::map<std::string, NetworkRequestChannel::Handler, std::less<>> routes();

    SearchManagerForNetworks(Environment environment);
    ~SearchManagerForNetworks() override;

    const std::string targetID;
    const std::vector<SearchResult>& allResults() const { return allResults_; }
    bool searchFinished() const { return searchFinished_; }

    void invalidate();
    void addSearchResults(const std::vector<SearchResult>& results);
    void clearResults();
    Reply<SearchStartResponse> startItemSearchNetworkRequest(const StartSidebarItemSearchRequest& request);
    Reply<SearchStartResponse>
    startFolderContentSearchNetworkRequest(const StartFolderContentSearchRequest& request);
    std::vector<SearchResult> folderContents(const std::string& path);
    Reply<SearchStartResponse> startSearch(const StartTextSearchRequest& request);
    void startQuerySearch(const SearchQuery& query);
    void autoStopTimer();
    PollForResultsRequest::Response pollWebRequest(const PollForResultsRequest& request);
    StopRequest::Response stopRequest(const StopRequest& request);

    void searchManagerIsBeginingSearches(const SearchQuery&) override {}
    void searchManagerFoundItems(std::vector<SearchResult> items, const SearchQuery&) override;
    void searchManagerHasFinishedAllSearches(const SearchQuery&) override;
    void searchManagerProgress(const SearchManagerProgress&) override {}
    void searchingInsideFile(const std::string&, bool, float) override {}
    void searchInvalidQuery() override;

  private:
    SearchStartResponse started(const std::string& requestID) const;
    NetworkRequestError refused(const std::string& requestID) const;
    void scheduleWatchdog(std::uint64_t timer);
    const DefaultsStore& defaults() const;

    Environment environment;
    std::shared_ptr<SearchManager> currentSearchManager;
    std::optional<std::uint64_t> searchAutoStopTimer; // the live timer's number
    std::uint64_t timersMade = 0;
    bool searchFinished_ = false;
    std::vector<SearchResult> allResults_;
    std::vector<SearchResult> resultsSinceLastPoll;
    Clock::Date lastPollDate;
};

} // namespace tarnivo
