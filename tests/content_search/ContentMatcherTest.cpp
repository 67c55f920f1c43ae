/*
 * Checks how files are judged by content, and how reads in progress are shown, skipped and
 * cancelled. In the matcher tests Fixture supplies files, settings and commands, and its judge
 * sends one path through ContentMatcher::apply and returns the verdict with the filled result. The
 * cancellation tests pair beginFile with endFile, because a skip holds only while its file is
 * being read. The activity tests bind a RunLoop as the main queue, run it before looking at a
 * controller's items, and drain it again before unbinding.
 */
#include "content/search/ContentMatcher.h"

#include "content/search/ArchiveTempFiles.h"
#include "content/search/ContentSearchCommand.h"
#include "content/search/ContentSearchers.h"
#include "core/ActivityController.h"
#include "core/DefaultsStore.h"
#include "core/MainQueue.h"
#include "core/RunLoop.h"
#include "platform/types/TypeRegistry.h"
#include "protocol/SearchResult.h"
#include "query/QueryContainer.h"
#include "content/client/ScrivletXPC.h"
#include "tests/content/ContentFixtures.h"
#include "tests/content/stalling/StallingFile.h"
#include "tests/content_search/ArchiveFixtures.h"
#include "tests/protocol/NullSearchDataSourceDelegate.h"
#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <latch>
#include <sys/stat.h>
#include <mutex>
#include <thread>

namespace tarnivo {

namespace {

// The order of the members matters: dir is made from xdg and settings from store, and members are
// initialised in the order of declaration and destroyed in reverse. A test that needs other search
// types must change settings through this object, since command builds its commands on it.
struct Fixture {
    test::ScopedXdg xdg;
    std::filesystem::path dir = xdg.dir("files");
    DefaultsStore store{std::filesystem::path()};
    ContentSearchTypeSettings settings{store};
    QueryContainer query{": "};
    // Shared by every command the fixture makes; a test that needs other service options builds
    // its own, as the stopped search below does.
    std::shared_ptr<ScrivletXPC> extraction = std::make_shared<ScrivletXPC>();

    Fixture() { std::filesystem::create_directories(dir); }

    // Writes the bytes as given, NULs included, and returns the full path, so a test can create
    // and name a file in one expression.
    std::filesystem::path file(const std::string& name, const std::string& bytes)
    {
        test::writeFile(dir / name, bytes);
        return dir / name;
    }

    std::shared_ptr<ContentSearchCommand> command(const std::string& words)
    {
        auto c = std::make_shared<ContentSearchCommand>(settings, extraction);
        c->wordsToSearchForString = words;
        return c;
    }

