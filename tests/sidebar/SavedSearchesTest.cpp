/*
 * Covers how saved searches are written, shared, named and read back. Each test gets a store on
 * its own defaults file. Two objects on that store share a change when one saves it and the run
 * loop is pumped before the other is read. Reading back is checked through a newly opened store
 * and with hand-written entries, some of them malformed.
 */
#include <gtest/gtest.h>

#include "sidebar/SavedSearches.h"
#include "tests/sidebar/SidebarTestSupport.h"

namespace tarnivo {
namespace {

class SavedSearchesTest : public ::testing::Test, public test::ListsFixture {
  protected:
    SavedSearchItem named(const std::string& name, const std::string& query = "jpg")
    {
        auto item = SavedSearchItem::makeNew();
        item.displayName = name;
        item.queryString = query;
        item.location = "in home";
        return item;
    }
    std::vector<std::string> menuNames(const SavedSearches& searches)
    {
        std::vector<std::string> names;
        for (const auto& item : searches.menuItems())
            names.push_back(item.displayName);
        return names;
    }
};

TEST_F(SavedSearchesTest, SavesWholeAndEveryObjectFollows)
{
    SavedSearches first(*store), second(*store);
    auto photos = named("Photos", "kind:image");
    photos.searchHiddenLocations = true;
    photos.dirty = true;
    first.add(photos);
    first.add(named("b"));
    first.add(named("C"));
    first.save();
    loop.loop->runUntilIdle();
    // The menu order ignores case: sorted by byte value, the list would be C, Photos, b.
    EXPECT_EQ(menuNames(second), (std::vector<std::string>{"b", "C", "Photos"}));

    // After a restart the stored fields come back, clean.
    auto later = reopened();
    auto loaded = SavedSearches::load(*later);
    ASSERT_TRUE(loaded.contains(photos.id));
    // dirty was set before the save but does not come back from the store, so it is cleared here
    // for the whole-item comparison.
    photos.dirty = false;
    EXPECT_EQ(loaded.at(photos.id), photos);
    EXPECT_EQ(photos.image(), "plus.magnifyingglass");

    second.deleteItem(photos);
    second.save();
    loop.loop->runUntilIdle();
    EXPECT_EQ(menuNames(first), (std::vector<std::string>{"b", "C"}));
}

TEST_F(SavedSearchesTest, UniqueNamesCountFromTheGivenName)
{
    SavedSearches searches(*store);
    EXPECT_EQ(searches.makeUniqueName("Photos"), "Photos");
    searches.add(named("Photos"));
    // The number starts at 1 and rises until the name is unused; with Photos-1 taken too, the
    // answer is Photos-2, not Photos-1-1.
    EXPECT_EQ(searches.makeUniqueName("Photos"), "Photos-1");
    searches.add(named("Photos-1"));
    EXPECT_EQ(searches.makeUniqueName("Photos"), "Photos-2");
    // Names that differ in case do not clash.
    EXPECT_EQ(searches.makeUniqueName("photos"), "photos");
}

TEST_F(SavedSearchesTest, LoadSkipsOnlyTheEntriesThatCantBeRead)
{
    auto entry = [](DefaultsValue patch) {
        DefaultsValue d{{"id", "x"}, {"userName", "n"}, {"queryString", "q"}, {"searchHidden", false}, {"location", ""}};
        // A null in a merge patch removes the key, so the entries patched with nullptr below lack
        // that field altogether.
        d.merge_patch(patch);
        return d;
    };
    store->set("savedSearches", DefaultsValue::array({
                                    entry({{"id", "1"}, {"userName", "kept"}}),
                                    entry({{"id", "2"}, {"searchHidden", nullptr}}),
                                    entry({{"id", "3"}, {"searchHidden", 1}}),
                                    entry({{"id", "4"}, {"location", nullptr}}),
                                    entry({{"id", nullptr}, {"userName", "no id"}}),
                                    entry({{"id", "1"}, {"userName", "same id"}}),
                                    "not a dictionary",
                                }));
    SavedSearches searches(*store);
    // Entries 2 and 4 lack a field and entry 3 has a number where a boolean belongs, so they are
    // dropped. A missing or repeated id does not cost an entry its place.
    EXPECT_EQ(menuNames(searches), (std::vector<std::string>{"kept", "no id", "same id"}));
    // Saving keeps all three.
    searches.save();
    EXPECT_EQ(SavedSearches::load(*store).size(), 3u);

    store->set("savedSearches", DefaultsValue{{"id", "1"}});
    EXPECT_TRUE(SavedSearches::load(*store).empty());
}

} // namespace
} // namespace tarnivo
