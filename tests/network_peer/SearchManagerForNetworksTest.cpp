/*
 * Tests a search session both through JSON requests over a connected channel and by direct calls
 * on the session object. A start request sets a search going or lists a folder, the run loop
 * carries it on, and polls then collect the results. The fixture gives each session an environment
 * with a scripted engine, a manual clock, a small folder tree and a sidebar of two groups.
 * Sessions are tied to a channel by create and untied by endSession. Time moves only when a test
 * advances the clock, which makes the watchdog's ticks exact.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "core/DefaultsStore.h"
#include "platform/fs/FSUtilities.h"
#include "tests/core/TempFolder.h"
#include "tests/network_peer/PeerServiceTestSupport.h"
#include "tests/query/QueryTestSupport.h"

using namespace tarnivo;
using namespace tarnivo::test;
using namespace tarnivo::testing;

namespace {

SearchResult found(const std::string& path, bool isDirectory = false)
{
    return SearchResult(
        {.supplier = SearchResultSupplier::fileSystem, .path = path, .isDirectory = isDirectory});
}

// Reduces results to the last part of their paths. Being a set, it hides both order and
// duplicates, so a comparison with it proves neither.
std::set<std::string> names(const std::vector<SearchResult>& results)
{
    std::set<std::string> out;
    for (const auto& r : results)
        out.insert(std::filesystem::path(r.path).filename().string());
    return out;
}

// One engine for every search of a session: each run supplies its batch and lasts until its manager is
// stopped, as engines do; `stopCalls` counts the stops. A search stopped before its engine starts never
// runs it, so a run waits for its own manager's stop, not for a count of runs.
class UntilStoppedEngine : public SearchDataSource {
  public:
    std::string debugDescription() const override { return "UntilStoppedEngine"; }
    SearchResultSupplier type() const override { return SearchResultSupplier::fileSystem; }
    // Hands over the batch first and then blocks, so results are present while the search still
    // counts as running. The predicate is tested before the first sleep, so a stop that came
    // earlier returns at once. After a wake-up it is tested again: shouldStop must already be true
    // when searchShouldStop notifies, or the run goes back to sleep.
    void search(const SearchQuery&, SearchDataSourceDelegate& handler) override
    {
        handler.supplySearchResults(batch, *this);
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return handler.shouldStop(); });
    }
    void searchShouldStop() override
    {
        // Notifying under the mutex the waiter holds while testing its predicate keeps the wake-up
        // from falling between that test and the sleep, where it would be lost.
        std::lock_guard lock(mutex);
        ++stopCalls;
        changed.notify_all();
    }
    int stops()
    {
        std::lock_guard lock(mutex);
        return stopCalls;
    }

    std::vector<SearchResult> batch;

  private:
    // Guards stopCalls and pairs with the condition variable. The batch is not guarded, so it has
    // to be filled before a search starts.
    std::mutex mutex;
    std::condition_variable changed;
    int stopCalls = 0;
};

// Adds what a session needs to the peer service: search routes, a folder to list, a sidebar and an
// engine. Members here are built after the base's, so the base's clock is ready for the
// environment.
class SearchSessionTest : public PeerServiceFixture {
  protected:
    SearchSessionTest()
    {
        // The merge adds only keys that are not there yet; a route already registered under the
        // same name stays. The base destructor takes the added ones out again.
        NetworkRequestChannel::routeMaps.merge(SearchManagerForNetworks::routes());
        std::filesystem::create_directories(folder.path / "F" / "sub");
        std::filesystem::create_directories(folder.path / "F" / "Mail.app");
        // The folder holds a plain file, a dot file and a nested file, beside the folders sub and
        // Mail.app. Only a.txt and sub are expected when F is listed, so the rest show what is
        // held back or not descended into.
        for (auto name : {"a.txt", ".hidden", "sub/inner.txt"})
            std::ofstream(folder.path / "F" / name) << "x";
        auto place =
            std::make_shared<SidebarNode>(SidebarNodeCategory::favourite, "F", std::string(), std::nullopt);
        place->targetURL = (folder.path / "F").string();
        auto search = std::make_shared<SidebarNode>(SidebarNodeCategory::query, "Reports",
                                                    std::string("report"), std::nullopt);
        auto nothing =
            std::make_shared<SidebarNode>(SidebarNodeCategory::other, "Nothing", std::string(), std::nullopt);
        // Index paths lead into this list: {0,0} is the folder entry, {0,1} the query, {0,2} an
        // entry with neither, and group 1 has no children at all.
        sections = {
            SidebarNode::group("contentFavorites", {place, search, nothing}, std::nullopt),
            std::make_shared<SidebarNode>(SidebarNodeCategory::group, "Empty", std::string(), std::nullopt)};
    }

    SearchManagerForNetworks::Environment environment(std::shared_ptr<SearchDataSource> with = nullptr)
    {
        SearchManagerForNetworks::Environment env;
        // An engine passed in takes the place of the scripted one; the two are never used
        // together.
        env.search.engines = SearchEngines{{}, {with ? with : engine}};
        env.search.defaults = &defaults;
        env.search.clock = clock;
        env.search.fsUtilities = fs;
        env.parse = tokenCommandsContext({}, &defaults);
        // The sections are read when the callback runs, not when the environment is made, so a
        // later change to them reaches an existing session.
        env.sidebarSections = [this] { return sections; };
        return env;
    }

    // A connected client whose channel has a session.
    std::pair<PeerTestClient*, std::shared_ptr<SearchManagerForNetworks>> authorizedClient()
    {
        auto& client = connectedClient();
        return {&client, SearchManagerForNetworks::create(maker->channels.back(), environment())};
    }

    // Runs the session's queued start and waits for the search to finish.
    bool runUntilFinished(SearchManagerForNetworks& session)
    {
        return loop->runUntil([&] { return session.searchFinished(); });
    }

    // Moves the clock one second at a time and lets the loop settle after each step, so a
    // repeating timer gets its turn at every due second instead of facing one large jump. tick(30)
    // ends just after whatever fell due at second 30 has run.
    void tick(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            clock->advance(1.0);
            loop->runUntilIdle();
        }
    }

    // Has to come before defaults, whose file path is built from it.
    test::TempFolder folder;
    DefaultsStore defaults{folder.path / "defaults.json"};
    std::shared_ptr<FSUtilities> fs = std::make_shared<FSUtilities>(PathProfile::linuxProfile({"/"}),
                                                                    [](const std::string&) { return false; });
    std::shared_ptr<ScriptedEngine> engine =
        std::make_shared<ScriptedEngine>(SearchResultSupplier::fileSystem);
    std::vector<SidebarNode::Ptr> sections;
};

} // namespace

TEST_F(SearchSessionTest, EveryRouteNeedsAReadableRequestAndThenASession)
{
    // Each pair holds a well-formed body and a spoilt one. The spoilt ones lack the text, give
    // itemIndex as a bare array instead of an object with indexes, or name a folder by something
    // that is not a UUID.
    const std::pair<std::string, std::string> routes[] = {
        {R"({"ROUTE":"StartTextSearchRequest","ID":"r","text":"a","diskPaths":["/"]})",
         R"({"ROUTE":"StartTextSearchRequest","ID":"r","diskPaths":["/"]})"},
        {R"({"ROUTE":"StartSidebarItemSearchRequest","ID":"r","itemIndex":{"indexes":[0,0]},"diskPaths":["/"]})",
         R"({"ROUTE":"StartSidebarItemSearchRequest","ID":"r","itemIndex":[0,0],"diskPaths":["/"]})"},
        {R"({"ROUTE":"StartFolderContentSearchRequest","ID":"r","folderToShow":"0A0B0C0D-0000-4000-8000-00000000000F"})",
         R"({"ROUTE":"StartFolderContentSearchRequest","ID":"r","folderToShow":"x"})"},
        // A poll and a stop hold nothing beyond their header: readable whenever they are dispatched.
        {R"({"ROUTE":"PollForResultsRequest","ID":"r"})", ""},
        {R"({"ROUTE":"StopRequest","ID":"r"})", ""},
    };
    auto& client = connectedClient();
    // The channel has no session yet, so even a well-formed body is answered with 9001.
    for (const auto& [readable, unreadable] : routes) {
        SCOPED_TRACE(readable);
        EXPECT_EQ(request(client, readable),
                  nlohmann::json::parse(R"({"REPLYING_TO_ID":"r","errorCode":9001})"));
    }
    // From here the same channel has a session, so 9000 can only come from the body itself.
    SearchManagerForNetworks::create(maker->channels.back(), environment());
    for (const auto& [readable, unreadable] : routes) {
        SCOPED_TRACE(unreadable);
        if (!unreadable.empty())
            EXPECT_EQ(request(client, unreadable),
                      nlohmann::json::parse(R"({"REPLYING_TO_ID":"r","errorCode":9000})"));
    }
}

TEST_F(SearchSessionTest, ATextSearchDeliversWhatThePeerMaySeeOnceFinished)
{
    // Of these four the peer gets two. The dot file and the directory report.app are held back,
    // while the directory ending in .APP is delivered, so letter case in the extension matters.
    engine->batches = {{found("/data/report.txt"), found("/data/.report"), found("/data/report.app", true),
                        found("/data/report Notes.APP", true)}};
    auto authorized = authorizedClient();
    PeerTestClient* client = authorized.first;
    auto session = authorized.second;
    auto reply = request(
        *client, R"({"ROUTE":"StartTextSearchRequest","ID":"s","text":"report","diskPaths":["/data"]})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, nlohmann::json({{"REPLYING_TO_ID", "s"}, {"errorCode", 0}, {"id", session->targetID}}));
    // Finishing first makes the next poll hold the whole result and report the end; a poll during
    // the search could see only part of it.
    ASSERT_TRUE(runUntilFinished(*session));

    auto first = request(*client, R"({"ROUTE":"PollForResultsRequest","ID":"p1"})");
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["searchFinished"], true);
    std::set<std::string> delivered;
    for (const auto& item : (*first)["items"])
        delivered.insert(std::filesystem::path(SearchResult::fromJsonObject(item).path).filename().string());
    EXPECT_EQ(delivered, (std::set<std::string>{"report.txt", "report Notes.APP"}));
    // A poll takes away what it delivers. The first returned two items, so this one returns none,
    // yet still says the search is finished.
    auto second = request(*client, R"({"ROUTE":"PollForResultsRequest","ID":"p2"})");
    EXPECT_EQ(second, nlohmann::json::parse(
                          R"({"REPLYING_TO_ID":"p2","errorCode":0,"searchFinished":true,"items":[]})"));

    EXPECT_EQ(
        request(*client, R"({"ROUTE":"StartTextSearchRequest","ID":"7","text":"report","diskPaths":[]})"),
        nlohmann::json::parse(R"({"REPLYING_TO_ID":"7","errorCode":9004})"));
}

TEST_F(SearchSessionTest, ASidebarEntryListsItsFolderOrRunsItsQuery)
{
    // An errorCode of 0 means the start must succeed. An empty listed set then marks an entry that
    // runs a query instead of listing a folder.
    struct Case {
        std::vector<std::int64_t> indexes;
        std::vector<std::string> diskPaths;
        std::int64_t errorCode;
        std::set<std::string> listed; // a folder entry's items, at once
    };
    const std::string disk = "/data";
    // After the two good cases come the refusals: no disk paths, an entry with nothing to open or
    // run, a group without children, a group index past the end (5 of 2), a child index past the
    // end (9 of 3), and paths one step too short or too long. All give 9004.
    const Case cases[] = {
        {{0, 0}, {disk}, 0, {"a.txt", "sub"}},
        {{0, 1}, {disk, "/other"}, 0, {}},
        {{0, 0}, {}, 9004, {}},
        {{0, 2}, {disk}, 9004, {}},
        {{1, 0}, {disk}, 9004, {}},
        {{5, 0}, {disk}, 9004, {}},
        {{0, 9}, {disk}, 9004, {}},
        {{0}, {disk}, 9004, {}},
        {{0, 0, 0}, {disk}, 9004, {}},
    };
    // No channel is involved here; requests go straight to the session. The one session serves all
    // cases, so a refused start must also leave it able to answer the next.
    auto session = std::make_shared<SearchManagerForNetworks>(environment());
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.indexes));
        StartSidebarItemSearchRequest request;
        request.ID = "i";
        request.itemIndex = {c.indexes};
        request.diskPaths = c.diskPaths;
        auto reply = session->startItemSearchNetworkRequest(request);
        if (c.errorCode) {
            ASSERT_TRUE(std::holds_alternative<NetworkRequestError>(reply));
            EXPECT_EQ(std::get<NetworkRequestError>(reply).errorCode, c.errorCode);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<SearchStartResponse>(reply));
        if (!c.listed.empty()) {
            // A folder is listed within the start call itself, so its items can be polled without
            // running the loop. A query is still unfinished at this point and needs the loop.
            EXPECT_TRUE(session->searchFinished());
            EXPECT_EQ(names(session->pollWebRequest({}).items), c.listed);
        } else {
            EXPECT_FALSE(session->searchFinished());
            ASSERT_TRUE(runUntilFinished(*session)); // the query ran
        }
    }
}

TEST_F(SearchSessionTest, AFolderAmongTheResultsIsListedByItsUuidForThisSessionOnly)
{
    auto authorized = authorizedClient();
    PeerTestClient* client = authorized.first;
    auto session = authorized.second;
    auto listed =
        request(*client, R"({"ROUTE":"StartSidebarItemSearchRequest","ID":"1","itemIndex":{"indexes":[0,0]},)"
                         R"("diskPaths":["/data"]})");
    ASSERT_TRUE(listed);
    auto poll = request(*client, R"({"ROUTE":"PollForResultsRequest","ID":"2"})");
    ASSERT_TRUE(poll);
    // Only one listed item is a directory, since Mail.app is held back, so the loop picks the UUID
    // of the folder sub.
    std::string sub;
    for (const auto& item : (*poll)["items"])
        if (item["isDirectory"] == true)
            sub = item["uuid"];
    ASSERT_FALSE(sub.empty());
    // Sent in lower case to show that the lookup compares UUIDs by value and not by their
    // spelling.
    std::string lowered = sub;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char c) { return char(std::tolower(c)); });
    auto folderRequest = [&](const std::string& uuid) {
        return request(*client, R"({"ROUTE":"StartFolderContentSearchRequest","ID":"3","folderToShow":")" +
                                    uuid + "\"}");
    };
    EXPECT_EQ((*folderRequest(lowered))["errorCode"], 0);
    EXPECT_EQ(names(session->pollWebRequest({}).items), std::set<std::string>{"inner.txt"});
    // A well-formed UUID that no result carried is refused with 9004, not 9000: the request is
    // readable, but its folder is unknown.
    EXPECT_EQ((*folderRequest("0A0B0C0D-0000-4000-8000-00000000000F"))["errorCode"], 9004);

    // The channel stays the same and only the session is replaced. The UUID that worked a moment
    // ago is now refused, so known folders belong to the session and not to the link.
    SearchManagerForNetworks::endSession(maker->channels.back());
    SearchManagerForNetworks::create(maker->channels.back(), environment());
    EXPECT_EQ((*folderRequest(sub))["errorCode"], 9004);
}

TEST_F(SearchSessionTest, ASearchNobodyPollsForStopsAtTheNextWatchdogTick)
{
    auto lasting = std::make_shared<UntilStoppedEngine>();
    lasting->batch = {found("/data/report.txt")};
    auto session = std::make_shared<SearchManagerForNetworks>(environment(lasting));
    StartTextSearchRequest start;
    start.text = "report";
    start.diskPaths = {"/data"};

    session->startSearch(start);
    loop->runUntilIdle(); // the search starts on the next turn, and its watchdog with it
    tick(120);            // ticks at 30, 60, 90 and 120: not more than 120 s without a poll
    EXPECT_EQ(lasting->stops(), 0);
    // At 120 s the gap equals the limit and does not exceed it; the tick at 150 s is the first to
    // find it exceeded.
    tick(30);
    EXPECT_EQ(lasting->stops(), 1);

    // After a watchdog stop the last poll lies in the distant past: the next search ends at its first tick.
    session->startSearch(start);
    loop->runUntilIdle();
    // One second short of the period, then the last one: the new search's watchdog counts its 30 s
    // from its own start.
    tick(29);
    EXPECT_EQ(lasting->stops(), 1);
    tick(1);
    EXPECT_EQ(lasting->stops(), 2);

    // A poll every 100 s keeps it going; a stop leaves what was found for the next poll.
    session->pollWebRequest({});
    session->startSearch(start);
    // Runs for 400 s in all. No tick finds the last poll more than 100 s back, so the limit of 120
    // s is never reached.
    for (int i = 0; i < 4; ++i) {
        tick(100);
        session->pollWebRequest({});
    }
    EXPECT_EQ(lasting->stops(), 2);
    // Put in directly, after the polls have taken the engine's own report.txt, so the final poll
    // can hold nothing but kept.txt.
    session->addSearchResults({found("/data/kept.txt")});
    session->stopRequest({});
    // The engine's run ends only by a stop, so the test waits for the third one to be counted
    // before it looks at what is left.
    ASSERT_TRUE(loop->runUntil([&] { return lasting->stops() == 3; }));
    EXPECT_EQ(names(session->pollWebRequest({}).items), std::set<std::string>{"kept.txt"});
}