    // The verdict and what it put under the result.
    std::pair<CommandApplyResult, SearchResult> judge(ContentSearchCommand& command, const std::filesystem::path& path,
                                                     bool collectLines = false)
    {
        // Only the path and the wish for lines are set, so the matcher has to learn the rest from
        // the file itself. The null search means that no one can stop the call.
        SearchResult result;
        result.path = path.string();
        result.tryCollectSummaryLines = collectLines;
        const auto verdict = ContentMatcher::apply(command, result, nullptr, query);
        return {verdict, std::move(result)};
    }
};

// foundItems is optional; a result without it gives an empty list, so a missing list and an empty
// one compare alike.
std::vector<std::string> titles(const SearchResult& result)
{
    std::vector<std::string> t;
    for (const auto& item : result.foundItems.value_or(std::vector<FoundItem>{}))
        t.push_back(item.title);
    return t;
}

} // namespace

TEST(ContentMatcher, JudgesFilesByTheirText)
{
    Fixture f;
    const auto notes = f.file("notes.txt", "shopping list\nmilk and bread\n");
    auto command = f.command("bread");
    const auto [verdict, result] = f.judge(*command, notes);
    EXPECT_EQ(verdict, CommandApplyResult::accept);
    EXPECT_EQ(titles(result), std::vector<std::string>{"Line 2:  \u2026list milk and bread\u2026"});
    EXPECT_EQ(result.contentSearchResults->at("bread"), (ContentSearchRanges{{23, 5}}));
    // judge passed false for this flag, so the matcher itself turns it on when it accepts a file.
    EXPECT_TRUE(result.tryCollectSummaryLines);

    EXPECT_EQ(f.judge(*f.command("cheese"), notes).first, CommandApplyResult::exclude);
    auto excluded = f.command("bread");
    excluded->wordsToExcludeString = "milk";
    EXPECT_EQ(f.judge(*excluded, notes).first, CommandApplyResult::exclude);
    // An empty word string excludes the file; it doesn't mean that everything matches.
    EXPECT_EQ(f.judge(*f.command(""), notes).first, CommandApplyResult::exclude);

    SearchResult folder;
    folder.path = f.dir.string();
    folder.isDirectory = true;
    EXPECT_EQ(ContentMatcher::apply(*command, folder, nullptr, f.query), CommandApplyResult::exclude);
    // No such file exists, so the accept can come only from the supplier recorded in the result,
    // not from reading.
    SearchResult indexed;
    indexed.path = (f.dir / "gone.txt").string();
    indexed.searchResultSuppliedBy = SearchResultSupplier::spotlightContent;
    EXPECT_EQ(ContentMatcher::apply(*command, indexed, nullptr, f.query), CommandApplyResult::accept);
}

// An RTFD document is a folder that the readers take whole, whatever the case of its extension: it is
// judged by the text of its "TXT.rtf", with the default categories and with all files. Other folders,
// a raw-text extension's too, are never read.
TEST(ContentMatcher, AnRTFDFolderIsOneRichTextDocument)
{
    Fixture f;
    // The folder is made anew for each round and removed at the end of it, so both settings of
    // allFiles start from the same state.
    const auto folderWith = [&](const std::string& name) {
        std::filesystem::create_directory(f.dir / name);
        test::writeFile(f.dir / name / "TXT.rtf", "{\\rtf1\\ansi Quarterly {\\b forecast} for Tarn\\par}");
        return f.dir / name;
    };
    // Each folder contains the same readable "TXT.rtf", so a wrong accept would show. "doc.rtf" is
    // the sharpest case: its extension names a rich text file, but as a folder it must stay
    // unread.
    struct Case {
        const char* name;
        bool searched;
    } cases[] = {{"notes.rtfd", true}, {"Notes.RTFD", true}, {"plain", false}, {"data.json", false}, {"doc.rtf", false}};
    for (const auto& c : cases)
        for (const bool allFiles : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (allFiles ? " with all files" : ""));
            auto command = f.command("forecast");
            command->searchBinaryFiles = allFiles;
            SearchResult result;
            result.path = folderWith(c.name).string();
            result.isDirectory = true;
            ASSERT_EQ(ContentMatcher::apply(*command, result, nullptr, f.query),
                      c.searched ? CommandApplyResult::accept : CommandApplyResult::exclude);
            if (c.searched) {
                EXPECT_EQ(titles(result), std::vector<std::string>{"Line 1:  \u2026forecast for Tarn\u2026"});
            }
            std::filesystem::remove_all(result.path);
        }
}

TEST(ContentMatcher, RawFilesOnlyWithAllFilesAndOneMatchPerWord)
{
    Fixture f;
    const auto raw = f.file("data.bin7", std::string("\x01\x02 key key key \x03", 16));
    auto command = f.command("key");
    EXPECT_EQ(f.judge(*command, raw).first, CommandApplyResult::exclude);
    command->searchBinaryFiles = true;
    const auto [verdict, result] = f.judge(*command, raw);
    ASSERT_EQ(verdict, CommandApplyResult::accept);
    // The word occurs three times, yet there is one item for it; the second item is the note that
    // the text was read raw, and it comes last.
    ASSERT_EQ(result.foundItems->size(), 2u);
    EXPECT_EQ(result.foundItems->back().title, ContentMatcher::rawTextNote);
}

// A command works out its verdicts on a type once, yet files of one type still differ by extension:
// the raw-text extensions are read as text, the others not, in either order.
TEST(ContentMatcher, OneCommandTellsFilesOfOneTypeApartByExtension)
{
    Fixture f;
    // The length of 13 takes in the literal's closing NUL. Both files get these same bytes, so
    // only the names can cause different verdicts.
    const std::string bytes("\x01\x02 key key \x03", 13);
    const auto layout = f.file("page.indd", bytes);
    const auto raw = f.file("data.bin7", bytes);
    const auto& types = TypeRegistry::shared();
    // The premise of the test: if the registry gave the two files different types, a verdict
    // remembered per type could never be applied to the wrong file and the loop below would prove
    // nothing.
    ASSERT_EQ(types.typeIdentifierOfFile(layout.string()), types.typeIdentifierOfFile(raw.string()));
    // A new command for each order starts without remembered verdicts. Running both orders catches
    // a verdict carried over from either file to the other.
    for (const auto& order : {std::vector{layout, raw}, std::vector{raw, layout}}) {
        auto command = f.command("key");
        for (const auto& file : order)
            EXPECT_EQ(f.judge(*command, file).first,
                      file == layout ? CommandApplyResult::accept : CommandApplyResult::exclude)
                << file;
    }
}

