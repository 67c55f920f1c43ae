/*
 * Runs the sidebar view with a real model and store, and checks dragging, double clicks and the
 * context menu. A drag is played as Qt events sent to the list's viewport, at positions mostly
 * taken from the visible rows; a taken drop ends in the stored order or the favourites. Double
 * clicks end in the workspace's opener and the menu's window command in the model's callback, both
 * replaced by functions that record the path.
 */
#include "sidebar/ui/SidebarView.h"

#include <filesystem>
#include <fstream>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTreeView>
#include <QUrl>

#include "core/Preferences.h"
#include "platform/desktop/ui/Workspace.h"
#include "query/FavoriteFolders.h"
#include "sidebar/RecentItems.h"
#include "sidebar/SidebarNodeProvider.h"
#include "tests/core/DefaultsTestSupport.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/core_ui/AlertTestSupport.h"

namespace tarnivo {
namespace {

class SidebarViewTest : public test::WidgetsTest {
  protected:
    // Positions on rows are taken from the laid out list, so it has to be visible first. The
    // height leaves empty space under the three sections, which the drop below every row needs.
    SidebarViewTest()
    {
        view.resize(240, 600);
        view.show();
        runUntil([&] { return view.list()->isVisible(); });
    }
    // The opener is shared by the whole process and may hold a reference to a test's local list,
    // so it is cleared here.
    ~SidebarViewTest() override { Workspace::setOpener({}); }

    QTreeView& list() const { return *view.list(); }
    QModelIndex section(const QString& name) const
    {
        for (int row = 0; row < list().model()->rowCount(); ++row)
            if (list().model()->index(row, 0).data().toString() == name)
                return list().model()->index(row, 0);
        ADD_FAILURE() << "no section " << name.toStdString();
        return {};
    }
    QStringList sections() const
    {
        QStringList names;
        for (int row = 0; row < list().model()->rowCount(); ++row)
            names << list().model()->index(row, 0).data().toString();
        return names;
    }
    // A drag of `data` over the list along `path`, as the window system delivers it: an enter and a move
    // at the first point, a move at each later one, and the drop at the last when its move was taken;
    // whether the drop was taken. A refused enter ends the drag for the list.
    bool drag(QMimeData& data, const std::vector<QPoint>& path)
    {
        // Events are matched to rows by position, so rows that an earlier drop moved are laid out
        // first.
        list().doItemsLayout();
        const Qt::DropActions offered = Qt::MoveAction | Qt::LinkAction | Qt::CopyAction;
        QDragEnterEvent enter(path.front(), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list().viewport(), &enter);
        if (!enter.isAccepted())
            return false;
        bool taken = false;
        for (const QPoint& at : path) {
            QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(list().viewport(), &move);
            // Overwritten at each point, so the last one decides: a refusal over an entry on the
            // way does not end the drag.
            taken = move.isAccepted();
        }
        if (!taken)
            return false;
        QDropEvent dropped(path.back(), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list().viewport(), &dropped);
        return dropped.isAccepted();
    }
    bool drop(QMimeData& data, QPoint at) { return drag(data, {at}); }
    bool dropSection(const char* key, std::vector<QPoint> path)
    {
        QMimeData data;
        // The drag carries the section's key under the view's own type, which sets it apart from
        // dropped files.
        data.setData(SidebarView::reorderType, key);
        return drag(data, path);
    }
    QPoint on(const QModelIndex& index) const { return list().visualRect(index).center(); }

