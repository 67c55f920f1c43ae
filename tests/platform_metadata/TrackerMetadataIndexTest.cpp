/*
 * Runs predicates against a real Tracker store in a temporary folder and checks which files come
 * back, with which values, and how live queries follow changes. Tests insert files as SPARQL, then
 * either call find() for a single finished search or start() for a query that stays live.
 * Notifications reach the fixture only while its run loop runs, so each step waits for a number of
 * them before it reads results. The cases centre on places where a search in the store could
 * differ from exact matching: case, accents, wildcards, inclusive bounds, absent values, folder
 * scopes and quoting.
 */
#include "platform/metadata/TrackerMetadataIndex.h"
#include "platform/metadata/MetadataPredicateError.h"
#include "platform/metadata/NoMetadataIndex.h"

#include "core/MainQueue.h"
#include "core/RunLoop.h"
#include "tests/platform_metadata/TrackerFixtureSparql.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace tarnivo {
namespace {

using Notification = MetadataQuery::Notification;

class TrackerMetadataIndexTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        MainQueue::bind(runLoop);
        // mkdtemp writes the real name over the X's, so the string must be modifiable, and it
        // holds the path of the new folder afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnivo-metadata-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        index = TrackerMetadataIndex::openLocalStore(folder + "/store");
    }

    void TearDown() override
    {
        // The index goes first, while the main queue is still bound and before the folder with its
        // store is deleted.
        index.reset();
        MainQueue::unbind();
        std::filesystem::remove_all(folder);
    }

    void add(const std::string& path, std::int64_t size = 1,
             const std::string& modified = "2020-06-01T12:00:00Z", bool isFolder = false,
             const std::string& title = "", const std::vector<std::string>& authors = {})
    {
        // Each file gets a content number of its own; two files with the same number would share
        // one content resource and so their titles and authors. An empty title is left out of the
        // insert, so such a file has no title rather than an empty one.
        index->update(testing::insertFileSparql({path, size, modified, isFolder, title, authors}, nextContent++));
    }

    // Starts a live query and returns it once its first notification is in. The wait asks for one
    // more than the fixture already holds, so it also works when earlier notifications were not
    // cleared. The caller must keep the pointer for as long as updates should arrive.
    std::shared_ptr<MetadataQuery> start(const std::string& predicate, std::vector<std::string> scopes = {})
    {
        auto query = index->makeQuery();
        query->setObserver([this](Notification n) { notifications.push_back(n); });
        query->setPredicate(MetadataPredicate::parse(predicate));
        query->setSearchScopes(std::move(scopes));
        EXPECT_TRUE(query->startQuery());
        waitForNotifications(notifications.size() + 1);
        return query;
    }

    void waitForNotifications(std::size_t count)
    {
        // The fatal check ends only this helper; the calling test goes on to its own checks.
        ASSERT_TRUE(runLoop->runUntil([&] { return notifications.size() >= count; }))
            << "no notification from the index";
    }

    // A set makes the comparison independent of the order of results. It would also merge repeated
    // paths, so tests that depend on the number check resultCount() as well.
    static std::set<std::string> paths(const MetadataQuery& query)
    {
        std::set<std::string> out;
        for (std::size_t i = 0; i < query.resultCount(); ++i)
            out.insert(*query.result(i)->value<std::string>(MetadataAttribute::path));
        return out;
    }

    // Clearing first lets it demand exactly one notification, the end of gathering. The paths are
    // read after the stop, which works because a stopped query keeps its results.
    std::set<std::string> find(const std::string& predicate, std::vector<std::string> scopes = {})
    {
        notifications.clear();
        auto query = start(predicate, std::move(scopes));
        EXPECT_EQ(notifications, std::vector<Notification>{Notification::didFinishGathering});
        query->stopQuery();
        return paths(*query);
    }

    std::shared_ptr<RunLoop> runLoop = std::make_shared<RunLoop>();
    std::string folder;
    std::shared_ptr<TrackerMetadataIndex> index;
    std::vector<Notification> notifications;
    int nextContent = 0;
};