TEST(ContentMatcher, ArchivesByNamesThenByMemberTexts)
{
    Fixture f;
    // Each member matches in a different way: budget.txt by name only, plan.txt by text once,
    // more.txt by text twice.
    const auto zip = f.file("bundle.zip", test::zipWith({{"docs/budget.txt", "nothing here"},
                                                         {"docs/plan.txt", "the budget of the year"},
                                                         {"docs/more.txt", "budget\nand budget again"}}));
    const auto tar = f.file("bundle.tar", test::tarWith({{"docs/budget.txt", "x"}, {"docs/plan.txt", "budget"}}));

    // With the settings untouched just the member names are searched, so plan.txt and more.txt
    // don't appear although their texts hold the word.
    auto names = f.command("budget");
    auto zipNames = f.judge(*names, zip);
    EXPECT_EQ(zipNames.first, CommandApplyResult::accept);
    EXPECT_EQ(titles(zipNames.second), std::vector<std::string>{"budget.txt"});
    EXPECT_EQ(titles(f.judge(*names, tar).second), std::vector<std::string>{"budget.txt"});

    // A new command is made after each change of settings, so the test doesn't depend on whether
    // an existing command would notice the change.
    f.settings.setEnabled(true, ContentSearchType::zipContents);
    f.settings.setEnabled(true, ContentSearchType::tarContents);
    auto texts = f.command("budget");
    const auto zipTexts = f.judge(*texts, zip);
    // The name match comes first and the text matches follow in archive order. More than one match
    // in a member is folded into its title as a count.
    EXPECT_EQ(titles(zipTexts.second),
              (std::vector<std::string>{"budget.txt", "plan.txt", "more.txt  (2 matches)"}));
    // The title shows the last name component alone; the full path inside the archive is kept in
    // location.
    EXPECT_EQ(zipTexts.second.foundItems->at(1).location, "docs/plan.txt");
    EXPECT_EQ(titles(f.judge(*texts, tar).second), (std::vector<std::string>{"budget.txt", "plan.txt"}));

    // Both the name search and the text search have to be off before the archive is excluded.
    f.settings.setEnabled(false, ContentSearchType::zipDirectory);
    f.settings.setEnabled(false, ContentSearchType::zipContents);
    EXPECT_EQ(f.judge(*f.command("budget"), zip).first, CommandApplyResult::exclude);
    // Nothing taken out stays behind.
    EXPECT_TRUE(std::filesystem::is_empty(*ArchiveTempFiles::searchDirectory()));
}

