#include "platform/metadata/TrackerMetadataIndex.h"

#include "core/MainQueue.h"
#include "core/RunLoop.h"
#include "tests/core/ProcessTestSupport.h"
#include "tests/core/SafetyLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tarnivo {
namespace {

using Notification = MetadataQuery::Notification;

void terminate(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

// A session bus of the test's own with a store endpoint under the file indexer's name: the path the
// application takes on a desktop, without touching the user's session.
class TrackerSessionIndexTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (!test::onPath("dbus-daemon") || !test::onPath("tracker3"))
            GTEST_SKIP() << "dbus-daemon or tracker3 missing";
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnivo-metadata-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;

        bus = std::make_unique<test::PrivateSessionBus>();
        ASSERT_FALSE(bus->address.empty());
        setenv("DBUS_SESSION_BUS_ADDRESS", bus->address.c_str(), 1);
        MainQueue::bind(runLoop);
    }

    void TearDown() override
    {
        index.reset();
        MainQueue::unbind();
        terminate(endpoint);
        bus.reset();
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }

    // Serves a store holding `data` under the file indexer's name and connects to it. The data goes in
    // before the index connects: the store library leaks a little per change signal it receives. The
    // bus activates nothing, so an indexer installed on the machine never takes the name first.
    void serveStore(const std::string& data)
    {
        endpoint =
            test::spawn({"tracker3", "endpoint", "--database", folder + "/store", "--ontology", "nepomuk",
                         "--dbus-service", "org.freedesktop.Tracker3.Miner.Files", "--session"});
        ASSERT_GT(endpoint, 0);
        // The endpoint takes a moment to claim its name; the limit is a safety net only.
        auto limit = std::chrono::steady_clock::now() + test::safetyLimit;
        bool written = false;
        while (!(written = write(data)) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(written) << "the store endpoint never took the data";
        index = TrackerMetadataIndex::connectToSession();
        ASSERT_NE(index, nullptr);
    }

    // An update through the endpoint, as the indexer would make it.
    bool write(const std::string& sparql)
    {
        pid_t writer = test::spawn({"tracker3", "sparql", "--dbus-service",
                                    "org.freedesktop.Tracker3.Miner.Files", "-u", "-q", sparql});
        int status = 0;
        return writer > 0 && waitpid(writer, &status, 0) == writer && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }

    std::shared_ptr<RunLoop> runLoop = std::make_shared<RunLoop>();
    std::string folder;
    std::unique_ptr<test::PrivateSessionBus> bus;
    pid_t endpoint = -1;
    std::shared_ptr<TrackerMetadataIndex> index;
};

TEST_F(TrackerSessionIndexTest, QueriesTheFileIndexerOverTheBus)
{
    EXPECT_EQ(TrackerMetadataIndex::connectToSession(), nullptr) << "no indexer on the bus yet";
    {
        // Without an indexer the index made without waiting finds nothing and says so.
        auto later = TrackerMetadataIndex::connectToSessionLater();
        ASSERT_NE(later, nullptr);
        auto query = later->makeQuery();
        bool finished = false;
        query->setObserver([&](Notification n) { finished = n == Notification::didFinishGathering; });
        query->setPredicate(MetadataPredicate::parse("kMDItemFSSize >= 0"));
        ASSERT_TRUE(query->startQuery());
        ASSERT_TRUE(runLoop->runUntil([&] { return finished; }));
        EXPECT_EQ(query->resultCount(), 0u);
        EXPECT_FALSE(later->hasIndex());
    }
    ASSERT_NO_FATAL_FAILURE(serveStore(
        "INSERT DATA { GRAPH tracker:FileSystem {"
        " <file:///w/Caf%C3%A9.txt> a nfo:FileDataObject ; nie:url \"file:///w/Caf%C3%A9.txt\" ;"
        " nfo:fileName \"Caf\u00e9.txt\" ; nfo:fileSize 7 ; nfo:fileLastModified \"2023-03-01T10:00:00Z\" ."
        " <file:///w/cafe%20folder> a nfo:FileDataObject, nfo:Folder ; nie:url \"file:///w/cafe%20folder\" ;"
        " nfo:fileName \"cafe folder\" ; nfo:fileSize 4096 ; nfo:fileLastModified \"2023-03-01T10:00:00Z\" ."
        " <file:///w/other.txt> a nfo:FileDataObject ; nie:url \"file:///w/other.txt\" ;"
        " nfo:fileName \"other.txt\" ; nfo:fileSize 1 ; nfo:fileLastModified \"2023-03-01T10:00:00Z\" . } }"));

    std::vector<Notification> notifications;
    auto query = index->makeQuery();
    query->setObserver([&](Notification n) { notifications.push_back(n); });
    // Text, number and date constants all travel as bound parameters; 699357600 is the files'
    // modification time, 2023-03-01 10:00 UTC (bounds are inclusive).
    query->setPredicate(
        MetadataPredicate::parse(R"(kMDItemFSName like[cd] "*cafe*" && kMDItemFSSize >= 7 && )"
                                 R"(kMDItemFSContentChangeDate >= 699357600)"));
    ASSERT_TRUE(query->startQuery());
    ASSERT_TRUE(runLoop->runUntil([&] { return !notifications.empty(); }));
    EXPECT_EQ(notifications.front(), Notification::didFinishGathering);
    std::map<std::string, bool> found;
    for (std::size_t i = 0; i < query->resultCount(); ++i)
        found[*query->result(i)->value<std::string>(MetadataAttribute::path)] = query->result(i)->isFolder();
    EXPECT_EQ(found, (std::map<std::string, bool>{{"/w/Caf\xC3\xA9.txt", false}, {"/w/cafe folder", true}}));

    query->stopQuery();
}

} // namespace
} // namespace tarnivo
