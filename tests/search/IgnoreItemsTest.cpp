/*
 * Checks how a list of ignored folders and file extensions is loaded, matched against paths,
 * edited and saved. Each test gets its own temporary folder with a DefaultsStore in it, and an
 * IgnoreItems built on that store reads the keys ignoreFolders and ignoreExtensions and writes its
 * changes back. Results are viewed from two sides: texts() shows the list in memory, while
 * stored() shows what reached the file. Rows for display are a third view, with an order of their
 * own, and edits address entries by their index there.
 */
#include "search/IgnoreItems.h"

#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

using namespace tarnivo;

namespace {

struct IgnoreItemsFixture : ::testing::Test {
    // Declared before the store, whose path is built from it; members are also destroyed in
    // reverse, so the store goes before its folder.
    test::TempFolder folder;
    DefaultsStore defaults{folder.path / "defaults.json"};

    std::vector<std::string> stored(const char* key)
    {
        // A second store reads what is in the file, as another instance or process would.
        defaults.flush();
        DefaultsStore reader(folder.path / "defaults.json");
        std::vector<std::string> texts;
        // A missing key and an empty array both give an empty vector, so a test for absence has to
        // ask the store itself.
        if (auto value = reader.storedObject(key))
            for (const auto& t : *value)
                texts.push_back(t.get<std::string>());
        return texts;
    }
    static std::vector<std::string> texts(const std::vector<IgnoreItem>& items)
    {
        std::vector<std::string> out;
        for (const auto& item : items)
            out.push_back(item.text);
        return out;
    }
};

using IgnoreItemsTest = IgnoreItemsFixture;

} // namespace

TEST_F(IgnoreItemsTest, RoundTripsThroughTheDefaults)
{
    {
        // The inner scope ends the list's life before the checks, so what they find was handed to
        // the store.
        IgnoreItems list(defaults);
        list.add("/home/u/Pro");
        list.add("node_modules");
        list.addFileExtension(".rtf");
        list.addFileExtension("zip");
    }
    EXPECT_EQ(stored("ignoreFolders"), (std::vector<std::string>{"/home/u/Pro", "node_modules"}));
    EXPECT_EQ(stored("ignoreExtensions"), (std::vector<std::string>{"rtf", "zip"}));

    // The second store reads the file, so pending changes have to be written first.
    defaults.flush();
    DefaultsStore other(folder.path / "defaults.json");
    IgnoreItems again(other);
    EXPECT_EQ(texts(again.pathComponents()), (std::vector<std::string>{"/home/u/Pro", "node_modules"}));
    EXPECT_EQ(texts(again.pathExtensions()), (std::vector<std::string>{"rtf", "zip"}));
    EXPECT_TRUE(again.contains("node_modules"));
    EXPECT_TRUE(again.containsExtension("rtf"));
    EXPECT_FALSE(again.containsExtension("RTF"));
    EXPECT_TRUE(again.includesFolder("/a/node_modules/b.js"));
}

TEST_F(IgnoreItemsTest, LoadingNeverRewritesTheStoredList)
{
    // The volume prefix is dropped in memory only: "/Volumes/Backup/Photos" loads as
    // "Backup/Photos" while the file keeps the full text. Duplicates survive loading, though add()
    // refuses them.
    defaults.set("ignoreFolders", DefaultsValue::array({"/Volumes/Backup/Photos", "tmp", "tmp"}));
    // The number spoils the whole list, so "log" is not loaded either.
    defaults.set("ignoreExtensions", DefaultsValue::array({"log", 3}));
    ASSERT_TRUE(defaults.flush());
    // Noted after the flush, so that the test's own write doesn't count as a change.
    auto before = std::filesystem::last_write_time(folder.path / "defaults.json");

    IgnoreItems list(defaults);
    EXPECT_EQ(texts(list.pathComponents()), (std::vector<std::string>{"Backup/Photos", "tmp", "tmp"}));
    EXPECT_TRUE(list.pathExtensions().empty()); // one element is not a text
    EXPECT_EQ(stored("ignoreFolders"), (std::vector<std::string>{"/Volumes/Backup/Photos", "tmp", "tmp"}));
    // stored() has flushed again by now, so a change made by loading would have reached the file.
    EXPECT_EQ(std::filesystem::last_write_time(folder.path / "defaults.json"), before);
    EXPECT_TRUE(list.includesFolder("/media/u/Backup/Photos/2020/a.jpg"));
}

