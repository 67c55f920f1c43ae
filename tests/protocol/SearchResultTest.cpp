/*
 * Tests how a `SearchResult` is written as JSON and read back, and how results are made from
 * fields, from a listed entry or from a folder on disk. The coding tests mostly start from one
 * good sample, as a result or as its parsed record, and change a little of it, so a failure points
 * at the change. Written records hold 13 keys at most; matches found inside a file and tags are
 * not among them and come back unset. Input that breaks the format, and text that cannot be
 * written, end in `SearchResultCodingError`.
 */
#include "protocol/SearchResult.h"

#include "platform/fs/FSItemAndAttrs.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <unistd.h>

using namespace tarnivo;

namespace {

// Each call gives a new uuid, so two samples are equal in content but not in identity. The three
// dates differ, so mixing them up shows, and the negative rank shows a reader that takes it as
// unsigned.
SearchResult sampleResult()
{
    SearchResult r({.supplier = SearchResultSupplier::FSCILiveSearch,
                    .diskKey = "Data 500107862016 ext4",
                    .path = "/home/u/doc.txt",
                    .size = 1234,
                    .modDate = 1700000000,
                    .creationDate = 1600000000,
                    .lastAccessDate = 1750000000,
                    .strikeThroughDisplayNameIfMissing = true});
    r.checkToSeeIfItExists = true;
    r.contentSearchResultsRank = -7;
    return r;
}

// A plain `nlohmann::json` object sorts its keys by name, so decoding this record also shows that
// reading does not depend on the written order.
nlohmann::json sampleRecord()
{
    return nlohmann::json::parse(sampleResult().toJson());
}

} // namespace

TEST(SearchResultCoding, WritesTheKeysInOrder)
{
    auto r = sampleResult();
    std::vector<std::string> keys;
    // Held in a variable because `items()` only refers to its object; called on a temporary, it
    // could be left dangling during the loop.
    auto coded = r.toJsonObject();
    for (const auto& [key, value] : coded.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "diskKey", "url", "isDirectory", "size", "creationDate", "modDate", "lastAccessDate",
                        "checkToSeeIfItExists", "uuid", "searchResultSuppliedBy", "ignoreSearchLocation",
                        "contentSearchResultsRank", "strikeThroughDisplayNameIfMissing"}));
    auto object = r.toJsonObject();
    EXPECT_EQ(object["url"], "file:///home/u/doc.txt");
    // The supplier is written as its enumerator's number, so renumbering the enumerators would
    // change the meaning of records already written.
    EXPECT_EQ(object["searchResultSuppliedBy"], 12);
    EXPECT_EQ(object["uuid"], r.id().toUpperString());
    EXPECT_EQ(object["size"], 1234u);
    EXPECT_EQ(object["modDate"], 1700000000);
    EXPECT_EQ(object["creationDate"], 1600000000);
    // The text form keeps the order too.
    EXPECT_EQ(r.toJson().find("\"diskKey\""), 1u);
}

TEST(SearchResultCoding, LeavesOutAnAbsentDiskKey)
{
    auto r = sampleResult();
    // An unset disk key is left out and not written as null, which moves "url" to the front.
    r.diskKey.reset();
    auto object = r.toJsonObject();
    EXPECT_FALSE(object.contains("diskKey"));
    EXPECT_EQ(object.begin().key(), "url");
    EXPECT_FALSE(SearchResult::fromJson(r.toJson()).diskKey.has_value());

    auto record = sampleRecord();
    // Reading is more lenient than writing: null counts as absent. This holds for "diskKey" alone;
    // the other twelve keys are refused when null.
    record["diskKey"] = nullptr;
    EXPECT_FALSE(SearchResult::fromJsonObject(record).diskKey.has_value());
}

