#include "results/UINode.h"

#include "core/Logger.h"
#include "protocol/CachedFolderListings.h"
#include "tests/platform_fs/TempTree.h"
#include "tests/results/ResultsTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tarnivo {
namespace {

using test::names;
using test::result;
using test::row;
using Kind = UINode::Kind;

// Only these three fields are filled in. A test that needs the item's place inside its archive
// sets `location` itself.
FoundItem item(FoundItem::Category type, std::string title, std::uint64_t size = 0)
{
    FoundItem i;
    i.type = type;
    i.title = std::move(title);
    i.size = size;
    return i;
}

TEST(UINodeRows, FromSearchResults)
{
    test::ScopedIconSource icons;
    struct Case {
        SearchResult result;
        Kind kind;
        std::string name, path, inside, size, kindText;
        std::size_t children;
    };
    auto withItems = [](SearchResult r, std::vector<FoundItem> items) {
        r.foundItems = std::move(items);
        return r;
    };
    // A file at the top of a volume shows the volume's name, and one at the root shows "/". Sizes
    // use decimal units, so 1234567 bytes read as 1.2 MB, and a result without a size shows "--".
    // Found items add their count to the name. An empty list still adds "(0)" but leaves the row a
    // plain file.
    const std::vector<Case> cases = {
        {result("/Volumes/Data/a.txt"), Kind::file, "a.txt", "Data", "Data", "--", "Plain text", 0},
        {result("/a.txt", false, 1234567), Kind::file, "a.txt", "/", "/", "1.2 MB", "Plain text", 0},
        {result("/home/u/Work", true), Kind::folder, "Work", "/home/u", "u", "--", "Folder", 0},
        {withItems(result("/x/backup.zip"),
                   {item(FoundItem::Category::file, "a.txt", 5), item(FoundItem::Category::directory, "d"),
                    item(FoundItem::Category::row, "row 1")}),
         Kind::fileWithFoundItems, "backup.zip (3)", "/x", "x", "--", "ZIP archive", 3},
        {withItems(result("/x/empty.zip"), {}), Kind::file, "empty.zip (0)", "/x", "x", "--", "ZIP archive", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result.path);
        auto node = row(c.result);
        EXPECT_EQ(node->kind(), c.kind);
        EXPECT_EQ(node->displayName(), c.name);
        EXPECT_EQ(node->displayPath(), c.path);
        EXPECT_EQ(node->displayInside(), c.inside);
        EXPECT_EQ(node->displayTotalSize(), c.size);
        EXPECT_EQ(node->displayKind(), c.kindText);
        ASSERT_EQ(node->children().size(), c.children);
        // A found item carries the path of the file that holds it but shows no path, and it counts
        // as fully loaded from the start.
        for (const auto& child : node->children()) {
            EXPECT_EQ(child->kind(), Kind::foundItem);
            EXPECT_TRUE(child->hasLoadedAdditionalDetails());
            EXPECT_EQ(child->fileURL, c.result.path);
            EXPECT_EQ(child->displayPath(), "");
        }
    }
    // Refers to the backup.zip case by its place in the table, so a case added before it would
    // shift the index.
    auto archive = row(cases[3].result);
    EXPECT_EQ(names(archive->children()), (std::vector<std::string>{"a.txt", "d", "row 1"}));
    EXPECT_EQ(archive->children()[0]->displayTotalSize(), "5 bytes");
}

TEST(UINodeRows, FlagsAndTagsComeFromTheResult)
{
    SearchResult r = result("/x/a.txt", false, 10);
    r.checkToSeeIfItExists = true;
    r.tryCollectSummaryLines = true;
    r.tags = std::vector<std::string>{"Red", "Work"};
    auto node = row(r);
    auto state = node->state();
    // The wish to check the file only sets a flag on the row. The name is not struck through until
    // the file is known to be gone.
    EXPECT_TRUE(state->deleteFromResultsIfMissing);
    EXPECT_TRUE(node->isContentRankPending());
    // Tags that came with the result count as loaded, even though nothing was read from the file.
    EXPECT_TRUE(state->hasLoadedTagNames);
    EXPECT_EQ(state->tagNames, (std::vector<std::string>{"Red", "Work"}));
    EXPECT_FALSE(state->displayStrikeThroughText);
    // The row keeps the result whole, its path once, as the row's own.
    const auto kept = node->suppliedSearchResult.value();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->path, "/x/a.txt");
    EXPECT_EQ(node->fileURL, "/x/a.txt");
    EXPECT_EQ(kept->size, 10u);
    EXPECT_TRUE(kept->checkToSeeIfItExists);
    EXPECT_EQ(kept->tags, r.tags);
}

