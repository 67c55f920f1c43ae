/*
 * Exercises saved groups of folders and caches from three sides: how GroupStore encodes, decodes
 * and keeps them, what a group yields to search and to show, and how GroupsEditor acts on the
 * selected group. Folders are created on disk because existence decides search targets and what
 * can be shown, while caches are FakeCache objects handed in as a registered list. Persistence is
 * checked through reopened(), so a test sees what reached storage and not what the live objects
 * still hold.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/fs/FSUtilities.h"
#include "sidebar/GroupStore.h"
#include "sidebar/GroupsEditor.h"
#include "sidebar/URLText.h"
#include "tests/query/FakeCache.h"
#include "tests/sidebar/SidebarTestSupport.h"

namespace tarnivo {
namespace {

namespace fs = std::filesystem;
using test::FakeCache;

class GroupsTest : public ::testing::Test, public test::ListsFixture {
  protected:
    std::string makeFolder(const std::string& name)
    {
        fs::create_directories(folder_.path / name);
        return (folder_.path / name).string();
    }
    std::string storedJSON() const
    {
        // Reads through a reopened store, so a change that is still pending in the live one
        // doesn't show. A missing key gives the text "<absent>", which makes a failed comparison
        // readable.
        auto data = reopened()->data(GroupStore::defaultsKey);
        return data ? std::string(data->begin(), data->end()) : "<absent>";
    }
    void storeJSON(const std::string& json)
    {
        // The list is kept as binary data and not as a string value, so hand-written JSON has to
        // go in as bytes for GroupStore to find it.
        store->setData(GroupStore::defaultsKey, DefaultsData(json.begin(), json.end()));
    }
    static std::vector<std::string> names(const GroupStore& groups)
    {
        std::vector<std::string> result;
        for (const auto& group : groups.content)
            result.push_back(group->name);
        return result;
    }

    test::TempFolder folder_;
};

TEST_F(GroupsTest, AGroupSurvivesARestartExactly)
{
    // The space and the percent sign both need escaping in a file URL, which makes this name a
    // test of the encoding.
    const auto photos = makeFolder("Photos"), spaced = makeFolder("Old scans %1");
    Uuid cacheID = Uuid::random();
    {
        GroupStore groups(*store);
        auto work = groups.newGroup();
        work->name = "Work \"2026\" / ü";
        work->add({photos, spaced});
        work->addCaches({cacheID});
        groups.newGroup(); // never had a cache: no "cacheIDs" key
        auto emptied = groups.newGroup();
        emptied->addCaches({cacheID});
        emptied->remove({cacheID}); // an emptied list stays a list
        groups.save();
    }
    const auto json = storedJSON();
    // A group that never had a cache and one whose caches were all removed are different states:
    // the first writes no key and loads as nullopt, the second writes [] and loads as an empty
    // list.
    EXPECT_EQ(DefaultsValue::parse(json)[1].contains("cacheIDs"), false);
    EXPECT_EQ(DefaultsValue::parse(json)[2]["cacheIDs"], DefaultsValue::array());
    // Finding the URL text unchanged in the JSON also shows that slashes are written plainly, not
    // as \/. The space becomes %20 and the percent sign %25, so "Old scans %1" ends as
    // "Old%20scans%20%251/", with the slash that marks a folder.
    EXPECT_NE(json.find(fileURLText(spaced, true)), std::string::npos);
    EXPECT_NE(json.find("Old%20scans%20%251/"), std::string::npos);

    auto restarted = reopened();
    GroupStore again(*restarted);
    ASSERT_EQ(again.content.size(), 3u);
    const auto& work = *again.content[0];
    EXPECT_EQ(work.name, "Work \"2026\" / ü");
    ASSERT_EQ(work.urls.size(), 2u);
    // The closing slash belongs to the stored URL only; path() gives the folder back without it.
    EXPECT_EQ(work.urls[1].path(), spaced);
    EXPECT_EQ(work.urls[0].diskKey, FSUtilities::keyForDisk(photos));
    EXPECT_EQ(work.cacheIDs, std::vector<Uuid>{cacheID});
    EXPECT_EQ(again.content[1]->cacheIDs, std::nullopt);
    EXPECT_EQ(again.content[2]->cacheIDs, std::vector<Uuid>{});
    // Encoding what was just decoded must give the same bytes, so that loading and saving alone
    // never alters the stored list.
    EXPECT_EQ(GroupStore::encode(again.content), json);
}

TEST_F(GroupsTest, StoredFormsThatAreReadAndThoseThatAreNot)
{
    // Inside the raw string \/ stays as two characters, a valid JSON escape that the decoder must
    // accept for a slash. The unknown key "extra" is ignored.
    const std::string entry =
        R"({"id":"0F4B2C4E-7D2A-4C53-9E77-3B1A5D6E7F80","url":"file:\/\/\/srv\/a\/","extra":1})";
    // Decoding is all or nothing: in the second case the first group is well formed, but the
    // missing name in the other rejects the whole list. A wrong id, URL, name type or cache id
    // does the same.
    struct Case {
        std::string json;
        bool reads;
    } cases[] = {
        {R"([{"name":"A","urls":[)" + entry + R"(],"id":"11111111-2222-4333-8444-555555555555"}])", true},
        {R"([{"id":"11111111-2222-4333-8444-555555555555","name":"A","urls":[]},{"id":"21111111-2222-4333-8444-555555555555","urls":[]}])",
         false},
        {R"([{"id":"not a uuid","name":"A","urls":[]}])", false},
        {R"([{"id":"11111111-2222-4333-8444-555555555555","name":"A","urls":[{"id":"0F4B2C4E-7D2A-4C53-9E77-3B1A5D6E7F80","url":"no url"}]}])",
         false},
        {R"([{"id":"11111111-2222-4333-8444-555555555555","name":7,"urls":[]}])", false},
        {R"([{"id":"11111111-2222-4333-8444-555555555555","name":"A","urls":[],"cacheIDs":["x"]}])", false},
        {R"({"not":"an array"})", false},
        {"not json", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto decoded = GroupStore::decode(c.json);
        EXPECT_EQ(decoded.has_value(), c.reads);
        if (c.reads) {
            EXPECT_EQ((*decoded)[0]->urls[0].path(), "/srv/a");
            // The entry holds no disk key, and decoding leaves it unset instead of failing.
            EXPECT_EQ((*decoded)[0]->urls[0].diskKey, std::nullopt);
        }
    }
}

TEST_F(GroupsTest, AnUnreadableStoreIsKeptAsideNotOverwrittenUnseen)
{
    const std::string damaged =
        R"([{"id":"11111111-2222-4333-8444-555555555555","name":"Kept","urls":[]},{"id":"bad"}])";
    storeJSON(damaged);
    {
        GroupStore groups(*store);
        EXPECT_TRUE(groups.content.empty());
        // No save() is called in this block, yet the new group is in the store once the block has
        // ended.
        groups.newGroup(); // the next save replaces the stored list...
    }
    auto restarted = reopened();
    auto aside = restarted->storedObject(GroupStore::unreadableKey);
    // Stops the test here if nothing was put aside, before the next line reads the bytes.
    ASSERT_TRUE(aside && aside->is_binary()); // ...but the damaged one is still there to recover
    EXPECT_EQ(std::string(aside->get_binary().begin(), aside->get_binary().end()), damaged);
    EXPECT_EQ(names(GroupStore(*restarted)), std::vector<std::string>{"Untitled"});
}

TEST_F(GroupsTest, ListOperations)
{
    GroupStore groups(*store);
    int told = 0;
    groups.changeObservers.add([&] { ++told; });
    for (const char* name : {"beta", "Alpha", "alpha", "Beta", "Alpha"}) {
        // The name is set on the group itself after newGroup() has returned, which tells no
        // observer: five creations give five calls, not ten.
        groups.newGroup()->name = name;
    }
    EXPECT_EQ(told, 5);
    // Five groups were appended in the order of the loop, so index 4 is the later "Alpha". Its id
    // tells it from the equal name once the list is sorted.
    const Uuid secondAlpha = groups.content[4]->id;
    groups.sort();
    // Upper case sorts before lower case, so "Beta" comes ahead of "alpha".
    EXPECT_EQ(names(groups), (std::vector<std::string>{"Alpha", "Alpha", "Beta", "alpha", "beta"}));
    EXPECT_EQ(groups.content[1]->id, secondAlpha); // stable
    EXPECT_EQ(groups.load(std::nullopt), nullptr);
    EXPECT_EQ(groups.load(secondAlpha)->name, "Alpha");
    groups.removeGroup(secondAlpha);
    EXPECT_EQ(groups.load(secondAlpha), nullptr);
    // Sorting and removing together added one call to the earlier five.
    EXPECT_EQ(told, 6);
    // Brings the pending changes into storage before storedJSON() reads it from a reopened store.
    groups.flush();
    EXPECT_EQ(GroupStore::decode(storedJSON())->size(), 4u);
}

TEST_F(GroupsTest, AGroupSearchesItsCachesThenItsFoldersThatExist)
{
    const auto docs = makeFolder("Docs"), gone = (folder_.path / "Gone").string();
    // Both the temporary folder's cache and the one for Docs cover Docs, so the group below
    // reaches one cache by its folder and the other by its id.
    auto covering = std::make_shared<FakeCache>("Covering", folder_.path.string());
    auto namedAndCovering = std::make_shared<FakeCache>("Named", docs);
    auto unrelated = std::make_shared<FakeCache>("Elsewhere", "/nonexistent-volume");
    const RegisteredCaches caches{covering, namedAndCovering, unrelated};

    GroupModel group("G");
    group.add({docs, gone, docs});
    EXPECT_EQ(group.urls.size(), 2u); // a folder already in the group is not added twice
    group.addCaches({namedAndCovering->id(), Uuid::random()});

    // Docs is covered by both caches, but "Named" is already there as an explicit choice and isn't
    // repeated. That leaves "Named", then "Covering" as an implied cache, then Docs itself.
    const auto targets = group.searchTargets(caches);
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(targets[0].cache(), namedAndCovering);
    EXPECT_TRUE(targets[0].isExplicitCache());
    EXPECT_EQ(targets[1].cache(), covering);
    EXPECT_FALSE(targets[1].isExplicitCache());
    EXPECT_EQ(targets[2].locationURL(), docs); // the missing folder gives no target

    // Rows list folders before caches, the reverse of the search order. The missing folder keeps
    // its row, marked with the drive symbol, although it gave no search target.
    const auto rows = group.displayItems(caches);
    ASSERT_EQ(rows.size(), 3u); // the unregistered cache gives no row
    EXPECT_EQ(rows[0].displayPath(), docs);
    EXPECT_FALSE(rows[0].showsDriveSymbol());
    EXPECT_TRUE(rows[1].showsDriveSymbol());
    EXPECT_EQ(rows[2].displayPath(), "Named");

    GroupStore groups(*store);
    EXPECT_EQ(groups.menuEntries(caches).size(), 0u);
    // Puts a group straight into the list with no folders and no caches; it still gets a menu
    // entry, only without targets.
    groups.content.push_back(std::make_shared<GroupModel>(""));
    const auto entries = groups.menuEntries(caches);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].location.allTargets().empty());
    EXPECT_EQ(entries[0].location.locationName(), "");
}

TEST_F(GroupsTest, TheEditorRemembersTheSelectedGroupAndAsksBeforeRemovingFolders)
{
    GroupStore groups(*store);
    GroupsEditor editor({.store = &groups, .defaults = store.get()});
    editor.windowOpened();
    EXPECT_EQ(editor.selectedGroup(), nullptr); // no groups: an id that names none
    EXPECT_TRUE(editor.removeGroupEnabled());
    // The command is enabled but there is no group to remove, so a question would be wrong; the
    // callback turns one into a test failure.
    editor.removeGroup([](const std::string&) -> bool {
        ADD_FAILURE() << "asked";
        return true;
    });

    editor.newGroup();
    auto first = editor.selectedGroup();
    ASSERT_NE(first, nullptr);
    editor.newGroup();
    // Selects the older group, so that the next editor can't pass by simply choosing the newest.
    editor.selectGroup(first->id);
    GroupsEditor reopenedEditor({.store = &groups, .defaults = store.get()});
    reopenedEditor.windowOpened();
    EXPECT_EQ(reopenedEditor.selectedGroupID(), first->id);

    // A group of caches only goes without a question; one with folders asks and names it.
    std::string asked;
    first->name = "Trip";
    first->add({makeFolder("Trip")});
    // Refusing must leave both groups in place; the same command with a yes then removes one.
    editor.removeGroup([&](const std::string& question) {
        asked = question;
        return false;
    });
    EXPECT_EQ(asked, "Are you sure you wish to remove the group \"Trip\"? This cannot be undone.");
    EXPECT_EQ(groups.content.size(), 2u);
    editor.removeGroup([](const std::string&) { return true; });
    EXPECT_EQ(groups.content.size(), 1u);
    // The selection doesn't move on to the group that is left. That choice is remembered too: an
    // editor opened later also starts with none selected.
    EXPECT_EQ(editor.selectedGroupID(), std::nullopt);
    EXPECT_EQ(store->string(GroupsEditor::selectionKey), "");
    GroupsEditor afterRemoval({.store = &groups, .defaults = store.get()});
    afterRemoval.windowOpened();
    EXPECT_EQ(afterRemoval.selectedGroupID(), std::nullopt);
}

TEST_F(GroupsTest, TheEditorsContentsCommands)
{
    GroupStore groups(*store);
    auto cacheA = std::make_shared<FakeCache>("A", "/a"), cacheB = std::make_shared<FakeCache>("B", "/b");
    RegisteredCaches caches;
    // The callback reads the local list each time it is called, so filling the list further down
    // reaches this editor without building another.
    GroupsEditor editor({.store = &groups, .defaults = store.get(), .caches = [&] { return caches; }});
    EXPECT_FALSE(editor.addEnabled());
    editor.newGroup();
    EXPECT_TRUE(editor.cacheChoices().empty()); // the menu shows a disabled "none"

    const auto one = makeFolder("One"), two = makeFolder("Two");
    editor.addFolders(std::vector<std::string>{one, two});
    EXPECT_EQ(editor.selectedRows().size(), 2u); // the new rows are selected
    // A folder that is already in the group adds no row, and the selection is cleared instead of
    // kept from the last command.
    editor.addFolders(std::vector<std::string>{one});
    EXPECT_TRUE(editor.selectedRows().empty()); // nothing new
    editor.addFolders(std::nullopt);
    EXPECT_EQ(editor.rows().size(), 2u);

    fs::path file = folder_.path / "file.txt";
    std::ofstream(file) << "x";
    // The link leads to a folder, yet dropping it is ignored just like the plain file: the row
    // count stays at 2.
    fs::create_directory_symlink(one, folder_.path / "link");
    editor.dropped(file.string());
    editor.dropped((folder_.path / "link").string());
    EXPECT_EQ(editor.rows().size(), 2u);
    editor.dropped(makeFolder("Three"));
    EXPECT_EQ(editor.selectedRows().size(), 1u);

    caches = {cacheA, cacheB};
    editor.addCache(cacheA->id());
    const auto choices = editor.cacheChoices();
    ASSERT_EQ(choices.size(), 2u);
    // A cache that is already in the group stays in the menu but can't be chosen again.
    EXPECT_FALSE(choices[0].enabled);
    EXPECT_TRUE(choices[1].enabled);

    // Show in File Manager: one cache row alone can't, a cache with a folder shows the folder only,
    // caches or missing folders alone are unavailable.
    editor.selectRows({cacheA->id()});
    EXPECT_FALSE(editor.showInFileManagerEnabled());
    const Uuid oneID = editor.selectedGroup()->urls[0].id;
    editor.selectRows({cacheA->id(), oneID});
    EXPECT_TRUE(editor.showInFileManagerEnabled());
    EXPECT_EQ(editor.showInFileManager(), std::vector<std::string>{one});
    // With the folder gone from disk, the unchanged selection holds a cache and a missing folder,
    // and neither can be shown.
    fs::remove(one);
    EXPECT_EQ(editor.showInFileManager(), std::nullopt);

    // Cache A and folder One are still selected, so four rows become two. One can be removed
    // although it no longer exists on disk.
    editor.removeRows();
    EXPECT_EQ(editor.rows().size(), 2u); // Two and Three
    EXPECT_EQ(editor.selectedGroup()->cacheIDs, std::vector<Uuid>{});

    EXPECT_TRUE(editor.showHelp());
    editor.closeHelp();
    // The editor takes a plain pointer to its defaults; the reopened store is a temporary that
    // lives until this expression ends, long enough for showHelp() to read that the help was
    // closed.
    EXPECT_FALSE(GroupsEditor({.store = &groups, .defaults = reopened().get()}).showHelp());
}

} // namespace
} // namespace tarnivo
