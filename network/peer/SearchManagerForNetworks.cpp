/*
 * Runs the searches a peer asks for and hands over their results as the peer polls. routes()
 * decodes a request, finds the channel's session in activeChannels and calls the matching method,
 * whose return value becomes the reply. Query searches are posted to the main queue, so the reply
 * to a start precedes the search; folder listings are complete before the reply. Both feed
 * addSearchResults, which fills a lasting list and one that the next poll empties. A repeating
 * watchdog stops a search whose peer no longer polls.
 */
#include "network/peer/SearchManagerForNetworks.h"

#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "platform/fs/DirectoryIterator.h"
#include "platform/fs/PathText.h"
#include "query/SearchLocation.h"

#include <iostream>

namespace tarnivo {

// Keyed by the channel object itself. Each entry shares ownership of both channel and session, so
// neither goes away until endSession removes it.
std::unordered_map<std::shared_ptr<NetworkRequestChannel>, std::shared_ptr<SearchManagerForNetworks>>
    SearchManagerForNetworks::activeChannels;

namespace {

// The route's handler: reads the request, finds the channel's session and answers with what the
// session operation gives, or with the error of the step that failed.
template <typename Request, typename Operation> NetworkRequestChannel::Handler handler(Operation operation)
{
    return [operation](const std::shared_ptr<NetworkRequestChannel>& channel, std::string_view r,
                       const std::string& requestID) {
        LogFunc("");
        auto request = decode<Request>(r);
        if (!request)
            return encoded(NetworkRequestError{{requestID, NetworkRequestError::argumentsUnreadable}});
        auto session = SearchManagerForNetworks::activeChannels.find(channel);
        if (session == SearchManagerForNetworks::activeChannels.end())
            return encoded(NetworkRequestError{{requestID, NetworkRequestError::noSearchSession}});
        // The ID given by the channel replaces the one decoded from the body, so the session
        // methods can answer to request.ID.
        request->ID = requestID;
        // `operation` is a pointer to a member function. Its result is a response or a Reply
        // holding a response or an error, and encoded() writes whichever is there.
        return encoded(((*session->second).*operation)(*request));
    };
}

} // namespace

// The table holds no session: each call looks it up by channel, so one table can serve many
// channels.
std::map<std::string, NetworkRequestChannel::Handler, std::less<>> SearchManagerForNetworks::routes()
{
    using S = SearchManagerForNetworks;
    return {
        {std::string(StartTextSearchRequest::_ROUTE), handler<StartTextSearchRequest>(&S::startSearch)},
        {std::string(StartSidebarItemSearchRequest::_ROUTE),
         handler<StartSidebarItemSearchRequest>(&S::startItemSearchNetworkRequest)},
        {std::string(StartFolderContentSearchRequest::_ROUTE),
         handler<StartFolderContentSearchRequest>(&S::startFolderContentSearchNetworkRequest)},
        {std::string(PollForResultsRequest::_ROUTE), handler<PollForResultsRequest>(&S::pollWebRequest)},
        {std::string(StopRequest::_ROUTE), handler<StopRequest>(&S::stopRequest)},
    };
}

// Expects a channel without a session, since emplace leaves an existing entry unchanged. The
// session has to be owned by a shared_ptr, because its tasks and its search manager take
// weak_from_this().
std::shared_ptr<SearchManagerForNetworks>
SearchManagerForNetworks::create(const std::shared_ptr<NetworkRequestChannel>& connection,
                                 Environment environment)
{
    auto session = std::make_shared<SearchManagerForNetworks>(std::move(environment));
    activeChannels.emplace(connection, session);
    return session;
}

void SearchManagerForNetworks::endSession(const std::shared_ptr<NetworkRequestChannel>& connection)
{
    auto found = activeChannels.find(connection);
    if (found == activeChannels.end())
        return;
    // The session is taken out of the map before it is stopped, so nothing that runs during the
    // stop can find it there; this local pointer keeps it alive until invalidate() returns.
    auto session = std::move(found->second);
    activeChannels.erase(found);
    session->invalidate();
}

// `this->environment` is the member; the parameter of the same name has already been moved from.
// Starting lastPollDate at the present gives the peer the full time limit for its first poll.
SearchManagerForNetworks::SearchManagerForNetworks(Environment environment)
    : targetID(Uuid::random().toUpperString()), environment(std::move(environment)),
      lastPollDate(this->environment.search.clock->now())
{
}

SearchManagerForNetworks::~SearchManagerForNetworks()
{
    std::cout << "SearchManagerNetworkRequest deinit " << std::endl;
}

const DefaultsStore& SearchManagerForNetworks::defaults() const
{
    return environment.search.defaults ? *environment.search.defaults : DefaultsStore::standard();
}

void SearchManagerForNetworks::invalidate()
{
    if (currentSearchManager)
        currentSearchManager->stop();
    // A watchdog task already queued cannot be withdrawn, but with the number gone it no longer
    // matches and returns without effect.
    searchAutoStopTimer.reset();
}

void SearchManagerForNetworks::addSearchResults(const std::vector<SearchResult>& results)
{
    for (const SearchResult& result : results) {
        std::string name = lastPathComponent(result.path);
        // Only the last part of the path counts: "/a/.git" and "/a/Tool.app" are left out, while
        // "/a/.git/config" is kept.
        if (name.starts_with(".") || name.ends_with(".app"))
            continue;
        allResults_.push_back(result);
        resultsSinceLastPoll.push_back(result);
    }
}

// allResults_ is left alone, so results of earlier searches can still be opened as folders,
// downloaded or hashed by their UUID.
void SearchManagerForNetworks::clearResults()
{
    resultsSinceLastPoll.clear();
    searchFinished_ = false;
}

// targetID is made once in the constructor, so all searches of a session report the same one.
SearchStartResponse SearchManagerForNetworks::started(const std::string& requestID) const
{
    return SearchStartResponse{{requestID, 0}, targetID};
}

NetworkRequestError SearchManagerForNetworks::refused(const std::string& requestID) const
{
    return NetworkRequestError{{requestID, NetworkRequestError::invalidArgument}};
}

SearchManagerForNetworks::Reply<SearchStartResponse>
SearchManagerForNetworks::startSearch(const StartTextSearchRequest& request)
{
    if (request.diskPaths.empty())
        return refused(request.ID);
    // Done here and not in the posted task, so a poll that arrives before the search begins does
    // not report the previous search as finished.
    clearResults();
    // The task copies the request, whose reference is gone by the time it runs, and holds the
    // session weakly, so a session that has ended is not kept alive for it.
    MainQueue::post([weak = weak_from_this(), request] {
        auto self = weak.lock();
        if (!self)
            return;
        SearchLocation location = SearchLocation::fromURLs(request.diskPaths, std::nullopt);
        self->startQuerySearch(SearchQuery(request.text, location, false, self->environment.parse));
    });
    return started(request.ID);
}

SearchManagerForNetworks::Reply<SearchStartResponse>
SearchManagerForNetworks::startItemSearchNetworkRequest(const StartSidebarItemSearchRequest& request)
{
    // Comes before the checks, so even a refused request discards the unsent results; startSearch
    // checks first.
    clearResults();
    if (request.diskPaths.empty())
        return refused(request.ID);
    std::vector<SidebarNode::Ptr> sections;
    if (environment.sidebarSections)
        sections = environment.sidebarSections();
    SidebarEntryTarget entry = resultsForSidebarNodeForTransmission(sections, request.itemIndex, defaults());
    // A folder entry is listed on the spot, so the first poll can already carry the whole listing
    // with searchFinished set.
    if (entry.folder) {
        addSearchResults(folderContents(*entry.folder));
        searchFinished_ = true;
    } else if (entry.query) {
        // A query entry searches just the first of the given paths, whereas startSearch uses all
        // of them.
        SearchLocation location = SearchLocation::fromURLs({request.diskPaths.front()}, std::nullopt);
        SearchQuery query(*entry.query, location, false, environment.parse);
        MainQueue::post([weak = weak_from_this(), query] {
            if (auto self = weak.lock())
                self->startQuerySearch(query);
        });
    } else {
        return refused(request.ID);
    }
    return started(request.ID);
}

SearchManagerForNetworks::Reply<SearchStartResponse>
SearchManagerForNetworks::startFolderContentSearchNetworkRequest(
    const StartFolderContentSearchRequest& request)
{
    // Only a result this session has already found can be opened. There is no clearResults here,
    // so results not yet polled go out together with the listing.
    auto found = std::find_if(allResults_.begin(), allResults_.end(), [&](const SearchResult& result) {
        return result.id() == request.folderToShow;
    });
    if (found == allResults_.end())
        return refused(request.ID);
    std::string path = found->path; // the listing grows allResults_
    addSearchResults(folderContents(path));
    searchFinished_ = true;
    return started(request.ID);
}

// Wraps each listed item as a sidebar result; hidden items and apps are dropped later, by
// addSearchResults.
std::vector<SearchResult> SearchManagerForNetworks::folderContents(const std::string& path)
{
    DirectoryIterator iterator;
    std::vector<SearchResult> results;
    for (const FSItemAndAttrs& item : iterator.contentsOfDirectoryAtPath_galb(path).items)
        results.emplace_back(SearchResultSupplier::sidebar, item, std::nullopt, false);
    return results;
}

void SearchManagerForNetworks::startQuerySearch(const SearchQuery& query)
{
    if (currentSearchManager)
        currentSearchManager->stop();
    currentSearchManager = SearchManager::create(query, false, weak_from_this(), environment.search);
    currentSearchManager->search();
    // A fresh number retires the previous search's watchdog: if a task for number 3 is queued when
    // this sets 4, it finds 3 no longer current and does not repeat.
    searchAutoStopTimer = ++timersMade;
    scheduleWatchdog(*searchAutoStopTimer);
}

void SearchManagerForNetworks::scheduleWatchdog(std::uint64_t timer)
{
    MainQueue::postAfter(std::chrono::duration_cast<Clock::Duration>(watchdogPeriod),
                         [weak = weak_from_this(), timer] {
                             auto self = weak.lock();
                             if (!self || self->searchAutoStopTimer != timer)
                                 return; // invalidated
                             self->autoStopTimer();
                             // autoStopTimer may have cleared the number, so it is compared again
                             // before the next round is queued. Each task runs once, and not
                             // queueing another is what ends the watchdog.
                             if (self->searchAutoStopTimer == timer)
                                 self->scheduleWatchdog(timer);
                         });
}

void SearchManagerForNetworks::autoStopTimer()
{
    // If the limit were 30 seconds, a poll 29 or exactly 30 seconds ago would keep the search
    // going, and one 31 seconds ago would stop it.
    if (lastPollDate >= environment.search.clock->now() - pollTimeLimit)
        return;
    if (currentSearchManager)
        currentSearchManager->stop();
    currentSearchManager.reset();
    searchAutoStopTimer.reset();
    lastPollDate = Clock::Date::min(); // the distant past
}

PollForResultsRequest::Response SearchManagerForNetworks::pollWebRequest(const PollForResultsRequest& request)
{
    PollForResultsRequest::Response response;
    response.REPLYING_TO_ID = request.ID;
    response.searchFinished = searchFinished_;
    // Items and the finished flag leave in one reply. The clear() after the move is needed because
    // a moved-from vector has no guaranteed content; without it items might be sent twice.
    response.items = std::move(resultsSinceLastPoll);
    resultsSinceLastPoll.clear();
    // This is what holds off the watchdog: a peer that stops polling loses its search.
    lastPollDate = environment.search.clock->now();
    return response;
}

StopRequest::Response SearchManagerForNetworks::stopRequest(const StopRequest& request)
{
    // Posted to the same queue as the starts, so a stop that follows a start lines up behind it.
    // Results found so far stay available to the next poll.
    MainQueue::post([weak = weak_from_this()] {
        auto self = weak.lock();
        if (self && self->currentSearchManager)
            self->currentSearchManager->stop();
    });
    return StopRequest::Response{request.ID, 0};
}

void SearchManagerForNetworks::searchManagerFoundItems(std::vector<SearchResult> items, const SearchQuery&)
{
    addSearchResults(items);
}

void SearchManagerForNetworks::searchManagerHasFinishedAllSearches(const SearchQuery&)
{
    searchFinished_ = true;
}

void SearchManagerForNetworks::searchInvalidQuery()
{
    std::cout << "searchInvalidQuery" << std::endl;
}

} // namespace tarnivo