TEST(UINodeRows, HighlightWordsComeFromTheWindowsQuery)
{
    // The query is found through the window object that a row was made for, and its words are
    // handed on one by one.
    test::ScopedQueryWindow window(test::wordsQuery("repo annual"));
    auto inWindow = row(result("/x/report.txt"), window.window);
    EXPECT_EQ(inWindow->displayWordsToHighlight(), (std::vector<std::string>{"repo", "annual"}));
    EXPECT_FALSE(inWindow->displayWordsToHighlightIsCaseSensitive());

    // A window without a query and no window at all both give no words.
    auto elsewhere = std::make_shared<int>(1);
    EXPECT_TRUE(row(result("/x/report.txt"), elsewhere)->displayWordsToHighlight().empty());
    EXPECT_TRUE(row(result("/x/report.txt"))->displayWordsToHighlight().empty());
}

TEST(UINodeRows, FromPaths)
{
    testing::TempTree tree;
    // 1500 bytes are 1.5 KB in decimal units and show as "2 KB", since kilobytes are rounded to
    // whole numbers.
    const std::string file = tree.file("notes.txt", std::string(1500, 'x'));
    const std::string folder = tree.folder("Photos");
    auto fileRow = std::make_shared<UINode>(file, nullptr, nullptr, EnvironmentWindow{}, false,
                                            std::vector<std::string>{"not"});
    EXPECT_EQ(fileRow->kind(), Kind::file);
    EXPECT_EQ(fileRow->totalSize(), 1500u);
    EXPECT_EQ(fileRow->displayTotalSize(), "2 KB");
    EXPECT_GT(fileRow->modificationDate, 0);
    EXPECT_EQ(fileRow->displayWordsToHighlight(), (std::vector<std::string>{"not"}));
    EXPECT_FALSE(fileRow->replacedID);

    // The same row is passed as the parent and as the row being replaced. The new row remembers
    // the id of the replaced one but has an id of its own.
    auto folderRow = std::make_shared<UINode>(folder, fileRow, fileRow, EnvironmentWindow{}, false,
                                              std::vector<std::string>{});
    EXPECT_EQ(folderRow->kind(), Kind::folder);
    EXPECT_EQ(folderRow->displayTotalSize(), "--");
    EXPECT_EQ(folderRow->replacedID, fileRow->id);
    EXPECT_NE(folderRow->id, fileRow->id);
    EXPECT_EQ(folderRow->parent.lock(), fileRow);

    // A path with nothing behind it still gives a row, of kind file, with size and date at zero.
    auto missing = std::make_shared<UINode>(tree.path("gone.txt"), nullptr, nullptr, EnvironmentWindow{}, false,
                                            std::vector<std::string>{});
    EXPECT_EQ(missing->kind(), Kind::file);
    EXPECT_EQ(missing->totalSize(), 0u);
    EXPECT_EQ(missing->modificationDate, 0);

    auto again = std::make_shared<UINode>(file, nullptr, nullptr, EnvironmentWindow{}, false,
                                          std::vector<std::string>{});
    // Two rows made for one path are still different rows.
    EXPECT_FALSE(*again == *fileRow);
}