TEST_F(TrackerMetadataIndexTest, NameMatchingFoldsCaseAndDiacritics)
{
    add("/data/Caf\xC3\xA9.txt");
    add("/data/cafes.txt");
    add("/data/CAFE.md");
    add("/data/cafs.txt");
    add("/data/Cafe\xCC\x81 decomposed.txt");

    using Set = std::set<std::string>;
    // Only cafs.txt is missing, since it has no e. Both spellings of é count as a plain e.
    EXPECT_EQ(find(R"(kMDItemFSName like[cd] "*cafe*")"),
              (Set{"/data/Caf\xC3\xA9.txt", "/data/cafes.txt", "/data/CAFE.md",
                   "/data/Cafe\xCC\x81 decomposed.txt"}));
    // Without a star in front, the dot must follow the e directly, which rules out cafes.txt and
    // the name with " decomposed" before its dot.
    EXPECT_EQ(find(R"(kMDItemFSName like[cd] "cafe.*")"), (Set{"/data/Caf\xC3\xA9.txt", "/data/CAFE.md"}));
    EXPECT_EQ(find(R"(kMDItemFSName like[c] "*cafe.*")"), (Set{"/data/CAFE.md"}));
    EXPECT_EQ(find(R"(kMDItemFSName like "caf?s.txt" || kMDItemFSName == "CAFE.md")"),
              (Set{"/data/cafes.txt", "/data/CAFE.md"}));
    // Patterns with inner wildcards are narrowed by their literal pieces in the store, then matched exactly.
    EXPECT_EQ(find(R"(kMDItemFSName like[c] "c*s.t?t")"), (Set{"/data/cafes.txt", "/data/cafs.txt"}));
    // In cafes.txt and CAFE.md the a, one letter and an e follow each other. In Café.txt the third
    // is é, which does not equal e without [d].
    EXPECT_EQ(find(R"(kMDItemFSName like[c] "*a?e*.*")"), (Set{"/data/cafes.txt", "/data/CAFE.md"}));
    // Matching here respects case and accents, so CAFE.md and Café.txt do not match and the
    // negation keeps them. The decomposed name drops out through the plain e in "decomposed".
    EXPECT_EQ(find(R"(NOT kMDItemFSName like "*a*e*")"),
              (Set{"/data/Caf\xC3\xA9.txt", "/data/CAFE.md", "/data/cafs.txt"}));
    EXPECT_EQ(find(R"(kMDItemFSName contains[cd] "FE." && !(kMDItemFSName endswith ".md"))"),
              (Set{"/data/Caf\xC3\xA9.txt"}));
    // [d] alone still respects case, so cafes.txt and CAFE.md stay out.
    EXPECT_EQ(find(R"(kMDItemDisplayName beginswith[d] "Cafe")"),
              (Set{"/data/Caf\xC3\xA9.txt", "/data/Cafe\xCC\x81 decomposed.txt"}));
}

TEST_F(TrackerMetadataIndexTest, DateAndSizeRangesAreInclusive)
{
    // The outer files miss the range narrowly, by one second below and half a second above, so
    // rounding to days or whole seconds would let one in.
    add("/d/before", 10, "2021-12-31T23:59:59Z");
    add("/d/first", 20, "2022-01-01T00:00:00Z");
    add("/d/middle", 30, "2022-06-15T08:30:00.250Z");
    add("/d/last", 40, "2022-12-31T00:00:00Z");
    add("/d/after", 50, "2022-12-31T00:00:00.5Z");

    // 2022-01-01 and 2022-12-31 00:00 UTC in seconds since 2001-01-01.
    const double from = 1640995200.0 - MetadataDate::referenceDateSince1970;
    const double to = 1672444800.0 - MetadataDate::referenceDateSince1970;
    // to_string prints six decimals and no exponent; the lower bound becomes 662688000.000000.
    auto text = [](double v) { return std::to_string(v); };
    EXPECT_EQ(
        find("kMDItemFSContentChangeDate >= " + text(from) + " && kMDItemFSContentChangeDate <= " + text(to)),
        (std::set<std::string>{"/d/first", "/d/middle", "/d/last"}));
    EXPECT_EQ(find("kMDItemFSSize >= 20 && kMDItemFSSize <= 40"),
              (std::set<std::string>{"/d/first", "/d/middle", "/d/last"}));
    // A fractional bound works on whole sizes: 40 stays out and 50 is in.
    EXPECT_EQ(find("kMDItemFSSize > 40.5"), (std::set<std::string>{"/d/after"}));

    notifications.clear();
    auto query = start("kMDItemFSName == 'middle'");
    ASSERT_EQ(query->resultCount(), 1u);
    auto item = query->result(0);
    EXPECT_EQ(*item->value<std::int64_t>(MetadataAttribute::fsSize), 30);
    // 1655281800 is 2022-06-15 08:30:00 UTC; the quarter second must survive the way through the
    // store.
    EXPECT_DOUBLE_EQ(item->value<MetadataDate>(MetadataAttribute::fsContentChangeDate)->secondsSince1970,
                     1655281800.25);
    // The attribute is present but zero, so a reader cannot take its presence as proof of a known
    // creation date.
    EXPECT_EQ(item->value<MetadataDate>(MetadataAttribute::fsCreationDate)->secondsSince1970, 0)
        << "no birth time in the index";
    EXPECT_EQ(*item->value<std::string>(MetadataAttribute::fsName), "middle");
}