TEST(SearchResultCoding, RoundTripsCodedFieldsAndDefaultsTheRest)
{
    auto sent = sampleResult();
    // The fields set from here on are not part of the record. They get values so that finding them
    // unset after the round trip proves they were dropped.
    sent.foundItems =
        std::vector<FoundItem>{FoundItem{FoundItem::Category::row, "t", "e", "l", 0, 0, std::nullopt}};
    sent.tags = std::vector<std::string>{"red"};
    sent.tryCollectSummaryLines = true;
    sent.searchResultMatchUsingContent = true;
    sent.contentSearchResults = std::map<std::string, ContentSearchRanges>{{"x", {{0, 1}}}};

    auto got = SearchResult::fromJson(sent.toJson());
    EXPECT_EQ(got.uuid, sent.uuid);
    EXPECT_EQ(got.diskKey, sent.diskKey);
    EXPECT_EQ(got.path, sent.path);
    EXPECT_EQ(got.size, sent.size);
    EXPECT_EQ(got.creationDate, sent.creationDate);
    EXPECT_EQ(got.modDate, sent.modDate);
    EXPECT_EQ(got.lastAccessDate, sent.lastAccessDate);
    EXPECT_EQ(got.checkToSeeIfItExists, sent.checkToSeeIfItExists);
    EXPECT_EQ(got.ignoreSearchLocation, sent.ignoreSearchLocation);
    EXPECT_EQ(got.isDirectory, sent.isDirectory);
    EXPECT_EQ(got.strikeThroughDisplayNameIfMissing, sent.strikeThroughDisplayNameIfMissing);
    EXPECT_EQ(got.searchResultSuppliedBy, sent.searchResultSuppliedBy);
    EXPECT_EQ(got.contentSearchResultsRank, sent.contentSearchResultsRank);
    EXPECT_FALSE(got.foundItems);
    EXPECT_FALSE(got.tags);
    EXPECT_FALSE(got.contentSearchResults);
    EXPECT_FALSE(got.tryCollectSummaryLines);
    EXPECT_FALSE(got.searchResultMatchUsingContent);
}

TEST(SearchResultCoding, EscapesPathsInTheURL)
{
    // The path has the characters that would break a URL: "#" or "?" left bare would end its path,
    // and a bare "%" would be read as an escape. The accented letter is two UTF-8 bytes, each
    // escaped on its own as %C3%A9.
    SearchResult folder({.supplier = SearchResultSupplier::fileSystem,
                         .path = "/home/u/My Files/50%/caf\xC3\xA9#1?",
                         .isDirectory = true});
    EXPECT_EQ(folder.url(), "file:///home/u/My%20Files/50%25/caf%C3%A9%231%3F/");
    // The slash that marks a folder belongs to the URL only and is taken off again on reading.
    auto back = SearchResult::fromJson(folder.toJson());
    EXPECT_EQ(back.path, folder.path);
    EXPECT_TRUE(back.isDirectory);

    // The root already ends in a slash: writing must not add a second one, and reading must not
    // strip the only one.
    SearchResult root({.supplier = SearchResultSupplier::fileSystem, .path = "/", .isDirectory = true});
    EXPECT_EQ(root.url(), "file:///");
    EXPECT_EQ(SearchResult::fromJson(root.toJson()).path, "/");

    auto record = sampleRecord();
    // Records are written with an upper-case uuid, while `toString` gives lower case; the value is
    // the same.
    record["uuid"] = "123E4567-E89B-12D3-A456-426614174000";
    EXPECT_EQ(SearchResult::fromJsonObject(record).uuid.toString(), "123e4567-e89b-12d3-a456-426614174000");
    // "localhost" means this machine and is accepted like an empty host, unlike "server" in the
    // malformed cases.
    record["url"] = "file://localhost/tmp/a%20b";
    EXPECT_EQ(SearchResult::fromJsonObject(record).path, "/tmp/a b");
}