TEST(UINodeRows, SizeStatesOfAFolder)
{
    auto folder = row(result("/x/Work", true));
    folder->markSizeCalculating();
    EXPECT_EQ(folder->displayTotalSize(), "Calculating\u2026");
    // No size has arrived, so ending the calculation puts the "--" back.
    folder->clearSizeCalculatingIfPending();
    EXPECT_EQ(folder->displayTotalSize(), "--");

    folder->markSizeCalculating();
    folder->setCalculatedFolderSize(2'000'000'000);
    EXPECT_EQ(folder->displayTotalSize(), "2 GB");
    EXPECT_TRUE(folder->hasCalculatedFolderSize());
    // A second calculation that ends without a result must not lose the size already known, so the
    // row shows 2 GB again.
    folder->markSizeCalculating();
    folder->clearSizeCalculatingIfPending();
    EXPECT_EQ(folder->displayTotalSize(), "2 GB");

    auto file = row(result("/x/a.txt", false, 3));
    // Marking is for folders; a file goes on showing its own size.
    file->markSizeCalculating();
    EXPECT_EQ(file->displayTotalSize(), "3 bytes");
}

TEST(UINodeRows, StateEqualityIsFieldByField)
{
    auto a = row(result("/x/a"));
    UINode::Changable base = a->dynamic();
    // Each edit touches one field, so a field forgotten in the comparison fails its own entry.
    std::vector<std::function<void(UINode::Changable&)>> edits = {
        [](auto& c) { c.displayKind = "Alias"; },
        [](auto& c) { c.visualStatesChecked.insert(UINodeModelVisualState::list); },
        [&](auto& c) { c.children.push_back(row(result("/x/b"))); },
        [](auto& c) { c.mailHeader = emlxParse::Header{"Subject", "", "", {}}; },
        [](auto& c) { c.displayIcon256xLarge = std::make_shared<test::CountingIconSource::Image>("x"); },
        [](auto& c) { c.hasCalculatedFolderSize = true; },
    };
    for (const auto& edit : edits) {
        // Starts from `base` each time. If the edits added up, a later one would pass because of
        // an earlier difference.
        UINode::Changable changed = base;
        edit(changed);
        EXPECT_NE(changed, base);
    }
    // Mail headers by their fields, not by the object that holds them.
    UINode::Changable mail = base, sameMail = base, otherMail = base;
    mail.mailHeader = emlxParse::Header{"Lunch", "a@b", "", {}};
    sameMail.mailHeader = emlxParse::Header{"Lunch", "a@b", "", {}};
    otherMail.mailHeader = emlxParse::Header{"Dinner", "a@b", "", {}};
    EXPECT_EQ(mail, sameMail);
    EXPECT_NE(mail, otherMail);

    UINode::Changable sameChild = base, otherChild = base;
    auto child = row(result("/x/c"));
    // Both lists hold the same node, so the states are equal although the lists are separate
    // objects.
    sameChild.children = {child};
    otherChild.children = {child};
    EXPECT_EQ(sameChild, otherChild);
}

TEST(UINodeNames, MailSubjectAndFoundItemTitles)
{
    auto mail = row(result("/m/1.emlx"));
    auto state = mail->dynamic();
    // The subject of the mail takes the place of the file name as soon as the row has a header.
    state.mailHeader = emlxParse::Header{"Lunch on Friday", "a@b", "c@d", {}};
    mail->changed(state);
    EXPECT_EQ(mail->displayName(), "Lunch on Friday");

    UINode found(item(FoundItem::Category::summary, "a line that matched"), {}, "/x/a.txt", {}, nullptr);
    EXPECT_EQ(found.displayName(), "a line that matched");
}

TEST(UINodeNames, HighlightsMarkWholeCharactersOfTheOriginal)
{
    auto defaults = test::memoryDefaults();
    struct Case {
        std::string name;
        std::vector<std::string> words;
        bool caseSensitive;
        std::vector<std::string> marked;
    };
    // Matching ignores case, accents and character width unless it is case sensitive, yet the
    // marks cover the original text: "creme" marks "Crème" with its accent. Each word marks its
    // first match only. A match must cover whole characters as a reader sees them, so a thumb
    // without its skin tone does not match one that has it. An empty word marks nothing.
    const std::vector<Case> cases = {
        {"Quarterly Report.pdf", {"REPORT"}, false, {"Report"}},
        {"Quarterly Report.pdf", {"REPORT"}, true, {}},
        {"report report.txt", {"report"}, false, {"report"}},
        {"Caf\u00e9 Cr\u00e8me.txt", {"creme"}, false, {"Cr\u00e8me"}},
        {"Cafe\u0301.txt", {"cafe"}, false, {"Cafe\u0301"}},
        {"Cafe\u0301.txt", {"\u00e9"}, false, {"e\u0301"}},
        {"\uff32eport.txt", {"report"}, false, {"\uff32eport"}},
        {"\U0001F44D\U0001F3FD thumbs.png", {"thumbs", "\U0001F44D\U0001F3FD"}, false,
         {"thumbs", "\U0001F44D\U0001F3FD"}},
        {"\U0001F44D\U0001F3FD.png", {"\U0001F44D"}, false, {}}, // half a character is no match
        {"notes.txt", {"", "zzz"}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StyledText text = UINode::attributedDisplayNameWithWordsHighlight(c.name, c.words, c.caseSensitive,
                                                                          false, *defaults);
        EXPECT_EQ(text.text, c.name);
        EXPECT_EQ(text.fontSize, 12);
        EXPECT_TRUE(text.truncatesTail);
        // Marked texts are collected in the order of the runs, which follows the words and not
        // their places in the name: "thumbs" is listed before the emoji that precedes it.
        std::vector<std::string> marked;
        for (const auto& run : text.runs) {
            EXPECT_TRUE(run.selectedTextBackground && run.underline && !run.selectedTextForeground);
            // Locations and lengths count bytes of the UTF-8 text. "Report" in "Quarterly
            // Report.pdf" is location 10, length 6, while the decomposed "é" alone takes three
            // bytes.
            marked.push_back(c.name.substr(run.location, run.length));
        }
        EXPECT_EQ(marked, c.marked);
    }
    // A selected row also sets the foreground of the marked text, which an unselected one leaves
    // alone.
    auto selected = UINode::attributedDisplayNameWithWordsHighlight("a report", {"report"}, false, true, *defaults);
    ASSERT_EQ(selected.runs.size(), 1u);
    EXPECT_TRUE(selected.runs[0].selectedTextForeground);
}

TEST(UINodeNames, MissingFilesAreStruckThrough)
{
    auto defaults = test::memoryDefaults();
    auto node = row(result("/x/gone.txt"));
    EXPECT_TRUE(node->displayNameAttributedSelected(*defaults).runs.empty());
    auto state = node->dynamic();
    state.displayStrikeThroughText = true;
    node->changed(state);
    auto text = node->displayNameAttributedUnselected(*defaults);
    ASSERT_EQ(text.runs.size(), 1u);
    EXPECT_TRUE(text.runs[0].strikeThrough);
    // One run covers the name from end to end, counted in bytes like the highlights.
    EXPECT_EQ(text.runs[0].length, text.text.size());
}

TEST(UINodeChildren, FolderRowsListTheirFolderAgainAfterACollapse)
{
    testing::TempTree tree;
    tree.file("Box/file10.txt");
    tree.file("Box/file2.txt");
    tree.file("Box/.hidden");
    tree.folder("Box/Sub");
    auto box = row(result(tree.path("Box"), true));
    box->loadChildren(Column::name, false, nullptr);
    // Numbers compare by value, so file2 precedes file10. The hidden file is left out, and Sub
    // takes its place by name among the files.
    EXPECT_EQ(names(box->children()), (std::vector<std::string>{"file2.txt", "file10.txt", "Sub"}));
    for (const auto& child : box->children())
        EXPECT_EQ(child->parent.lock(), box);

    // Written while the children are loaded. It must stay unseen until they have been purged and
    // loaded again.
    tree.file("Box/added.txt");
    box->loadChildren(Column::name, true, nullptr); // already loaded: only sorted again
    EXPECT_EQ(names(box->children()), (std::vector<std::string>{"Sub", "file10.txt", "file2.txt"}));
    box->purgeChildren();
    EXPECT_TRUE(box->children().empty());
    box->loadChildren(Column::name, false, nullptr);
    EXPECT_EQ(names(box->children()), (std::vector<std::string>{"added.txt", "file2.txt", "file10.txt", "Sub"}));

    SearchResult zip = result(tree.file("a.zip"));
    zip.foundItems = std::vector<FoundItem>{item(FoundItem::Category::file, "z"), item(FoundItem::Category::file, "a")};
    auto withItems = row(zip);
    // Found items came with the search result and not from a listing, so a purge must leave them
    // in place. A plain file has no children before or after.
    for (auto& node : {withItems, row(result(tree.path("Box/file2.txt")))}) {
        const auto before = node->children();
        node->loadChildren(Column::name, false, nullptr);
        node->purgeChildren();
        EXPECT_TRUE(UINode::sameIDs(node->children(), before));
    }

    // A folder that cannot be listed ends up with no children, and nothing is thrown.
    auto unreadable = row(result(tree.path("NoSuchFolder"), true));
    unreadable->loadChildren(Column::name, false, nullptr);
    EXPECT_TRUE(unreadable->children().empty());
}

// Every ".zip" path opens as an archive of a fixed member list; extractions are counted, and members
// named "bad" fail.
class ScopedArchiveReaders {
  public:
    // The readers are shared by the whole process and their lambdas capture `this`, so the object
    // must stay in scope for as long as a test makes rows or asks for previews.
    explicit ScopedArchiveReaders(std::vector<ContainerFlatEntry> entries)
    {
        ContainerBrowsers::setReaders(
            {[](const std::string& path) { return path.ends_with(".zip"); },
             [entries = std::move(entries), this](const std::string& path) -> std::unique_ptr<ContainerBrowser> {
                 // Counts each request to open, even for a path that is then refused.
                 ++opened;
                 return path.ends_with(".zip") ? std::make_unique<Listed>(entries) : nullptr;
             },
             {},
             [this](const std::string& archive, const std::string& entryPath, ContainerExtractionFolder folder,
                    const ContentProgress&) -> Result<std::string> {
                 // Extractions in these tests come from previews alone, so another target folder
                 // is a failure.
                 EXPECT_EQ(folder, ContainerExtractionFolder::preview);
                 if (entryPath.ends_with("bad"))
                     return Error{"Archive", 0, "corrupt"};
                 // No file is written. The running number in the returned path tells which
                 // extraction it came from: the second one starts with "/x/backup.zip#2/".
                 return archive + "#" + std::to_string(++extracted) + "/" + entryPath;
             }});
    }
    // Takes the lambdas out before the counters they write to are destroyed.
    ~ScopedArchiveReaders() { ContainerBrowsers::setReaders({}); }
    int opened = 0;
    int extracted = 0;

  private:
    struct Listed final : ContainerBrowser {
        explicit Listed(std::vector<ContainerFlatEntry> entries) : entries(std::move(entries)) {}
        std::vector<ContainerFlatEntry> normalisedFlatEntries() const override { return entries; }
        std::vector<ContainerFlatEntry> entries;
    };
};

TEST(UINodeChildren, ArchiveRowsOpenTheirFoldersLevelByLevel)
{
    // The list names two files and no folder entries. The levels "docs" and "docs/img" have to be
    // worked out from the members' paths.
    ScopedArchiveReaders readers({{"docs/readme.txt", false, 12, 100}, {"docs/img/a.png", false, 3, 5}});
    SearchResult zip = result("/x/backup.zip");
    FoundItem docs = item(FoundItem::Category::directory, "docs");
    docs.location = "docs/";
    zip.foundItems = std::vector<FoundItem>{docs, item(FoundItem::Category::file, "readme.txt")};
    auto archive = row(zip);
    // Making the row has already opened the archive, once.
    EXPECT_EQ(readers.opened, 1);
    ASSERT_TRUE(archive->container);
    const auto children = archive->children();
    ASSERT_EQ(children.size(), 2u);
    // The children share the container of their archive row, so opening a level needs no further
    // read.
    EXPECT_EQ(children[0]->container, archive->container);
    EXPECT_EQ(children[1]->container, archive->container);
    EXPECT_EQ(children[1]->kind(), Kind::foundItem);
    auto folder = children[0];
    // A directory item becomes a folder row that can be expanded only when its archive could be
    // opened; the database below shows the other case.
    ASSERT_EQ(folder->kind(), Kind::folder);
    // Nothing on disk to size.
    EXPECT_TRUE(folder->hasCalculatedFolderSize());
    EXPECT_EQ(folder->displayTotalSize(), "--");

    folder->loadChildren(Column::name, false, nullptr);
    const auto level = folder->children();
    EXPECT_EQ(names(level), (std::vector<std::string>{"img", "readme.txt"}));
    EXPECT_EQ(level[0]->kind(), Kind::folder);
    // The path of an inner folder is the archive's path with the member's path behind it, and no
    // such path exists on disk.
    EXPECT_EQ(level[0]->fileURL, "/x/backup.zip/docs/img");
    EXPECT_EQ(level[0]->parent.lock(), folder);
    EXPECT_EQ(level[1]->kind(), Kind::foundItem);
    EXPECT_EQ(level[1]->foundItem->location, "docs/readme.txt");
    EXPECT_EQ(level[1]->totalSize(), 12u);
    EXPECT_EQ(level[1]->modificationDate, 100);

    level[0]->loadChildren(Column::name, false, nullptr);
    EXPECT_EQ(names(level[0]->children()), (std::vector<std::string>{"a.png"}));
    EXPECT_EQ(readers.opened, 1); // one archive read serves every level

    // No archive container for a file no reader takes.
    SearchResult database = result("/x/notes.sqlite");
    database.foundItems = std::vector<FoundItem>{docs};
    auto rows = row(database);
    // The reader refuses this extension, so the same "docs" item stays an ordinary found item.
    EXPECT_FALSE(rows->container);
    EXPECT_EQ(rows->children()[0]->kind(), Kind::foundItem);
}

TEST(UINodeChildren, ArchiveMembersArePreviewedFromOneCopyPerRow)
{
    // The member list is empty, as extraction here depends only on the location and size of the
    // found item.
    ScopedArchiveReaders readers({});
    using Category = FoundItem::Category;
    const auto member = [](Category category, std::string location, std::uint64_t size = 1) {
        FoundItem i = item(category, "title", size);
        i.location = std::move(location);
        return i;
    };
    SearchResult zip = result("/x/backup.zip");
    zip.foundItems = std::vector<FoundItem>{
        member(Category::file, "docs/a.txt", UINode::maximumPreviewExtractSize),
        member(Category::link, "docs/link"),
        member(Category::file, "docs/big.iso", UINode::maximumPreviewExtractSize + 1),
        member(Category::directory, "docs"),
        member(Category::file, "docs/bad"),
    };
    // Only the children are kept. The row they came from is a temporary, so a preview must work
    // without its parent.
    const auto rows = row(zip)->children();
    // The cases line up with the found items by index. `extractedAfter` is the running total and
    // not the count for one row.
    struct Case {
        std::optional<std::string> preview;
        int extractedAfter;
    } cases[] = {
        {"/x/backup.zip#1/docs/a.txt", 1}, // exactly the largest size still extracts
        {"/x/backup.zip#2/docs/link", 2},
        {std::nullopt, 2},                 // one byte more does not
        {rows[3]->fileURL, 2},             // a folder member shows its own path
        {std::nullopt, 2},                 // failed, and logged
    };
    // The log is switched on for the captured stretch only and off again before the checks.
    Logger::shouldLog = true;
    ::testing::internal::CaptureStdout();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i]->foundItem->location);
        EXPECT_EQ(rows[i]->resolvedPreviewURL(), cases[i].preview);
        // The second request must give the same path with the same number, which shows that the
        // first copy is used again.
        EXPECT_EQ(rows[i]->resolvedPreviewURL(), cases[i].preview);
        EXPECT_EQ(readers.extracted, cases[i].extractedAfter);
    }
    const std::string logged = ::testing::internal::GetCapturedStdout();
    Logger::shouldLog = false;
    EXPECT_NE(logged.find("Archive entry preview extract failed for docs/bad: corrupt"), std::string::npos) << logged;

    // Another row of the same member takes its own copy; rows outside archives show their file.
    EXPECT_EQ(row(zip)->children()[0]->resolvedPreviewURL(), "/x/backup.zip#3/docs/a.txt");
    SearchResult database = result("/x/notes.sqlite");
    database.foundItems = std::vector<FoundItem>{member(Category::file, "t")};
    // A found item outside an archive has no copy to extract and previews the file that holds it.
    EXPECT_EQ(row(database)->children()[0]->resolvedPreviewURL(), "/x/notes.sqlite");
    EXPECT_EQ(row(result("/x/a.txt"))->resolvedPreviewURL(), "/x/a.txt");
}