TEST_F(IgnoreItemsTest, MalformedKeysLoadAsEmptyLists)
{
    // A number, a bare text, an array with a null in it and an object: none is a list of texts.
    const std::vector<DefaultsValue> values = {DefaultsValue(5), DefaultsValue("tmp"),
                                               DefaultsValue::array({"a", nullptr}),
                                               DefaultsValue::object({{"a", "b"}})};
    for (const auto& value : values) {
        defaults.set("ignoreFolders", value);
        defaults.set("ignoreExtensions", value);
        IgnoreItems list(defaults);
        EXPECT_TRUE(list.pathComponents().empty()) << value.dump();
        EXPECT_TRUE(list.pathExtensions().empty()) << value.dump();
    }
    defaults.removeObject("ignoreFolders");
    EXPECT_TRUE(IgnoreItems(defaults).pathComponents().empty());
}

TEST_F(IgnoreItemsTest, IgnoredFoldersHideWhatIsInsideThemAndNothingElse)
{
    IgnoreItems list(defaults);
    // The entries cover three ways of matching. A bare name must equal a whole component, so
    // "node_modules2" is not hidden. One starting with "/" is compared from the root by whole
    // components, so "/home/u/Pro" spares "/home/u/Projects". One with an inner slash is found as
    // plain text, so "me/Foo" hides both "/Users/me/FooBar/x" and "/Users/some/Foo/x".
    for (const char* entry : {"node_modules", "/home/u/Pro", "me/Foo", "caf\xC3\xA9", "Backup/Photos"})
        list.add(entry);
    list.addFileExtension("app");
    // Accepted but without effect here: the extension of "archive.tar.gz" is just "gz".
    list.addFileExtension("tar.gz");

    struct Case {
        const char* path;
        bool ignored;
    };
    const Case cases[] = {
        {"/a/node_modules/b.js", true},
        {"/a/node_modules", true},
        {"/a/node_modules2/b.js", false},
        {"/a/Node_Modules/b.js", false},
        {"/home/u/Pro", true},
        {"/home/u/Pro/x.txt", true},
        {"/home/u/Projects", false},
        {"/home/u/Projects/x.txt", false},
        {"/home/uu/Pro/x", false},
        {"/mnt/home/u/Pro/x", true}, // entries hold no volume: they match on any volume
        // An entry that is no full path is found anywhere in the path, across component boundaries.
        {"/Users/me/Foo/y", true},
        {"/Users/me/FooBar/x", true},
        {"/Users/some/Foo/x", true},
        {"/Users/me/Fo/x", false},
        {"/Volumes/Backup/Photos/2024/a.jpg", true},
        {"/mnt/Backup/Photos", true},
        {"/mnt/Backup/Photo", false},
        {"/x/cafe\xCC\x81/y", true}, // canonically equal to the entry
        {"/Applications/Tool.app/Contents/Info.plist", true},
        {"/Applications/Tool.app", true},
        {"/a/archive.tar.gz", false}, // no component's extension holds a "."
        {"/a/.app", false},
        {"", false},
        {"/", false},
        {"//a///b//", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list.includesFolder(c.path), c.ignored) << c.path;
}

TEST_F(IgnoreItemsTest, AnEntryOfOnlySlashesHidesEveryPath)
{
    IgnoreItems list(defaults);
    list.add("/");
    EXPECT_TRUE(list.includesFolder("/"));
    EXPECT_TRUE(list.includesFolder("/home/u/x"));
    // The empty path is the one exception, as it has no slash to match.
    EXPECT_FALSE(list.includesFolder(""));
}

TEST_F(IgnoreItemsTest, AddingExtensions)
{
    IgnoreItems list(defaults);
    list.addFileExtension(".rtf");
    EXPECT_EQ(texts(list.pathExtensions()), (std::vector<std::string>{"rtf"}));

    // Adding what is there already neither adds nor saves.
    defaults.set("ignoreExtensions", DefaultsValue::array({"changed elsewhere"}));
    list.addFileExtension("rtf");
    list.addFileExtension(".");
    list.addFileExtension("");
    EXPECT_EQ(texts(list.pathExtensions()), (std::vector<std::string>{"rtf"}));
    EXPECT_EQ(stored("ignoreExtensions"), (std::vector<std::string>{"changed elsewhere"}));

    // Just one leading dot is removed, so "..x" becomes ".x", while "." above became empty and was
    // refused.
    list.addFileExtension("..x");
    list.addFileExtension("tar.gz");
    EXPECT_EQ(texts(list.pathExtensions()), (std::vector<std::string>{"rtf", ".x", "tar.gz"}));

    // An empty folder entry is accepted, unlike an empty extension, but the second one is a
    // duplicate.
    list.add("");
    list.add("");
    EXPECT_EQ(texts(list.pathComponents()), (std::vector<std::string>{""}));
}

TEST_F(IgnoreItemsTest, DisplayRowsAndEditing)
{
    IgnoreItems list(defaults);
    list.addFileExtension("zip");
    list.addFileExtension("Doc");
    list.add("b");
    list.add("A");

    // Rows are sorted within their group and extensions gain a dot, while the list itself keeps
    // the order of adding. Row 2 is thus "zip", the first extension added.
    auto rows = list.itemsForDisplay();
    EXPECT_EQ(texts(rows),
              (std::vector<std::string>{"Extensions", ".Doc", ".zip", "Files & Folders", "A", "b"}));
    EXPECT_EQ(rows[0].type, IgnoreItemType::displayGroup);
    EXPECT_EQ(rows[2].type, IgnoreItemType::pathExtension);
    EXPECT_EQ(rows[4].type, IgnoreItemType::pathComponent);
    EXPECT_FALSE(list.itemsForDisplay()[0] == rows[0]); // group rows get fresh ids
    EXPECT_TRUE(list.itemsForDisplay()[2] == rows[2]);

    // The blanks and the dot are removed and the entry is replaced in place, so "7z" takes the
    // first position that "zip" had.
    list.changeDisplayItemValue(2, " .7z ", true); // the ".zip" row
    EXPECT_EQ(texts(list.pathExtensions()), (std::vector<std::string>{"7z", "Doc"}));
    EXPECT_EQ(stored("ignoreExtensions"), (std::vector<std::string>{"7z", "Doc"}));

    list.changeDisplayItemValue(1, "...", true); // ".Doc" stays
    EXPECT_EQ(texts(list.pathExtensions()), (std::vector<std::string>{"7z", "Doc"}));

    // Row 4 is the second folder in the list, so the new text lands behind "b".
    list.changeDisplayItemValue(4, "/home/u/A", true); // the folder row "A"
    EXPECT_EQ(texts(list.pathComponents()), (std::vector<std::string>{"b", "/home/u/A"}));
    EXPECT_TRUE(list.includesFolder("/home/u/A/x"));
    // The old entry "A" would have hidden this path; the new one is tied to the root.
    EXPECT_FALSE(list.includesFolder("/x/A/y"));

    list.changeDisplayItemValue(0, "ignored", true); // a group row changes nothing
    list.changeDisplayItemValue(99, "ignored", true);
    EXPECT_EQ(texts(list.pathComponents()), (std::vector<std::string>{"b", "/home/u/A"}));

    list.deleteDisplayItem(3); // "Files & Folders"
    list.deleteDisplayItem(99);
    // Two group rows, two extensions and two folders: neither call removed anything.
    EXPECT_EQ(list.itemsForDisplay().size(), 6u);
    // "/home/u/A" sorts before "b", which puts "b" in row 5 although it comes first in the list.
    list.deleteDisplayItem(5); // "b"
    EXPECT_EQ(stored("ignoreFolders"), (std::vector<std::string>{"/home/u/A"}));
}

TEST_F(IgnoreItemsTest, StartupMarksTheFirstLoadOnly)
{
    EXPECT_FALSE(defaults.boolValue("firstIgnoreItemsLoad"));
    IgnoreItems::startup(defaults);
    EXPECT_TRUE(defaults.boolValue("firstIgnoreItemsLoad"));
    // Startup sets its flag without creating either list, so both keys remain absent and not
    // merely empty.
    EXPECT_FALSE(defaults.storedObject("ignoreFolders"));
    EXPECT_FALSE(defaults.storedObject("ignoreExtensions"));
}