TEST(SearchResultCoding, RejectsMalformedRecords)
{
    struct Case {
        const char* what;
        std::function<void(nlohmann::json&)> damage;
    };
    std::vector<Case> cases;
    // "diskKey" is missing from this list because it may be absent or null. The twelve keys here
    // give two cases each, 24 in all.
    for (const char* key : {"url", "isDirectory", "size", "creationDate", "modDate", "lastAccessDate",
                            "checkToSeeIfItExists", "uuid", "searchResultSuppliedBy", "ignoreSearchLocation",
                            "contentSearchResultsRank", "strikeThroughDisplayNameIfMissing"}) {
        cases.push_back({key, [key](nlohmann::json& r) { r.erase(key); }});
        cases.push_back({key, [key](nlohmann::json& r) { r[key] = nullptr; }});
    }
    // The returned function owns a copy of the value, so it can be stored in `cases` and run long
    // after this call.
    auto set = [](const char* key, nlohmann::json value) {
        return [key, value](nlohmann::json& r) { r[key] = value; };
    };
    cases.push_back({"diskKey number", set("diskKey", 3)});
    cases.push_back({"url number", set("url", 1)});
    cases.push_back({"url not a URL", set("url", "not a url")});
    cases.push_back({"url plain path", set("url", "/home/u/doc.txt")});
    cases.push_back({"url other scheme", set("url", "http://example.org/doc.txt")});
    cases.push_back({"url other host", set("url", "file://server/doc.txt")});
    cases.push_back({"url bad escape", set("url", "file:///a%zz")});
    cases.push_back({"url cut escape", set("url", "file:///a%2")});
    // The escape itself is well formed, but a NUL in a path would end it early in every C call
    // that takes one.
    cases.push_back({"url NUL", set("url", "file:///a%00b")});
    cases.push_back({"isDirectory text", set("isDirectory", "true")});
    // Types are not converted: 1 is not true, and below "12" is not 12.
    cases.push_back({"isDirectory number", set("isDirectory", 1)});
    cases.push_back({"size negative", set("size", -1)});
    cases.push_back({"size fraction", set("size", 1.5)});
    cases.push_back({"size text", set("size", "12")});
    cases.push_back({"modDate fraction", set("modDate", 17.25)});
    cases.push_back({"creationDate boolean", set("creationDate", true)});
    // This is the largest unsigned 64-bit number, beyond the signed maximum 9223372036854775807. A
    // cast without a range check would turn it into -1.
    cases.push_back({"lastAccessDate too big", set("lastAccessDate", 18446744073709551615ull)});
    cases.push_back({"uuid short", set("uuid", "1234")});
    cases.push_back({"uuid not hex", set("uuid", "zzzzzzzz-zzzz-zzzz-zzzz-zzzzzzzzzzzz")});
    cases.push_back({"uuid number", set("uuid", 5)});
    // Still 36 characters with 32 hex digits and four hyphens, so only a check of the hyphens'
    // places finds it.
    cases.push_back({"uuid hyphen moved", set("uuid", "123e4567e-89b-12d3-a456-426614174000")});
    cases.push_back({"uuid braces", set("uuid", "{123e4567-e89b-12d3-a456-42661417400}")});
    // One past the highest supplier, 12, and below it one under the lowest, 0. A bare cast would
    // accept both as values without an enumerator.
    cases.push_back({"supplier 13", set("searchResultSuppliedBy", 13)});
    cases.push_back({"supplier -1", set("searchResultSuppliedBy", -1)});
    cases.push_back({"supplier text", set("searchResultSuppliedBy", "1")});
    cases.push_back({"rank text", set("contentSearchResultsRank", "0")});
    cases.push_back({"strike number", set("strikeThroughDisplayNameIfMissing", 0)});

    for (const auto& c : cases) {
        // Made anew for each case, so damage does not add up and hide which change was caught.
        auto record = sampleRecord();
        c.damage(record);
        EXPECT_THROW(SearchResult::fromJsonObject(record), SearchResultCodingError) << c.what;
        // The same record must fail with the same error through the text entry as well.
        EXPECT_THROW(SearchResult::fromJson(record.dump()), SearchResultCodingError) << c.what;
    }
    // Valid JSON that is not an object, then JSON that breaks off: the parser's own exception must
    // not reach the caller in place of the coding error.
    EXPECT_THROW(SearchResult::fromJson("[1,2]"), SearchResultCodingError);
    EXPECT_THROW(SearchResult::fromJson("{\"url\":"), SearchResultCodingError);
    // Every supplier number 0 to 12 decodes.
    for (int n = 0; n <= 12; ++n) {
        auto record = sampleRecord();
        record["searchResultSuppliedBy"] = n;
        EXPECT_EQ(static_cast<int>(SearchResult::fromJsonObject(record).searchResultSuppliedBy), n);
    }
}

TEST(SearchResultCoding, ReportsATextThatCannotBeWritten)
{
    auto r = sampleResult();
    // The byte 0xFF never occurs in UTF-8. The JSON library refuses such a string when it writes
    // the text, and that must surface as the coding error.
    r.diskKey = std::string("bad \xFF key");
    EXPECT_THROW(r.toJson(), SearchResultCodingError);
}

TEST(SearchResult, HashPathIsTheChecksumOfThePath)
{
    auto a = sampleResult();
    auto b = sampleResult();
    // The uuid tells results apart, while the hash depends on the path alone and so is equal for
    // two results of the same file.
    EXPECT_NE(a.uuid, b.uuid);
    EXPECT_EQ(a.hashPath(), b.hashPath());
    EXPECT_EQ(a.hashPath(), crc64("/home/u/doc.txt"));
}