TEST(UINodeChildren, FoldersOfACacheSearchOnADiskThatIsAwayListWhatTheCacheRemembers)
{
    testing::TempTree tree;
    tree.file("Here/on disk.txt");
    std::vector<std::string> asked;
    // Answers with full paths in unsorted order and notes the folder asked for. It refers to a
    // local variable, so it has to be removed before the test ends.
    CachedFolderListings::setLister([&](const std::string& folder) {
        asked.push_back(folder);
        return std::vector<std::string>{folder + "/b.txt", folder + "/a"};
    });
    const auto fromCache = [](std::string path) {
        SearchResult r = result(std::move(path), true);
        // The supplier is what sets these rows apart: the third case has the same path without it
        // and gets no children.
        r.searchResultSuppliedBy = SearchResultSupplier::CompactContentIndex;
        return r;
    };
    const auto away = tree.path("Away/Docs");
    struct Case {
        SearchResult result;
        std::vector<std::string> children;
    } cases[] = {
        {fromCache(away), {"a", "b.txt"}},
        {fromCache(tree.path("Here")), {"on disk.txt"}}, // a folder that exists lists itself
        {result(away, true), {}},                         // other engines' missing folders list nothing
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.result.path);
        auto folder = row(c.result);
        folder->loadChildren(Column::name, false, nullptr);
        EXPECT_EQ(names(folder->children()), c.children);
        for (const auto& child : folder->children())
            EXPECT_EQ(child->parent.lock(), folder);
    }
    // Of the three folders only the missing one from the cache led to a question; the folder on
    // disk and the other engine's row did not.
    EXPECT_EQ(asked, std::vector<std::string>{away});
    CachedFolderListings::setLister(nullptr);
    // Without a lister the same row comes out empty.
    auto unplugged = row(fromCache(away));
    unplugged->loadChildren(Column::name, false, nullptr);
    EXPECT_TRUE(unplugged->children().empty());
}