    test::TempFolder folder;
    test::ScopedRunLoop runLoop;
    DefaultsStore store{folder.path / "defaults.json"};
    std::vector<std::string> windows;
    // The registered defaults, the recent items shown, one recorded (the settings file, once written):
    // sections Changed, Downloads, Recent.
    bool shown =
        (Preferences::startup(std::nullopt, store), store.set("sidebarShouldShowPopular", true)) && store.flush() &&
        RecentItems(store).addPopularItem({(folder.path / "defaults.json").string()}, true).items.size();
    // Comes after shown, whose initializer writes the defaults and the recent item; the model then
    // starts with the Recent section in place. The view comes after the model it is built on.
    SidebarViewModel model{store, [this](const std::string& path) { windows.push_back(path); }};
    SidebarView view{model};
};

TEST_F(SidebarViewTest, SectionsDraggedInTheListMoveAndTheirOrderIsKept)
{
    // Both helpers work out their point when called, since rows move after each drop.
    const auto entryOf = [&](const char* name) { return on(list().model()->index(0, 0, section(name))); };
    const auto bottom = [&] { return QPoint(10, list().viewport()->height() - 5); };
    ASSERT_EQ(sections(), (QStringList{"Changed", "Downloads", "Recent"}));
    // Onto an entry: refused.
    EXPECT_FALSE(dropSection("contentChanged", {entryOf("Downloads")}));
    // The drag starts over a section, but its last point is an entry, so there is no drop.
    EXPECT_FALSE(dropSection("contentChanged", {on(section("Changed")), entryOf("Downloads")}));
    EXPECT_EQ(sections(), (QStringList{"Changed", "Downloads", "Recent"}));
    // Onto a section: right after it, also when the drag first came in over an entry.
    ASSERT_TRUE(
        dropSection("contentChanged", {entryOf("Changed"), entryOf("Downloads"), on(section("Downloads"))}));
    EXPECT_EQ(sections(), (QStringList{"Downloads", "Changed", "Recent"}));
    // Below every row: to the front.
    ASSERT_TRUE(dropSection("contentPopular", {entryOf("Recent"), bottom()}));
    EXPECT_EQ(sections(), (QStringList{"Recent", "Downloads", "Changed"}));
    const auto stored = test::readBack(store).array(SidebarNodeProvider::contentOrderKey);
    ASSERT_TRUE(stored);
    // The stored list holds keys, not shown names: Recent is contentPopular.
    EXPECT_EQ(stored->front(), "contentPopular");

    // A folder dropped on the list still becomes a favourite.
    std::filesystem::create_directories(folder.path / "Projects");
    // File URLs instead of a section key: a drop on a section now adds a favourite.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString((folder.path / "Projects").string()))});
    ASSERT_TRUE(drop(files, on(section("Changed"))));
    EXPECT_EQ(FavoriteFolders(store).paths(), std::vector<std::string>{(folder.path / "Projects").string()});
}

TEST_F(SidebarViewTest, APlaceOpensOnADoubleClickAndInAWindowFromItsMenu)
{
    std::vector<std::string> opened;
    Workspace::setOpener([&](const std::filesystem::path& path) { opened.push_back(path.string()); });
    const std::string place = (folder.path / "defaults.json").string();
    const QModelIndex recent = list().model()->index(0, 0, section("Recent"));
    emit list().doubleClicked(recent);
    EXPECT_EQ(opened, std::vector<std::string>{place});
    // An entry with a query and no place opens nothing, so the count stays at 1.
    emit list().doubleClicked(list().model()->index(0, 0, section("Changed")));
    EXPECT_EQ(opened.size(), 1u);

    const auto item = [](QMenu* menu) -> QAction* {
        for (QAction* action : menu->actions())
            if (action->text() == "Open In Window")
                return action;
        return nullptr;
    };
    std::unique_ptr<QMenu> menu(view.contextMenuItems(view.nodeAt(recent), nullptr));
    QAction* window = item(menu.get());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isEnabled());
    window->trigger();
    EXPECT_EQ(windows, std::vector<std::string>{place});
    std::unique_ptr<QMenu> queryMenu(
        view.contextMenuItems(view.nodeAt(list().model()->index(0, 0, section("Changed"))), nullptr));
    // For a query entry the command is there but disabled; below, where the model has no window
    // callback, it is absent.
    ASSERT_NE(item(queryMenu.get()), nullptr);
    EXPECT_FALSE(item(queryMenu.get())->isEnabled());

    SidebarViewModel noWindows(store);
    SidebarView plain(noWindows);
    // The node comes from the first view, because the index belongs to that view's list.
    std::unique_ptr<QMenu> plainMenu(plain.contextMenuItems(view.nodeAt(recent), nullptr));
    EXPECT_EQ(item(plainMenu.get()), nullptr);
}

} // namespace
} // namespace tarnivo
