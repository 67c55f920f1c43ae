/*
 * Checks the sidebar of a query window and the menus and windows that belong to it: saved
 * searches, favourite folders, section toggles and the search history. The tests change the
 * defaults store or act on the widgets, wait until the interface has followed, and then compare
 * both the visible rows and the stored values. Menus are filled when they are about to show, so
 * the fixture's helper emits that signal before handing one out. One test puts the store on a file
 * and opens a second window on it to imitate a restart.
 */
#include <filesystem>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeView>

#include "query/FavoriteFolders.h"
#include "sidebar/HistoryController.h"
#include "sidebar/ui/HistoryMenuController.h"
#include "sidebar/ui/SaveSearchNameWindowController.h"
#include "sidebar/ui/SavedSearchesManageWC.h"
#include "sidebar/ui/SidebarView.h"
#include "tests/window_ui/WindowTestSupport.h"
#include "window/ui/QueryTextFieldsVC.h"
#include "window/ui/QueryWindowContent.h"

namespace tarnivo {
namespace {

class SidebarWindowTest : public test::WindowsTest {
  protected:
    // A store on a file, as the program keeps it; a second call reads the same file anew, as a restart does.
    void useStoredDefaults()
    {
        // The new store reads the file before the old one is destroyed, so earlier changes must
        // already be on disk. Windows that use the old store have to be gone by then.
        defaults = std::make_unique<DefaultsStore>(xdg.dir("config") / "tarnivo" / "defaults.json");
        Preferences::startup(std::nullopt, *defaults);
        // The environment holds a plain pointer, which would dangle after the old store was
        // replaced.
        environment->defaults = defaults.get();
    }
    // Finds a menu by its object name and lets it fill itself. A missing menu is recorded as a
    // failure and returned as null, because a fatal assertion cannot be used in a function that
    // returns a value; callers assert on the result.
    static QMenu* menu(QueryWindowController& window, const char* name)
    {
        auto* found = window.menuBar()->findChild<QMenu*>(name);
        EXPECT_TRUE(found) << name;
        if (found)
            emit found->aboutToShow();
        return found;
    }
    // Compares the whole title exactly and returns null when no action matches, which tests also
    // use to ask whether an entry is offered.
    static QAction* item(QMenu* menu, const QString& title)
    {
        for (QAction* action : menu->actions())
            if (action->text() == title)
                return action;
        return nullptr;
    }
    // The sidebar's sections and entries as "Section/Entry".
    static std::vector<std::string> sidebarRows(QueryWindowController& window)
    {
        auto* model = window.windowContent().sidebarView().list()->model();
        std::vector<std::string> rows;
        for (int s = 0; s < model->rowCount(); ++s) {
            const QModelIndex section = model->index(s, 0);
            // Entries are the children of a section's row, so a section without entries adds
            // nothing to the result.
            for (int e = 0; e < model->rowCount(section); ++e)
                rows.push_back((section.data().toString() + "/" + model->index(e, 0, section).data().toString())
                                   .toStdString());
        }
        return rows;
    }
    static bool contains(const std::vector<std::string>& rows, const std::string& row)
    {
        return std::ranges::find(rows, row) != rows.end();
    }
    void searchFor(QueryWindowController& window, const std::string& text)
    {
        window.windowContentController()->changeCurrentSearchTextAndSearch(text, "", true);
        runUntil([&] {
            // There may be no current query at first, so the pointer is tested before its text is
            // compared.
            const auto query = window.windowContentController()->currentQuery();
            return query && query->baseString() == text;
        });
    }
};

TEST_F(SidebarWindowTest, ASavedSearchAndADroppedFavouriteComeBackAfterARestart)
{
    useStoredDefaults();
    const auto folder = xdg.root.path / "Work Projects";
    std::filesystem::create_directories(folder);
    auto* window = QueryWindowController::newQueryWindow(environment);
    runUntil([&] { return window->isVisible(); });
    searchFor(*window, "needle");

    auto* saved = menu(*window, "savedSearchesMenu");
    ASSERT_TRUE(saved);
    ASSERT_TRUE(item(saved, "Save"));
    EXPECT_FALSE(item(saved, "Save")->isEnabled()); // the window shows no saved search
    item(saved, "Save As\u2026")->trigger();
    auto* sheet = window->findChild<SaveSearchNameWindowController*>();
    ASSERT_TRUE(sheet);
    // The sheet suggests the query text with a capital first letter: "needle" becomes "Needle".
    EXPECT_EQ(sheet->nameTextField()->text(), "Needle");
    sheet->nameTextField()->setText("My needles");
    sheet->okAction();
    // The second path does not exist. Dropped together with a real folder, it must not keep that
    // one from being added.
    window->windowContent().sidebarView().dropFolders({folder.string(), (xdg.root.path / "missing").string()});
    runUntil([&] {
        const auto rows = sidebarRows(*window);
        return contains(rows, "Saved Searches/My needles") && contains(rows, "Favorites/Work");
    });
    window->close();
    // Deletes the closed window now if it was queued for deletion, before the store it used is
    // replaced below.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    useStoredDefaults();
    window = QueryWindowController::newQueryWindow(environment);
    runUntil([&] { return window->isVisible(); });
    const auto rows = sidebarRows(*window);
    EXPECT_TRUE(contains(rows, "Saved Searches/My needles")) << testing::PrintToString(rows);
    EXPECT_TRUE(contains(rows, "Favorites/Work")) << testing::PrintToString(rows);
    // The folder "Work Projects" is kept under the key "work", made from its first word in lower
    // case, while the sidebar shows "Work". The full path is the value.
    EXPECT_EQ(FavoriteFolders(*defaults).keyFolderPairs.at("work"), folder.string());

    // Choosing the saved search in the menu runs it.
    saved = menu(*window, "savedSearchesMenu");
    ASSERT_TRUE(item(saved, "My needles"));
    item(saved, "My needles")->trigger();
    runUntil([&] {
        const auto query = window->windowContentController()->currentQuery();
        return query && query->baseString() == "needle";
    });
    // Running a saved search also makes it the window's current one, which is why the menu, once
    // filled again, offers to save changes to it.
    EXPECT_EQ(window->windowContentController()->savedSearchSession().currentSearch().displayName,
              "My needles");
    emit saved->aboutToShow();
    EXPECT_EQ(item(saved, "Save Changes To \u201dMy needles\u201d") != nullptr, true);
}

TEST_F(SidebarWindowTest, TheNameSheetRefusesATakenNameAndTheManageWindowRenamesAndDeletes)
{
    auto* window = QueryWindowController::newQueryWindow(environment);
    runUntil([&] { return window->isVisible(); });
    SavedSearches searches(*defaults);
    auto photos = SavedSearchItem::makeNew();
    photos.displayName = "Photos";
    photos.queryString = "jpg";
    searches.add(photos);
    // The sheet and the manage window work from the defaults store, so the new search has to be
    // written there before either is opened.
    searches.save();

    std::vector<std::string> confirmed;
    auto* sheet = SaveSearchNameWindowController::askForSearchNameWhenSaving(
        window, "Photos", [&](const std::string& name) { confirmed.push_back(name); }, *defaults);
    {
        // The answerer lives only in this block, so it deals with this one alert and the later
        // steps run without it.
        test::AlertAnswerer answerer("OK");
        sheet->okAction();
        ASSERT_EQ(answerer.seen, (std::vector<std::string>{"A search with the name Photos already exists. Try another name."}));
    }
    // A refused name must not reach the callback; the sheet stays usable and takes another name
    // below.
    EXPECT_TRUE(confirmed.empty());
    sheet->nameTextField()->setText("photos"); // another case is another name
    sheet->okAction();
    runUntil([&] { return !confirmed.empty(); });
    EXPECT_EQ(confirmed, (std::vector<std::string>{"photos"}));

    auto* manage = SavedSearchesManageWC::showSavedSearchesManageWindow(*defaults);
    // Asking again while the window is open returns the same window and makes no second one.
    EXPECT_EQ(SavedSearchesManageWC::showSavedSearchesManageWindow(*defaults), manage);
    EXPECT_FALSE(manage->deleteButton()->isEnabled());
    // Changing the text of a cell from code counts as an edit of the table, so it takes the same
    // path as a user who types a new name.
    manage->tableView()->item(0, 0)->setText("Pictures");
    // The table is built again from the stored list.
    runUntil([&] { return manage->displayItems().front().displayName == "Pictures"; });
    EXPECT_EQ(SavedSearches::load(*defaults).begin()->second.displayName, "Pictures");
    manage->tableView()->selectRow(0);
    EXPECT_TRUE(manage->deleteButton()->isEnabled());
    {
        // The question is answered with Cancel first, and the search must still be stored
        // afterwards. Only the second round, answered with Delete, empties the list.
        test::AlertAnswerer answerer("Cancel");
        manage->deleteAction();
        EXPECT_EQ(answerer.seen.size(), 1u);
    }
    EXPECT_EQ(SavedSearches::load(*defaults).size(), 1u);
    {
        test::AlertAnswerer answerer("Delete");
        manage->deleteAction();
        EXPECT_EQ(answerer.seen, (std::vector<std::string>{"Are you sure you want to delete the search \u201cPictures\u201d?"}));
    }
    EXPECT_TRUE(SavedSearches::load(*defaults).empty());
    manage->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(SavedSearchesManageWC::shown());
}

TEST_F(SidebarWindowTest, HidingEverySectionShowsTheHintWhoseTogglesBringThemBack)
{
    auto* window = QueryWindowController::newQueryWindow(environment);
    runUntil([&] { return window->isVisible(); });
    auto& sidebar = window->windowContent().sidebarView();
    EXPECT_TRUE(sidebar.hasVisibleSections());
    for (auto key : {"sidebarShouldShowChanged", "sidebarShouldShowDownloads"})
        defaults->set(key, false);
    // The values were written straight to the store, so the change is announced by hand for the
    // sidebar to notice it.
    Preferences::PostDidChangeNotification();
    runUntil([&] { return sidebar.hint()->isVisible(); });
    EXPECT_EQ(sidebar.hint()->text(), SidebarView::hintText);

    // The caller owns the returned menu; the unique_ptr deletes it together with the toggles
    // looked up in it.
    std::unique_ptr<QMenu> toggles(sidebar.contextMenuItems(nullptr, nullptr));
    ASSERT_EQ(toggles->actions().size(), 6);
    // A toggle's object name holds its section and its present state. Saved Searches is still on
    // while the hint shows, so a section that is switched on does not by itself keep the list
    // visible.
    auto* changed = toggles->findChild<QAction*>("sidebarCategoryToggle-Changed-off");
    ASSERT_TRUE(changed);
    EXPECT_TRUE(toggles->findChild<QAction*>("sidebarCategoryToggle-Saved Searches-on"));
    changed->trigger();
    EXPECT_TRUE(defaults->boolValue("sidebarShouldShowChanged"));
    // Four rows come back although one toggle was used, as the rows are the entries of the section
    // and not the sections.
    runUntil([&] { return sidebar.list()->isVisible() && sidebarRows(*window).size() == 4; });

    // Collapsing a section is kept.
    auto* list = sidebar.list();
    list->collapse(list->model()->index(0, 0));
    EXPECT_EQ(defaults->dictionary(SidebarView::expandedSectionsKey), (DefaultsValue{{"contentChanged", false}}));
}

TEST_F(SidebarWindowTest, TheHistoryMenuListsEveryEntryNewestFirstAndRunsThem)
{
    auto* window = QueryWindowController::newQueryWindow(environment);
    runUntil([&] { return window->isVisible(); });
    std::vector<HistoryItem> items;
    // The stored list runs from oldest to newest, q0 to q149, and the menus show it reversed. 150
    // entries are enough to reveal a menu that cuts the list short.
    for (int i = 0; i < 150; ++i)
        items.push_back(HistoryItem::withQuery("q" + std::to_string(i)));
    HistoryController::save(*defaults, items);
    auto* history = menu(*window, "historyMenu");
    ASSERT_TRUE(history);
    // The menu follows the history a second after the change.
    runUntil([&] { return history->actions().size() == 2 + 150; });
    // Two fixed items stand before the entries, so entry n from the top is action n + 2 when
    // counting from zero: the newest, q149, is action 2.
    EXPECT_EQ(history->actions()[0]->text(), "Clear");
    EXPECT_TRUE(history->actions()[1]->isSeparator());
    EXPECT_EQ(history->actions()[2]->text(), "q149");
    EXPECT_EQ(history->actions().back()->text(), "q0");
    history->actions()[2]->trigger();
    runUntil([&] {
        const auto query = window->windowContentController()->currentQuery();
        return query && query->baseString() == "q149";
    });

    // The pop-up beside the query field lists the same entries, then Clear.
    auto* popUp = window->findChild<QToolButton*>("historyPopup");
    ASSERT_TRUE(popUp && popUp->menu());
    runUntil([&] { return popUp->menu()->actions().size() == 150 + 2; });
    EXPECT_EQ(popUp->menu()->actions().front()->text(), "q149");
    EXPECT_EQ(popUp->menu()->actions().back()->text(), "Clear");

    defaults->set("historyEnabled", false);
    Preferences::PostDidChangeNotification(); // empties the history, which rebuilds the menu
    // With the history off, Clear and the separator remain and the hint takes the place of the
    // entries, which makes three actions.
    runUntil([&] { return history->actions().size() == 3; });
    EXPECT_EQ(history->actions()[2]->text(), HistoryMenuController::disabledHint);
    EXPECT_TRUE(HistoryController::load(*defaults).empty());
}

TEST_F(SidebarWindowTest, WithHistoryOffBothHistoryMenusOfferTheHintThatOpensTheSettings)
{
    int opened = 0;
    // Both this callback and the switched-off history are set before the window is built, so no
    // change has to be announced here. The callback only counts how often the settings are asked
    // for.
    environment->showHistoryPreferences = [&] { ++opened; };
    defaults->set("historyEnabled", false);
    auto* window = QueryWindowController::newQueryWindow(environment);
    runUntil([&] { return window->isVisible(); });
    auto* history = menu(*window, "historyMenu");
    ASSERT_TRUE(history);
    runUntil([&] { return history->actions().size() == 3; });
    QAction* hint = history->actions()[2];
    EXPECT_EQ(hint->text(), HistoryMenuController::disabledHint);
    // A disabled action can ignore trigger(), so this is asserted first to tell a greyed-out hint
    // from one that opens nothing.
    ASSERT_TRUE(hint->isEnabled());
    hint->trigger();
    EXPECT_EQ(opened, 1);

    auto* popUp = window->findChild<QToolButton*>("historyPopup");
    ASSERT_TRUE(popUp && popUp->menu());
    // Unlike the menu in the menu bar, the pop-up shows the hint alone, without Clear or a
    // separator.
    runUntil([&] { return popUp->menu()->actions().size() == 1; });
    QAction* popUpHint = popUp->menu()->actions().front();
    EXPECT_EQ(popUpHint->text(), HistoryMenuController::disabledHint);
    ASSERT_TRUE(popUpHint->isEnabled());
    popUpHint->trigger();
    // The counter goes on from the first hint, so two means that each of the hints opened the
    // settings once.
    EXPECT_EQ(opened, 2);
}

} // namespace
} // namespace tarnivo