TEST(SearchResult, DirectoryResultReadsTheFolderDates)
{
    // The process id keeps test processes running side by side from sharing, and removing, one
    // folder.
    auto dir =
        std::filesystem::temp_directory_path() / ("tarnivo-search-result-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto r = SearchResult::directory(SearchResultSupplier::spotlight, dir.string(), true);
    EXPECT_TRUE(r.isDirectory);
    EXPECT_TRUE(r.checkToSeeIfItExists);
    EXPECT_TRUE(r.strikeThroughDisplayNameIfMissing);
    EXPECT_FALSE(r.ignoreSearchLocation);
    EXPECT_FALSE(r.diskKey);
    EXPECT_EQ(r.size, 0u);
    EXPECT_EQ(r.searchResultSuppliedBy, SearchResultSupplier::spotlight);
    // Only shows that a real time was read, since an unread date is 0. The access date does stay
    // 0: it is not filled in for folders made this way.
    EXPECT_GT(r.modDate, 1600000000);
    EXPECT_EQ(r.lastAccessDate, 0);
    std::filesystem::remove_all(dir);

    // The folder has just been removed. Building a result for it must not fail; its dates are
    // simply 0.
    auto missing = SearchResult::directory(SearchResultSupplier::fileSystem, dir.string(), false);
    EXPECT_EQ(missing.modDate, 0);
    EXPECT_EQ(missing.creationDate, 0);
}

TEST(SearchResult, MadeFromAListedEntry)
{
    FSItemAndAttrs item;
    item.fullPath = "/home/u/notes.txt";
    item.name = "notes.txt";
    item.fileSize = 42;
    // The second number is nanoseconds. It is dropped and not rounded: one nanosecond short of the
    // next second still gives 1700000000.
    item.modifyTime = {1700000000, 999999999};
    item.createTime = {1600000000, 5};
    item.accessTime = {1750000000, 0};
    // The last argument sets `ignoreSearchLocation`. The strike-through flag comes out true
    // without being passed, and the existence check stays off.
    SearchResult r(SearchResultSupplier::showAppsCmd, item, std::string("Home 100 ext4"), true);
    EXPECT_EQ(r.path, "/home/u/notes.txt");
    EXPECT_FALSE(r.isDirectory);
    EXPECT_EQ(r.size, 42u);
    EXPECT_EQ(r.modDate, 1700000000);
    EXPECT_EQ(r.creationDate, 1600000000);
    EXPECT_EQ(r.lastAccessDate, 1750000000);
    EXPECT_EQ(r.diskKey, "Home 100 ext4");
    EXPECT_TRUE(r.ignoreSearchLocation);
    EXPECT_FALSE(r.checkToSeeIfItExists);
    EXPECT_TRUE(r.strikeThroughDisplayNameIfMissing);
    EXPECT_EQ(r.searchResultSuppliedBy, SearchResultSupplier::showAppsCmd);

    // The item still carries the name "notes.txt", so the expected URL also shows that the path
    // comes from `fullPath` alone.
    item.isDirectory = true;
    item.fullPath = "/home/u/Projects";
    EXPECT_EQ(SearchResult(SearchResultSupplier::fileSystem, item, std::nullopt, false).url(),
              "file:///home/u/Projects/");
}

TEST(SearchResult, CopiesShareWhatWasFoundInsideAndChangeApart)
{
    auto first = sampleResult();
    first.foundItems = std::vector<FoundItem>{FoundItem{FoundItem::Category::row, "t", "e", "l", 0, 0, std::nullopt}};
    first.tags = std::vector<std::string>{"red"};
    auto copy = first;
    // Equal addresses show that both results refer to one stored list and not to equal copies.
    EXPECT_EQ(&*copy.foundItems, &*first.foundItems); // a million rows do not copy their match lines
    EXPECT_EQ(copy.tags, first.tags);

    // Assigning must replace what `copy` refers to. Writing into the shared list instead would
    // change `first` as well.
    copy.foundItems = std::vector<FoundItem>{};
    copy.tags = {};
    ASSERT_TRUE(first.foundItems);
    EXPECT_EQ(first.foundItems->front().title, "t");
    EXPECT_EQ(first.tags, std::vector<std::string>{"red"});
    // An empty list is still a value, whereas `{}` unsets the field, and the two must stay
    // distinguishable.
    EXPECT_TRUE(copy.foundItems && copy.foundItems->empty());
    EXPECT_FALSE(copy.tags);
}