TEST(UINodeChildren, TopLevelListingsShowHiddenItemsOnlyWhenAsked)
{
    testing::TempTree tree;
    tree.file("F/.profile");
    tree.file("F/a.txt");
    // Sorts the names before comparing, because the listing is not given in a fixed order.
    auto sortedNames = [](std::vector<UINode::Ptr> nodes) {
        auto n = names(nodes);
        std::sort(n.begin(), n.end());
        return n;
    };
    EXPECT_EQ(sortedNames(UINode::nodesForContentsOfFolder(tree.path("F"), {}, false, {})),
              (std::vector<std::string>{"a.txt"}));
    auto all = UINode::nodesForContentsOfFolder(tree.path("F"), {}, true, {"a"});
    EXPECT_EQ(sortedNames(all), (std::vector<std::string>{".profile", "a.txt"}));
    // The words handed in reach the rows of the listing, so it does not matter which row comes
    // first.
    EXPECT_EQ(all[0]->displayWordsToHighlight(), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(UINode::nodesForContentsOfFolder(tree.path("none"), {}, true, {}).empty());
}

TEST(UINodeIcons, OneIconPerExtensionFromTheSource)
{
    test::ScopedIconSource icons;
    auto& source = *icons.source;
    auto a = row(result("/x/a.txt"));
    auto b = row(result("/y/b.txt"));
    EXPECT_EQ(a->displayIcon16x, b->displayIcon16x);
    // Two rows with the same extension cost the source a single request.
    EXPECT_EQ(source.asked("type:txt"), 1);

    auto upper = row(result("/x/a.JPG"));
    auto lower = row(result("/x/b.jpg"));
    // Extensions are told apart by case here, so "JPG" and "jpg" each have their own icon.
    EXPECT_NE(upper->displayIcon16x, lower->displayIcon16x);

    // The first kind seen for an extension gives the icon of every later row with it.
    auto archiveFolder = row(result("/x/Archive.d", true));
    // The folder named Archive.d was seen first, so a plain file ending in .d shows the folder's
    // icon too.
    auto dFile = row(result("/x/x.d"));
    EXPECT_EQ(test::CountingIconSource::describe(dFile->displayIcon16x), "folder@256@16");
    EXPECT_EQ(dFile->displayIcon16x, archiveFolder->displayIcon16x);

    auto plainFolder = row(result("/x/Work", true));
    auto otherFolder = row(result("/x/Play", true));
    EXPECT_NE(plainFolder->displayIcon16x, otherFolder->displayIcon16x); // redrawn for every row
    EXPECT_EQ(test::CountingIconSource::describe(plainFolder->displayIcon16x), "folder@256@16");

    // A package is asked for by its own path and not by extension, and its icon is not kept: two
    // loads make two requests.
    EXPECT_EQ(UINode::loadIcon16xPreferingExtension("/A/Tool.app", Kind::package) != nullptr, true);
    UINode::loadIcon16xPreferingExtension("/A/Tool.app", Kind::package);
    EXPECT_EQ(source.asked("file:/A/Tool.app"), 2);
}

TEST(UINodeIcons, FoundItemsByCategory)
{
    test::ScopedIconSource icons;
    using Category = FoundItem::Category;
    // Files take the icon of their extension, links and table rows a symbol, and summary lines and
    // messages none.
    const std::vector<std::pair<Category, std::string>> cases = {
        {Category::file, "type:pdf"},        {Category::directory, "folder@256"},
        {Category::link, "symbol:link"},     {Category::row, "symbol:tablecells"},
        {Category::summary, "none"},         {Category::message, "none"},
    };
    for (const auto& [category, expected] : cases)
        EXPECT_EQ(test::CountingIconSource::describe(UINode::foundItemIcon(category, "doc.pdf")), expected);

    UINode summary(item(Category::summary, "line"), {}, "/x/a.txt", {}, nullptr);
    EXPECT_EQ(summary.displayIcon16x, nullptr);
    UINode link(item(Category::link, "l"), {}, "/x/a.zip", {}, nullptr);
    // The row holds the icon scaled to 16, hence the added "@16"; foundItemIcon above returns it
    // unscaled.
    EXPECT_EQ(test::CountingIconSource::describe(link.displayIcon16x), "symbol:link@16");
}

} // namespace
} // namespace tarnivo