TEST(ContentMatcher, HostileArchivesWriteNothingOutsideThePrivateFolder)
{
    Fixture f;
    f.settings.setEnabled(true, ContentSearchType::zipContents);
    f.settings.setEnabled(true, ContentSearchType::tarContents);
    // The names climb out of the folder, start at the root, name the folder itself, hide a NUL or
    // use a backslash as separator. The explicit length of 8 keeps the bytes after the NUL, which
    // would otherwise end the string.
    const std::vector<std::pair<std::string, std::string>> members = {
        {"../escape.txt", "word"}, {"/abs.txt", "word"},        {"a/../../up.txt", "word"},
        {".", "word"},             {std::string("n\0ul.txt", 8), "word"}, {"..\\win.txt", "word"}};
    const auto zip = f.file("evil.zip", test::zipWith(members));
    std::vector<test::TarMember> tarMembers;
    for (const auto& [name, data] : members)
        tarMembers.push_back({name, data});
    // The flag '2' marks a symbolic link, which must not be created on disk.
    tarMembers.push_back({"link.txt", "", '2'});
    // The size field claims 77777777777 octal, which is one byte less than 8 GiB, while no data
    // follows. A reader that trusted the field would run past the end of the archive.
    tarMembers.push_back({"huge.txt", "", '0', "", true, false, "77777777777"});
    const auto tar = f.file("evil.tar", test::tarWith(tarMembers));
    const auto truncated = f.file("cut.zip", test::zipWith({{"x.txt", std::string(5000, 'w')}}).substr(0, 200));

    auto command = f.command("word");
    command->searchBinaryFiles = true;
    // The verdicts of this round are ignored on purpose; what counts is that each call returns and
    // what it leaves on disk.
    for (const auto& archive : {zip, tar, truncated})
        f.judge(*command, archive);
    // Shows that the members really were read: without matches from at least 5 of the 6, the
    // checks below could pass simply because nothing was taken out.
    const auto zipVerdict = f.judge(*command, zip);
    EXPECT_EQ(zipVerdict.first, CommandApplyResult::accept);
    EXPECT_GE(zipVerdict.second.foundItems->size(), 5u);
    // These are the last components of the escaping names. They are looked for beside the
    // archives, in the XDG root and in the file system root, where climbing or absolute paths
    // could have put them.
    for (const char* name : {"escape.txt", "abs.txt", "up.txt", "win.txt"}) {
        EXPECT_FALSE(std::filesystem::exists(f.dir / name)) << name;
        EXPECT_FALSE(std::filesystem::exists(f.xdg.root.path / name)) << name;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path("/") / name)) << name;
    }
    const auto searchFolder = *ArchiveTempFiles::searchDirectory();
    EXPECT_TRUE(std::filesystem::is_empty(searchFolder));
    // Mode 0700: other users can't look at extracted members while a search runs.
    EXPECT_EQ(std::filesystem::status(searchFolder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST(ContentMatcher, DatabasesOnlyForSummaryLines)
{
    Fixture f;
    const auto path = f.dir / "notes.db";
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE t(v TEXT); INSERT INTO t VALUES('milk');", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    auto command = f.command("milk");
    // The same file and command give different verdicts depending on the request for lines alone,
    // so a plain search pass excludes a database that a row collecting its lines accepts.
    EXPECT_EQ(f.judge(*command, path).first, CommandApplyResult::exclude);
    const auto [verdict, result] = f.judge(*command, path, true);
    EXPECT_EQ(verdict, CommandApplyResult::accept);
    // A match in a database has no line number; its location gives the table and the row instead.
    EXPECT_EQ(result.foundItems->front().location, "t [row 1]");
}

// FIFOs and devices under the names of everything the matcher reads are judged at once and read
// nothing: a FIFO without a writer would block an open, a device would never end.
TEST(ContentMatcher, OnlyRegularFilesAreRead)
{
    Fixture f;
    auto command = f.command("milk");
    command->searchBinaryFiles = true;
    // Both values of collectLines are needed because databases are read just when lines are
    // wanted, so one pass alone would leave "pipe.db" untested.
    for (const char* name : {"pipe.txt", "pipe.tar", "pipe.db", "pipe.zip", "pipe.rtf"}) {
        ASSERT_EQ(::mkfifo((f.dir / name).c_str(), 0600), 0);
        for (bool collectLines : {false, true})
            EXPECT_EQ(f.judge(*command, f.dir / name, collectLines).first, CommandApplyResult::exclude) << name;
    }
    // The names are symbolic links, so the file type has to be that of the target: judging the
    // link itself wouldn't reveal the device behind it.
    for (const char* name : {"zero.txt", "zero.tar", "zero.db", "zero.zip"}) {
        std::filesystem::create_symlink("/dev/zero", f.dir / name);
        for (bool collectLines : {false, true})
            EXPECT_EQ(f.judge(*command, f.dir / name, collectLines).first, CommandApplyResult::exclude) << name;
    }
}

// A search judges its results on several threads, each with a command copy of its own.
TEST(ContentMatcher, CopiesOnSeveralThreadsJudgeAlike)
{
    Fixture f;
    std::vector<std::filesystem::path> files;
    // Every third file holds the word, 14 of the 40, so a verdict that slipped to a neighbouring
    // file would change the list.
    for (int i = 0; i < 40; ++i)
        files.push_back(f.file("n" + std::to_string(i) + ".txt", i % 3 == 0 ? "the rare word" : "nothing here"));
    files.push_back(f.file("box.zip", test::zipWith({{"inner.txt", "rare"}})));
    auto command = f.command("rare");
    NullSearchDataSourceDelegate search;
    // Sized before the threads start and never resized, so each thread's reference to its own list
    // stays valid and no lock is needed.
    std::vector<std::vector<CommandApplyResult>> verdicts(4);
    std::vector<std::thread> threads;
    // The copy is made in the lambda's capture, that is on this thread before the new one starts,
    // so the original command is never copied while another thread uses it.
    for (auto& mine : verdicts)
        threads.emplace_back([&, copy = command->copy()] {
            auto& own = static_cast<ContentSearchCommand&>(*copy);
            for (const auto& file : files) {
                SearchResult result;
                result.path = file.string();
                mine.push_back(ContentMatcher::apply(own, result, &search, f.query));
            }
        });
    for (auto& thread : threads)
        thread.join();
    std::vector<CommandApplyResult> expected;
    // Worked out on the original command after the threads have been joined, as the sequential
    // answer that each thread must equal.
    for (const auto& file : files)
        expected.push_back(f.judge(*command, file).first);
    for (const auto& mine : verdicts)
        EXPECT_EQ(mine, expected);
}

TEST(ContentSearchCancellation, SkipsReachTheirOwnFile)
{
    NullSearchDataSourceDelegate search;
    // The shared pointer is kept because the reference on the next line doesn't keep the object
    // alive.
    const auto held = ContentSearchCancellation::forSearch(&search);
    auto& cancellation = *held;
    // The same path is opened twice and each call gives its own ticket; a file counts as being
    // read until the last of its tickets is ended.
    const auto first = cancellation.beginFile("/a");
    const auto second = cancellation.beginFile("/a");
    const auto other = cancellation.beginFile("/b");
    // A skip for a file that no one is reading is dropped, not saved up, so it can't hit a later
    // read of that path.
    cancellation.skipFile("/not-read");
    EXPECT_FALSE(cancellation.isSkipRequested("/not-read"));
    cancellation.skipFile("/b");
    EXPECT_TRUE(cancellation.isSkipRequested("/b"));
    cancellation.skipFile("/a");
    // Ending the only read of "/b" clears its skip and leaves the one on "/a" untouched.
    cancellation.endFile(other);
    EXPECT_FALSE(cancellation.isSkipRequested("/b"));
    EXPECT_TRUE(cancellation.isSkipRequested("/a"));
    cancellation.endFile(first); // another matcher still reads it
    EXPECT_TRUE(cancellation.isSkipRequested("/a"));
    cancellation.endFile(second);
    EXPECT_FALSE(cancellation.isSkipRequested("/a"));
}

// Two searches read the same file at once: a skip in one leaves the other's read alone, and the
// matcher of each reads the skips of its own search.
TEST(ContentSearchCancellation, EachSearchCancelsOnlyItself)
{
    // The address of the delegate identifies a search: forSearch returns the same object for it
    // each time, and ofSearch finds that object again. A null search has no identity, so each call
    // with nullptr gives a separate object.
    NullSearchDataSourceDelegate first, second;
    const auto mine = ContentSearchCancellation::forSearch(&first);
    const auto theirs = ContentSearchCancellation::forSearch(&second);
    ASSERT_NE(mine, theirs);
    EXPECT_EQ(ContentSearchCancellation::forSearch(&first), mine);
    EXPECT_EQ(ContentSearchCancellation::ofSearch(&second), theirs);
    EXPECT_NE(ContentSearchCancellation::forSearch(nullptr), ContentSearchCancellation::forSearch(nullptr));
    // Both searches must have the path open, otherwise the skip would be missing on the other side
    // for the trivial reason that nothing was being read there.
    const auto myRead = mine->beginFile("/same");
    const auto theirRead = theirs->beginFile("/same");
    mine->skipFile("/same");
    EXPECT_TRUE(mine->isSkipRequested("/same"));
    EXPECT_FALSE(theirs->isSkipRequested("/same"));
    mine->endFile(myRead);
    theirs->endFile(theirRead);

    Fixture f;
    const auto command = f.command("word");
    // One command serves two searches in turn here, so it has to follow the search it is given and
    // not hold on to the first.
    EXPECT_EQ(&command->currentCancellation(&first), mine.get());
    EXPECT_EQ(&command->currentCancellation(&second), theirs.get());
}

} // namespace tarnivo

namespace tarnivo {

TEST(ContentMatcher, AStoppedSearchEndsItsCallInTheService)
{
    Fixture f;
    ScrivletXPC::Options options;
    options.program = STALLING_SCRIVLET;
    // With a pool of one, the count of service processes at the end tells directly whether that
    // process survived.
    options.poolSize = 1;
    options.silentCallLimit = std::chrono::minutes(1); // a fault fails instead of hanging
    const auto extraction = std::make_shared<ScrivletXPC>(options);
    auto command = std::make_shared<ContentSearchCommand>(f.settings, extraction);
    command->wordsToSearchForString = "anything";
    command->searchBinaryFiles = true;
    // Bytes no importer takes: read raw, through the service.
    const test::StallingFile stalled(f.dir, "stops-on-cancel.stall", std::string("\0\1\2", 3));
    NullSearchDataSourceDelegate search;
    // EXPECT and not ASSERT: an ASSERT would leave the lambda before stop is set, and the call
    // below would then have to run into its time limit.
    std::thread escape([&] {
        EXPECT_TRUE(stalled.begun());
        search.stop = true;
    });
    SearchResult result;
    result.path = stalled.path.string();
    // Blocks this thread until the search is stopped, which is why the stop must come from
    // another. A stopped read counts as exclude.
    EXPECT_EQ(ContentMatcher::apply(*command, result, &search, f.query), CommandApplyResult::exclude);
    escape.join();
    EXPECT_EQ(extraction->callsInQueue(), 0u);
    // The service stopped on the cancel word and answered; a call that ran out of time loses its process.
    EXPECT_EQ(extraction->servicePids().size(), 1u);
}

TEST(ContentFileActivity, OneItemPerSearchShowingTheLatestFileAndSkippingIt)
{
    // Changes to the items arrive through the main queue, so each look at the controller comes
    // after a run of the loop.
    auto loop = std::make_shared<RunLoop>();
    MainQueue::bind(loop);
    auto controller = ActivityController::make();
    NullSearchDataSourceDelegate search, other;
    auto first = ContentFileActivity::forSearch(&search, controller);
    auto second = ContentFileActivity::forSearch(&search, controller);
    // Two threads of one search get the same activity and therefore one item between them; null
    // searches share nothing.
    EXPECT_EQ(first, second);
    EXPECT_NE(ContentFileActivity::forSearch(&other, controller), first);
    EXPECT_NE(ContentFileActivity::forSearch(nullptr, controller), ContentFileActivity::forSearch(nullptr, controller));
    loop->runUntilIdle();
    // The activities for the other search and for the null ones were temporaries and have gone
    // already, so one item is left.
    ASSERT_EQ(controller->items().size(), 1u);
    const auto item = controller->items()[0];
    EXPECT_EQ(item->displayTitle(), "Content Searching");

    first->show("/files/a.txt", nullptr);
    second->show("/files/b.txt", nullptr);
    loop->runUntilIdle();
    EXPECT_EQ(item->currentItemTarget(), std::filesystem::path("/files/b.txt"));
    // The cancel skips the file the item shows.
    auto& cancellation = *ContentSearchCancellation::ofSearch(&search);
    // The read has to be registered before the cancel, since a skip for a file not being read is
    // dropped. The reference is good as long as first and second hold the activity, so the ticket
    // is also ended before they are reset.
    const auto reading = cancellation.beginFile("/files/b.txt");
    item->cancel();
    EXPECT_TRUE(cancellation.isSkipRequested("/files/b.txt"));
    cancellation.endFile(reading);

    // Both holders must let go; the item disappears with the last one, once the loop has run.
    first.reset();
    second.reset();
    loop->runUntilIdle();
    EXPECT_TRUE(controller->items().empty());
    // The same search gets a new item after its old one has ended; the finished item isn't
    // revived.
    EXPECT_NE(ContentFileActivity::forSearch(&search, controller)->activityItem(), item);
    // Lets the work of that last temporary activity finish while the loop is still bound.
    loop->runUntilIdle();
    MainQueue::unbind();
}

// A file read for no search (a row collecting its lines): the item's cancel reaches the command's own read.
TEST(ContentFileActivity, WithoutASearchTheItemsCancelSkipsTheCommandsRead)
{
    auto loop = std::make_shared<RunLoop>();
    MainQueue::bind(loop);
    {
        // The inner scope destroys the fixture and command first, so that whatever their end puts
        // on the queue is run by the loop below, before unbinding.
        Fixture f;
        const auto command = f.command("word");
        // For a null search the command holds its own cancellation and activity. Fetching them
        // through forSearch(nullptr) instead would give fresh objects unconnected to the command's
        // read.
        auto& cancellation = command->currentCancellation(nullptr);
        auto& activity = command->currentFileActivity(nullptr);
        const auto reading = cancellation.beginFile("/files/a.txt");
        activity.show("/files/a.txt", nullptr);
        const auto item = activity.activityItem();
        // The target is set some time after show, so the test waits for it; a cancel before that
        // would find no file to skip.
        ASSERT_TRUE(loop->runUntil([&] { return item->currentItemTarget().has_value(); }));
        loop->runUntilIdle();
        item->cancel();
        EXPECT_TRUE(cancellation.isSkipRequested("/files/a.txt"));
        cancellation.endFile(reading);
    }
    loop->runUntilIdle();
    MainQueue::unbind();
}

// Two windows search at once: each status line's skip reaches the file its own search shows, not
// the one shown last by any search.
TEST(ContentFileActivity, EachSearchsSkipReachesTheFileThatSearchShows)
{
    auto loop = std::make_shared<RunLoop>();
    MainQueue::bind(loop);
    auto controller = ActivityController::make();
    NullSearchDataSourceDelegate first, second;
    {
        // Asking for the activity is enough to make the cancellation of its search available:
        // ofSearch finds it on the lines below without a forSearch call on
        // ContentSearchCancellation.
        const auto firstActivity = ContentFileActivity::forSearch(&first, controller);
        const auto secondActivity = ContentFileActivity::forSearch(&second, controller);
        const auto mine = ContentSearchCancellation::ofSearch(&first);
        const auto theirs = ContentSearchCancellation::ofSearch(&second);
        ASSERT_TRUE(mine && theirs);
        const auto readingA = mine->beginFile("/one/a.txt");
        const auto readingB = theirs->beginFile("/two/b.txt");
        // The first search reads the second's file as well. Without this read, a skip wrongly
        // aimed at "/two/b.txt" would be dropped and the check for it would pass regardless.
        const auto readingBHere = mine->beginFile("/two/b.txt");
        firstActivity->show("/one/a.txt", &first);
        loop->runUntilIdle();
        // Shown after the first search's file, so an implementation with one shown file for all
        // searches would now hold "/two/b.txt" and skip the wrong one.
        secondActivity->show("/two/b.txt", &second);
        loop->runUntilIdle();

        mine->skipShownFile();
        EXPECT_TRUE(mine->isSkipRequested("/one/a.txt"));
        EXPECT_FALSE(mine->isSkipRequested("/two/b.txt"));
        EXPECT_FALSE(theirs->isSkipRequested("/two/b.txt"));
        theirs->skipShownFile();
        EXPECT_TRUE(theirs->isSkipRequested("/two/b.txt"));
        // The path is the same and is being read by the first search too, yet the second search's
        // skip doesn't touch it.
        EXPECT_FALSE(mine->isSkipRequested("/two/b.txt"));
        mine->endFile(readingA);
        theirs->endFile(readingB);
        mine->endFile(readingBHere);
    }
    // The scope above has released the activities and both cancellations, which is what allows
    // ofSearch to return null below.
    loop->runUntilIdle();
    // A search whose item has gone has no skips left, and an unknown search none at all.
    EXPECT_EQ(ContentSearchCancellation::ofSearch(&first), nullptr);
    EXPECT_EQ(ContentSearchCancellation::ofSearch(nullptr), nullptr);
    MainQueue::unbind();
}

namespace {

// A search's status line: the latest file it heard of, and whether that file was being read.
struct StatusLine : NullSearchDataSourceDelegate {
    // The reader threads call this concurrently, so the pair is replaced under the lock; name and
    // flag always come from the same call.
    void searchingInsideFile(const std::string& name, bool inProgress, float) override
    {
        std::lock_guard guard(lock);
        latest = {name, inProgress};
    }
    std::mutex lock;
    std::pair<std::string, bool> latest;
};

} // namespace

// The threads of one search read several files at once: the item and the status line show one of
// them, whichever got there last, the status line's skip reaches that one, and the others' ends and
// progress leave the line and the skip alone.
TEST(ContentFileActivity, WithSeveralFilesReadAtOnceTheSkipReachesTheFileShown)
{
    auto loop = std::make_shared<RunLoop>();
    MainQueue::bind(loop);
    auto controller = ActivityController::make();
    StatusLine line;
    const auto activity = ContentFileActivity::forSearch(&line, controller);
    auto& cancellation = *ContentSearchCancellation::ofSearch(&line);
    constexpr int readers = 4;
    // The latches force one order: all four readers show their file, the main thread notes which
    // one is shown, the three others finish, and then the shown one does. Each reader counts down
    // shown, but only the others count down othersDone.
    std::latch shown(readers), othersGo(1), othersDone(readers - 1), shownGoes(1);
    std::string shownPath; // written before othersGo opens
    std::vector<std::thread> threads;
    for (int i = 0; i < readers; ++i)
        threads.emplace_back([&, path = "/files/f" + std::to_string(i) + ".txt"] {
            // The read is registered before the file is shown, so a skip aimed at the file shown
            // always finds a read to apply to.
            const auto ticket = cancellation.beginFile(path);
            const auto showing = activity->show(path, &line);
            shown.count_down();
            othersGo.wait();
            // Reading shownPath without a lock is sound here because it is written before othersGo
            // is counted down, and wait returns after that.
            const bool isShown = path == shownPath;
            if (isShown)
                shownGoes.wait();
            // The ticket from show identifies this showing, so progress and end can tell whether
            // their file is still the one on display.
            activity->progress(showing, path, &line, 50);
            activity->end(showing, path, &line);
            cancellation.endFile(ticket);
            // Counted after end and endFile, so once othersDone opens the others can no longer
            // change the line or the skips.
            if (!isShown)
                othersDone.count_down();
        });
    // All files have been shown by now. Which came last depends on the scheduler, so the test asks
    // the item instead of assuming one.
    shown.wait();
    loop->runUntilIdle();
    ASSERT_EQ(controller->items().size(), 1u);
    const auto target = controller->items()[0]->currentItemTarget();
    ASSERT_TRUE(target);
    shownPath = target->string();
    // Read without the lock: at this point every reader is waiting for othersGo. The later checks
    // of the line are made in similar pauses or after the join. The line gets the bare file name,
    // the item the full path.
    EXPECT_EQ(line.latest, std::make_pair(target->filename().string(), true));
    cancellation.skipShownFile();
    // Just one of the four reads is skipped, although all of them are still registered.
    for (int i = 0; i < readers; ++i) {
        const std::string path = "/files/f" + std::to_string(i) + ".txt";
        EXPECT_EQ(cancellation.isSkipRequested(path), path == shownPath) << path;
    }
    // The others now report progress and end while the shown reader still waits, which is the
    // moment when they could wrongly take over the line or clear the skip.
    othersGo.count_down();
    othersDone.wait();
    EXPECT_TRUE(cancellation.isSkipRequested(shownPath));
    EXPECT_EQ(line.latest, std::make_pair(target->filename().string(), true));
    shownGoes.count_down();
    for (auto& thread : threads)
        thread.join();
    // After its end the file's name stays on the line with the flag false, and the skip has gone
    // with its read.
    EXPECT_EQ(line.latest, std::make_pair(target->filename().string(), false));
    EXPECT_FALSE(cancellation.isSkipRequested(target->string()));
    loop->runUntilIdle();
    MainQueue::unbind();
}

// A long read among short ones: once the short file shown has ended, the long one's next progress
// makes it the file shown, by the line and the item, and the skip reaches it; an ended file's late
// progress and a third file's progress leave it alone.
TEST(ContentFileActivity, AFileStillReadWhenTheShownOneEndsIsShownAtItsNextProgress)
{
    auto loop = std::make_shared<RunLoop>();
    MainQueue::bind(loop);
    auto controller = ActivityController::make();
    StatusLine line;
    {
        // Held in an inner scope, so the activity is gone before the final run of the loop.
        const auto activity = ContentFileActivity::forSearch(&line, controller);
        auto& cancellation = *ContentSearchCancellation::ofSearch(&line);
        // Only the long file is registered as being read, since it is the one the skip at the end
        // has to reach.
        const auto reading = cancellation.beginFile("/files/long.pdf");
        const auto longOne = activity->show("/files/long.pdf", &line);
        const auto shortOne = activity->show("/files/short.txt", &line);
        const auto third = activity->show("/files/third.txt", &line);
        // The third file was shown last, so its end marks the line as no longer reading. The line
        // doesn't fall back to another open file by itself.
        activity->end(third, "/files/third.txt", &line);
        EXPECT_EQ(line.latest, std::make_pair(std::string("third.txt"), false));

        // With the shown file ended, the first progress from a file still being read takes the
        // free place, and the line changes at once.
        activity->progress(longOne, "/files/long.pdf", &line, 30);
        EXPECT_EQ(line.latest, std::make_pair(std::string("long.pdf"), true));
        // Two kinds of progress must be ignored: the short file is still open but the long one is
        // on display now, and the third has already ended.
        activity->progress(shortOne, "/files/short.txt", &line, 50);
        activity->progress(third, "/files/third.txt", &line, 60);
        EXPECT_EQ(line.latest, std::make_pair(std::string("long.pdf"), true));
        loop->runUntilIdle();
        ASSERT_EQ(controller->items().size(), 1u);
        const auto item = controller->items()[0];
        // The line changes at once but the item may follow later, so the test waits for the item's
        // target instead of checking it after a single run.
        ASSERT_TRUE(loop->runUntil([&] { return item->currentItemTarget() == std::filesystem::path("/files/long.pdf"); }));
        // Asks for the shown file without naming it; it reaches long.pdf only if the takeover also
        // moved the target of the skip.
        cancellation.skipShownFile();
        EXPECT_TRUE(cancellation.isSkipRequested("/files/long.pdf"));
        cancellation.endFile(reading);
    }
    loop->runUntilIdle();
    MainQueue::unbind();
}

} // namespace tarnivo