TEST_F(TrackerMetadataIndexTest, ContentAttributesFoldersAndUnmappedAttributes)
{
    add("/m/report.pdf", 1, "2020-01-01T00:00:00Z", false, "Quarterly Report", {"Jane Smith", "Bob"});
    add("/m/notes.txt", 1, "2020-01-01T00:00:00Z", false, "", {"Ann"});
    add("/m/Smith folder", 1, "2020-01-01T00:00:00Z", true);

    // One matching author is enough; "Bob" on the same file does not spoil it.
    EXPECT_EQ(find(R"(kMDItemAuthors like[cd] "*smith*")"), (std::set<std::string>{"/m/report.pdf"}));
    EXPECT_EQ(find(R"(kMDItemTitle ==[c] "quarterly report" || kMDItemAuthors == "Ann")"),
              (std::set<std::string>{"/m/report.pdf", "/m/notes.txt"}));
    // No index property: matches nothing, its negation everything.
    EXPECT_EQ(find(R"(kMDItemFSLabel == 2)"), std::set<std::string>{});
    // All three added files come back, the folder included.
    EXPECT_EQ(find(R"(NOT kMDItemFSLabel == 2)").size(), 3u);
    // Even "*" needs a title to exist. The folder has the right name but no title, and the report
    // has a title but the wrong name.
    EXPECT_EQ(find(R"(kMDItemTitle like "*" && kMDItemFSName like[c] "*smith*")"), std::set<std::string>{});

    notifications.clear();
    auto query = start(R"(kMDItemFSName like[c] "*smith*" || kMDItemFSName == "notes.txt")");
    ASSERT_EQ(query->resultCount(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        auto item = query->result(i);
        // The order of the two results is not fixed, so the path tells which one is the folder.
        bool isFolderPath = *item->value<std::string>(MetadataAttribute::path) == "/m/Smith folder";
        EXPECT_EQ(item->isFolder(), isFolderPath);
    }
}

// One file's values, looked up without a live query: none for a file the index does not hold, one
// without the value, an attribute of the file's content, and without an index.
TEST_F(TrackerMetadataIndexTest, OneFilesLastUsedDate)
{
    // Built directly because add() has no parameter for the last use. The space in the name is
    // percent-encoded in the stored URI, yet the lookups below use the plain path.
    index->update(testing::insertFileSparql(
        {.path = "/media/My Song.mp3", .size = 7, .accessed = "2026-03-05T10:00:00Z"}, nextContent++));
    add("/media/film.mp4", 1, "2020-01-01T00:00:00Z", false, "Film");
    // 1772704800 is 2026-03-05 10:00:00 UTC.
    EXPECT_EQ(index->lastUsedDate("/media/My Song.mp3"), Clock::Date(std::chrono::seconds(1772704800)));
    EXPECT_EQ(index->valueOfFile("/media/My Song.mp3", MetadataAttribute::fsSize),
              MetadataValue(std::int64_t(7)));
    EXPECT_EQ(index->lastUsedDate("/media/film.mp4"), std::nullopt);
    EXPECT_EQ(index->lastUsedDate("/media/missing.mp4"), std::nullopt);
    EXPECT_EQ(index->valueOfFile("/media/film.mp4", "kMDItemTitle"), std::nullopt);
    EXPECT_EQ(NoMetadataIndex().lastUsedDate("/media/My Song.mp3"), std::nullopt);
}

TEST_F(TrackerMetadataIndexTest, PathsAndScopes)
{
    add("/s/a/one");
    add("/s/a/sub/two");
    add("/s/ab/three");
    // Left unescaped in a query, the quote would end the string and the brace would close the
    // block.
    add("/s/quote\" } ; brace");

    // A scope ends at a folder boundary: /s/ab also begins with the text /s/a but is not inside
    // it.
    EXPECT_EQ(find("kMDItemFSSize == 1", {"/s/a"}), (std::set<std::string>{"/s/a/one", "/s/a/sub/two"}));
    // A trailing slash changes nothing, and several scopes add up.
    EXPECT_EQ(find("kMDItemFSSize == 1", {"/s/a/", "/s/ab"}),
              (std::set<std::string>{"/s/a/one", "/s/a/sub/two", "/s/ab/three"}));
    EXPECT_EQ(find("kMDItemFSSize == 1", {"/"}).size(), 4u);
    EXPECT_EQ(find("kMDItemPath == '/s/a/one'"), (std::set<std::string>{"/s/a/one"}));
    // /s/a/sub/two has the right start but ends in o.
    EXPECT_EQ(find("kMDItemPath like '/s/a*/*e'"), (std::set<std::string>{"/s/a/one", "/s/ab/three"}));
    EXPECT_EQ(find("kMDItemPath beginswith '/s/a/' && !(kMDItemPath endswith 'two')"),
              (std::set<std::string>{"/s/a/one"}));
    // Files of an unmounted volume stay in the index, marked through their indexed folder.
    for (const auto& [volume, available] : {std::pair{"stick", "false"}, std::pair{"disk", "true"}})
        index->update(std::string("INSERT DATA { GRAPH tracker:FileSystem { <file:///media/") + volume +
                      "> a tracker:IndexedFolder ; tracker:available " + available + " . <file:///media/" +
                      volume + "/f> a nfo:FileDataObject ; nie:url \"file:///media/" + volume +
                      "/f\" ; nfo:fileSize 1 ; nie:dataSource <file:///media/" + volume + "> . } }");
    // Only the file on the available volume is found. The files added earlier have no data source
    // at all and are still found, so only an explicit "false" hides a file.
    EXPECT_EQ(find("kMDItemFSSize == 1", {"/media"}), std::set<std::string>{"/media/disk/f"});
    // Quotes and braces stay values.
    EXPECT_EQ(find(R"(kMDItemFSName == "quote\" } ; brace")"),
              (std::set<std::string>{"/s/quote\" } ; brace"}));
}

TEST_F(TrackerMetadataIndexTest, ChangesToTheIndexPostUpdates)
{
    add("/u/alpha.txt");
    notifications.clear();
    // This query is not stopped, unlike the ones in find(), so it goes on following the store.
    auto query = start(R"(kMDItemFSName like "*.txt")");
    EXPECT_EQ(paths(*query), (std::set<std::string>{"/u/alpha.txt"}));

    add("/u/beta.txt");
    // The counts are totals: the first notification was the end of gathering, and each later wait
    // asks for one more.
    waitForNotifications(2);
    EXPECT_EQ(notifications.back(), Notification::didUpdate);
    EXPECT_EQ(paths(*query), (std::set<std::string>{"/u/alpha.txt", "/u/beta.txt"}));

    // A change that does not touch the results posts nothing; the next one that does, posts again.
    add("/u/gamma.md");
    add("/u/delta.txt");
    // If gamma.md had posted an update, this wait could end before delta.txt was in the results,
    // or the count below would be too high.
    waitForNotifications(3);
    EXPECT_EQ(notifications.size(), 3u);
    EXPECT_EQ(paths(*query), (std::set<std::string>{"/u/alpha.txt", "/u/beta.txt", "/u/delta.txt"}));

    // Removing the type rdfs:Resource deletes the whole resource, not just one of its properties.
    index->update(
        "DELETE { GRAPH tracker:FileSystem { ?f a rdfs:Resource } } WHERE { GRAPH tracker:FileSystem { ?f "
        "nfo:fileName \"alpha.txt\" } }");
    waitForNotifications(4);
    EXPECT_EQ(paths(*query), (std::set<std::string>{"/u/beta.txt", "/u/delta.txt"}));

    query->stopQuery();
    // find() clears the list and then expects exactly one notification, so a late one from the
    // stopped query would show there.
    add("/u/epsilon.txt");
    // Once stopped, nothing more arrives; a fresh query sees the file.
    EXPECT_EQ(find(R"(kMDItemFSName == "epsilon.txt")"), (std::set<std::string>{"/u/epsilon.txt"}));
    // The stopped query still holds beta.txt and delta.txt and has not picked up the new file.
    EXPECT_EQ(query->resultCount(), 2u);
}

TEST_F(TrackerMetadataIndexTest, MalformedUpdatesAndStoresAreErrors)
{
    EXPECT_THROW(index->update("INSERT DATA { this is not sparql"), TrackerIndexError);
    // No folder can be created under /proc, so opening the store fails whatever rights the test
    // runs with.
    EXPECT_THROW(TrackerMetadataIndex::openLocalStore("/proc/self/no-such-store"), TrackerIndexError);
    // An operator without a value fails while parsing, before a query or the index is involved.
    EXPECT_THROW(MetadataPredicate::parse("kMDItemFSName like[cd]"), MetadataPredicateError);
}

} // namespace
} // namespace tarnivo
