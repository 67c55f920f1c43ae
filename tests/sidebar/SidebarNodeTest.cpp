/*
 * Exercises the sidebar's data side, from the lists in the store through the provider's sections
 * to the model that runs a chosen entry. Tests put settings, folders, recent files and queries
 * into the store, then build a new provider, which turns them into nodes in the stored order.
 * Entries are asked for their query or place with the store passed in, so a node held across a
 * change can answer differently. The model instead keeps its nodes and rebuilds them after a turn
 * of the run loop, so the loop is pumped before they are looked at again.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "query/FavoriteFolders.h"
#include "sidebar/HistoryController.h"
#include "sidebar/RecentItems.h"
#include "sidebar/SidebarNodeProvider.h"
#include "sidebar/SidebarViewModel.h"
#include "tests/sidebar/SidebarTestSupport.h"

namespace tarnivo {
namespace {

class SidebarTest : public ::testing::Test, public test::ListsFixture {
  protected:
    std::vector<std::string> keys(const std::vector<SidebarNode::Ptr>& nodes)
    {
        std::vector<std::string> result;
        for (const auto& node : nodes)
            result.push_back(node->key.value_or("?"));
        return result;
    }
    // Needs a section that is shown and is a group: both the pointer and its children are
    // dereferenced.
    std::vector<std::string> names(const SidebarNode::Ptr& section)
    {
        std::vector<std::string> result;
        for (const auto& node : *section->children)
            result.push_back(node->name);
        return result;
    }
    // Builds a new provider on each call, so it reflects the settings and lists of that moment. A
    // section that is not shown gives null.
    SidebarNode::Ptr section(const char* key)
    {
        for (const auto& node : SidebarNodeProvider(*store).nodes())
            if (node->key == key)
                return node;
        return nullptr;
    }
    std::string recordable(const char* name)
    {
        std::ofstream(folder.path / name) << "x";
        return (folder.path / name).string();
    }
    void showEverySection(bool shown = true)
    {
        for (auto key :
             {"sidebarShouldShowSavedSearches", "sidebarShouldShowChanged", "sidebarShouldShowDownloads",
              "sidebarShouldShowHistory", "sidebarShouldShowQuickFolders", "sidebarShouldShowPopular"})
            store->set(key, shown);
    }
};

TEST_F(SidebarTest, CategoriesComeOnlyFromTheirRawValues)
{
    // 0 and 9 lie just outside the valid raw values 1 to 8; of those, 2 to 5 are the deletable
    // ones.
    EXPECT_FALSE(sidebarNodeCategory(0));
    EXPECT_FALSE(sidebarNodeCategory(9));
    for (int raw = 1; raw <= 8; ++raw) {
        auto category = sidebarNodeCategory(raw);
        ASSERT_TRUE(category);
        EXPECT_EQ(deletable(*category), raw >= 2 && raw <= 5) << raw;
    }
}

TEST_F(SidebarTest, EntriesAnswerTheirQueryAndPlace)
{
    auto empty = SidebarNode::group(GroupKey::contentHistory, {}, std::nullopt);
    EXPECT_TRUE(empty->isGroup());
    EXPECT_EQ(empty->name, "History");
    auto saved = SavedSearchItem::makeNew();
    saved.queryString = "kind:pdf";
    auto savedNode = SidebarNode::savedSearch(saved);
    EXPECT_FALSE(savedNode->isGroup());
    EXPECT_EQ(savedNode->query(*store), "kind:pdf");
    EXPECT_EQ(SidebarNode::popularURL("/a/b.txt")->query(*store), "");
    EXPECT_EQ(SidebarNode::popularURL("/a/b.txt")->name, "b.txt");

    // A favourite's place follows its folder as the store has it when asked.
    auto favourite = SidebarNode::favourite("Work", "work", ": work", std::nullopt);
    // The store has no folder called work yet, so there is no place to give.
    EXPECT_FALSE(favourite->url(*store));
    store->set("RememberedFolders", DefaultsValue{{"work", "/w/"}});
    EXPECT_EQ(favourite->url(*store), "/w/");
    store->set("RememberedFolders", DefaultsValue{{"work", "/elsewhere/"}});
    EXPECT_EQ(favourite->url(*store), "/elsewhere/");
}

TEST_F(SidebarTest, DeletingAnEntryChangesTheListItCameFrom)
{
    auto a = recordable("a");
    // Two of the three records have the same path, and deleting the entry removes both, leaving
    // /other.
    RecentItems(*store, {{a, 1}, {a, 2}, {"/other", 3}}).save();
    SidebarNode::popularURL(a)->deleteEntry(*store);
    EXPECT_EQ(RecentItems(*store).items.size(), 1u);

    store->set("RememberedFolders", DefaultsValue{{"work", "/w/"}, {"home", "/h/"}});
    // The first entry carries the folder name work and removes that folder. The Home entry is
    // built with a query alone, so it has no folder name to delete by and home stays.
    SidebarNode::favourite("Work", "work", ": work", std::nullopt)->deleteEntry(*store);
    SidebarNode(SidebarNodeCategory::favourite, "Home", std::string(": home"), std::nullopt)
        .deleteEntry(*store);
    EXPECT_EQ(FavoriteFolders(*store).folderNames(), (std::vector<std::string>{"home"}));

    SavedSearches searches(*store);
    auto item = SavedSearchItem::makeNew();
    searches.add(item);
    searches.save();
    SidebarNode::savedSearch(item)->deleteEntry(*store);
    EXPECT_TRUE(SavedSearches::load(*store).empty());

    HistoryController history(*store);
    history.addQuery("jpg");
    // A history entry is found by its text, so a node built by hand will do.
    SidebarNode(SidebarNodeCategory::history, "jpg", std::string("jpg"), std::nullopt).deleteEntry(*store);
    EXPECT_TRUE(HistoryController::load(*store).empty());

    // A section deletes nothing.
    store->set("sidebarShouldShowQuickFolders", true);
    // The section has to be switched on first, or section() would give null here. The one folder
    // counted is home, left from above.
    section(GroupKey::contentFavorites)->deleteEntry(*store);
    EXPECT_EQ(FavoriteFolders(*store).folderNames().size(), 1u);
}

TEST_F(SidebarTest, TheStoredOrderPutsItsKnownKeysFirst)
{
    // All six sections are switched on and their lists get an entry, so the order is the one thing
    // that varies between the cases.
    showEverySection();
    RecentItems(*store).addPopularItem({recordable("r")}, true);
    HistoryController(*store).addQuery("jpg");
    store->set("RememberedFolders", DefaultsValue{{"work", "/w/"}});
    SavedSearches searches(*store);
    searches.add(SavedSearchItem::makeNew());
    searches.save();
    using Keys = std::vector<std::string>;
    struct Case {
        DefaultsValue stored;
        Keys order;
    };
    // With no stored order the built-in one applies. In the second case the unknown name, the
    // number and the repeated key are passed over: contentHistory and contentChanged lead, and the
    // other four follow in their built-in order. The third case stores a plain string instead of a
    // list, so contentPopular gains nothing and stays last.
    for (const auto& [stored, order] : std::vector<Case>{
             {nullptr,
              {"contentSavedSearches", "contentChanged", "contentDownloads", "contentHistory",
               "contentFavorites", "contentPopular"}},
             {DefaultsValue::array({"contentHistory", "nothing", 3, "contentChanged", "contentHistory"}),
              {"contentHistory", "contentChanged", "contentSavedSearches", "contentDownloads",
               "contentFavorites", "contentPopular"}},
             {"contentPopular",
              {"contentSavedSearches", "contentChanged", "contentDownloads", "contentHistory",
               "contentFavorites", "contentPopular"}},
         }) {
        store->set(SidebarNodeProvider::contentOrderKey, stored);
        EXPECT_EQ(keys(SidebarNodeProvider(*store).nodes()), order) << stored.dump();
    }

    // A moved section is stored in its new place.
    SidebarNodeProvider provider(*store);
    // The last case left a plain string in the store, so the provider starts from the built-in
    // order; rotating by one sends contentSavedSearches to the end and puts contentChanged first.
    std::rotate(provider.contentOrder.begin(), provider.contentOrder.begin() + 1,
                provider.contentOrder.end());
    provider.saveContentOrder();
    EXPECT_EQ(keys(SidebarNodeProvider(*store).nodes()).front(), "contentChanged");
}

TEST_F(SidebarTest, SectionsShowTheirListsAsTheSettingsSay)
{
    // The registered defaults with empty lists: the built-in sections alone.
    EXPECT_EQ(keys(SidebarNodeProvider(*store).nodes()),
              (std::vector<std::string>{"contentChanged", "contentDownloads"}));
    EXPECT_EQ(names(section(GroupKey::contentChanged)),
              (std::vector<std::string>{"Recently", "Today", "This Week", "This Month"}));
    // The built-in entries are made once.
    EXPECT_EQ(section(GroupKey::contentChanged)->children->front(),
              section(GroupKey::contentChanged)->children->front());

    showEverySection();
    auto work = recordable("work");
    auto r = recordable("r");
    // Of these four, the folder named downloads and the unnamed one get no entry among the
    // favourites. The stored name work is shown as Work, while its query keeps the stored
    // spelling. Ärger comes first, though by byte value it would follow Work.
    store->set("RememberedFolders",
               DefaultsValue{{"work", work}, {"downloads", "/d/"}, {"", "/e/"}, {"Ärger", "/x/"}});
    RecentItems(*store).addPopularItem({r, work}, true);
    HistoryController history(*store);
    history.addQuery("older");
    history.addQuery("newer : today");

    auto favorites = section(GroupKey::contentFavorites);
    EXPECT_EQ(names(favorites), (std::vector<std::string>{"Ärger", "Work"}));
    EXPECT_EQ(favorites->children->back()->query(*store), ": work");
    EXPECT_EQ(favorites->image->name, "heart");
    EXPECT_EQ(names(section(GroupKey::contentHistory)), (std::vector<std::string>{"newer : today", "older"}));
    EXPECT_EQ(section(GroupKey::contentHistory)->children->front()->image->name, "plus.magnifyingglass");
    // A recent item that is a favourite's folder is left out, even with the favourites hidden.
    store->set("sidebarShouldShowQuickFolders", false);
    EXPECT_EQ(names(section(GroupKey::contentPopular)), (std::vector<std::string>{"r"}));

    // The Downloads entries read the Downloads favourite when they run.
    auto downloads = section(GroupKey::contentDownloads);
    EXPECT_EQ(downloads->children->front()->query(*store), ": downloads today");
    store->set("RememberedFolders", DefaultsValue{{"inbox", "/in/"}});
    store->set("RememberedFoldersDownloadsFolderName", "inbox");
    EXPECT_EQ(downloads->children->back()->query(*store), ": inbox this week");
    // The setting still names inbox, but with the folders gone there is no such folder, so the
    // query falls back to downloads.
    store->removeObject("RememberedFolders");
    EXPECT_EQ(downloads->children->back()->query(*store), ": downloads this week");
}

// A paired device gets the default sections when none is visible, whatever their settings and order.
TEST_F(SidebarTest, WithNoVisibleSectionAPeerGetsTheDefaultOnes)
{
    EXPECT_EQ(keys(SidebarNodeProvider(*store).transmittedNodes()),
              (std::vector<std::string>{"contentChanged", "contentDownloads"}));
    showEverySection(false);
    store->set("sidebarContentOrder", DefaultsValue{"contentFavorites", "contentDownloads"});
    SidebarNodeProvider provider(*store);
    EXPECT_TRUE(provider.nodes().empty());
    EXPECT_EQ(keys(provider.transmittedNodes()),
              (std::vector<std::string>{"contentChanged", "contentDownloads"}));

    store->set("RememberedFolders", DefaultsValue{{"work", recordable("work")}});
    SavedSearches searches(*store);
    searches.add(SavedSearchItem::makeNew());
    searches.save();
    HistoryController(*store).addQuery("older");
    // All sections are still hidden by their settings here. Saved searches and favourites join the
    // default ones now that their lists hold something; history stays out although it has an
    // entry.
    EXPECT_EQ(keys(SidebarNodeProvider(*store).defaultNodes()),
              (std::vector<std::string>{"contentSavedSearches", "contentChanged", "contentDownloads",
                                        "contentFavorites"}));
    // A visible section is what is sent, alone.
    store->set("sidebarShouldShowHistory", true);
    EXPECT_EQ(keys(SidebarNodeProvider(*store).transmittedNodes()),
              (std::vector<std::string>{"contentHistory"}));
}

// Notes each call as one line of text, so order and arguments are compared together; a search ends
// in "now" when it is to run at once.
class RecordingWindow : public SidebarViewModelDelegate {
  public:
    void showContentsOfDirectory(const std::string& path) override { calls.push_back("list " + path); }
    void changeCurrentSearchTextAndSearch(const std::string& query, const std::string& locationName,
                                          bool performSearch) override
    {
        calls.push_back("search " + query + " in '" + locationName + "'" + (performSearch ? " now" : ""));
    }
    std::vector<std::string> calls;
};

TEST_F(SidebarTest, TheModelRebuildsOnALaterTurnAndRunsWhatIsChosen)
{
    SidebarViewModel model(*store);
    int told = 0;
    model.changes.add([&] { ++told; });
    EXPECT_TRUE(model.showSidebar);
    EXPECT_EQ(keys(model.nodes), (std::vector<std::string>{"contentChanged", "contentDownloads"}));
    store->set("sidebarShouldShowHistory", true);
    HistoryController(*store).addQuery("jpg");
    // The setting and the new query both change the store in this turn, and nothing is told yet;
    // after the pump the two count as one change.
    EXPECT_EQ(told, 0);
    loop.loop->runUntilIdle();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(keys(model.nodes).back(), "contentHistory");

    // Without a window a place is only recorded.
    auto place = recordable("place");
    // The node has both a query and a place, and the place wins: the window is asked to list it,
    // not to search for "ignored".
    auto node = std::make_shared<SidebarNode>(SidebarNodeCategory::recent, "place", std::string("ignored"),
                                              std::nullopt);
    node->targetURL = place;
    model.select(node);
    RecordingWindow window;
    model.delegate = &window;
    // Selecting the same place a second time still leaves one record, as the count below shows.
    model.select(node);
    model.select(model.nodes.back()->children->front());
    EXPECT_EQ(window.calls, (std::vector<std::string>{"list " + place, "search jpg in '' now"}));
    EXPECT_EQ(RecentItems(*store).items.size(), 1u);
    // Recording the place rebuilds the sections too.
    loop.loop->runUntilIdle();
    EXPECT_GE(told, 2);
}

} // namespace
} // namespace tarnivo
