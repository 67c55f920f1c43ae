/*
 * Checks the caching settings pane as a user meets it: switches, list selection, running
 * activities and drags, with events sent straight to its widgets. The fixture builds the pane over
 * a registry and a defaults file in a temporary folder. The tests then change the registry or the
 * activities and call appeared(), or reload() on the model, before they look at the pane again.
 * Selection is read both from the model and from the view, as the two could drift apart. Replaced
 * widgets are deleted on a later turn, so child() carries out those deletions before it searches.
 */
#include "caches/ui/CachingSettingsPane.h"

#include <fstream>

#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

#include "caches/manage/CachingPane.h"
#include "core/ActivityController.h"
#include "core/ui/ActivityWindowModern.h"
#include "core/DefaultsStore.h"
#include "tests/caches_index/CacheRegistryTestSupport.h"

namespace tarnivo {
namespace {

struct CachingSettingsPaneTest : testing::CacheRegistryFixture {
    // Preferences must start on this fixture's defaults before the pane exists, so the pane is
    // made in the body and not by a member initializer, which would run earlier.
    CachingSettingsPaneTest()
    {
        Preferences::startup(std::nullopt, defaults);
        pane = std::make_unique<CachingSettingsPane>(
            CachingSettingsModel::Environment{
                .manager = &registry, .activities = services.activities, .prompts = prompts},
            defaults);
    }

    // The details of an earlier selection go on a later turn.
    template <typename T> T* child(const char* name) const
    {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return pane->findChild<T*>(name);
    }
    // isVisibleTo() asks whether the label would show if the pane did, so this works in a test
    // that never calls show(). Null means that no visible label has exactly this text.
    QLabel* labelShowing(const QString& text) const
    {
        for (auto* label : pane->findChildren<QLabel*>())
            if (label->text() == text && label->isVisibleTo(pane.get()))
                return label;
        return nullptr;
    }
    // Makes a folder of the given name and a cache for it, with the cache file in the temporary
    // folder. The tests call appeared() afterwards to see the new row.
    std::shared_ptr<ContentIndex> addCache(const std::string& name)
    {
        const auto target = makeFolder(name);
        return registry.newIndex(target, folder.path / (name + ".tncachedb"), std::nullopt);
    }

    // A primary-button event on the list's rows, as the mouse sends it.
    void mouse(QEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        // Qt tells the button that caused an event from the buttons held after it: a press has
        // left for both, a move has none and left, a release has left and none.
        const bool moving = type == QEvent::MouseMove;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, pane->cacheList()->viewport()->mapToGlobal(at),
                          moving ? Qt::NoButton : Qt::LeftButton, held, modifiers);
        QApplication::sendEvent(pane->cacheList()->viewport(), &event);
    }
    // The row must exist: an invalid index gives an empty rectangle, whose centre is no use as a
    // point to click.
    QPoint centreOfRow(int row) const
    {
        auto* list = pane->cacheList();
        return list->visualRect(list->model()->index(row, 0)).center();
    }
    // The answer is the event's accepted flag after the viewport has had it. Only the entry is
    // sent, with no drop after it.
    bool draggedOver(const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter({10, 10}, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(pane->cacheList()->viewport(), &enter);
        return enter.isAccepted();
    }

    // QApplication keeps referring to argc and argv for its whole life, so they are members
    // declared ahead of it.
    int argc = 1;
    char name[8] = "tests";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
    DefaultsStore defaults{folder.path / "defaults.json"};
    ContentIndexManager registry{services, false, defaults};
    // Declared last and so destroyed first, before the registry and the defaults it was given.
    std::unique_ptr<CachingSettingsPane> pane;
};

TEST_F(CachingSettingsPaneTest, TheSwitchesAndButtonsFollowTheSettingsAndTheSelection)
{
    pane->appeared();
    // The defaults are fresh, so caching is off and the empty list says so; the same empty list
    // has another text once the switch is on.
    EXPECT_NE(labelShowing("No caches yet. Turn on Disk Caching to add disks and folders."), nullptr);
    EXPECT_FALSE(child<QToolButton>("add")->isEnabled()); // caching is off
    EXPECT_FALSE(child<QComboBox>(CachingPane::updateCachesEveryKey)->isEnabled());
    EXPECT_EQ(child<QComboBox>(CachingPane::updateCachesEveryKey)->currentText(), "Weekly");

    // click() goes the way of a user: the stored setting changes and the controls follow, with no
    // call to appeared() between.
    child<QCheckBox>(CachingPane::diskCatalogCachingKey)->click();
    EXPECT_TRUE(defaults.boolValue(CachingPane::diskCatalogCachingKey));
    EXPECT_TRUE(child<QToolButton>("add")->isEnabled());
    EXPECT_NE(labelShowing("No caches yet. Drag a disk or folder here, or click +."), nullptr);
    EXPECT_FALSE(child<QToolButton>("remove")->isEnabled()); // nothing selected
    EXPECT_TRUE(child<QComboBox>(CachingPane::updateCachesEveryKey)->isEnabled());

    auto cache = addCache("Photos");
    pane->appeared();
    EXPECT_EQ(labelShowing("No caches yet. Drag a disk or folder here, or click +."), nullptr);
    auto* list = pane->cacheList();
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), "Photos");
    EXPECT_FALSE(child<QComboBox>("updatesEvery")); // no details without a selection

    list->setCurrentIndex(list->model()->index(0, 0));
    EXPECT_EQ(pane->model().selectedID(), cache->id);
    EXPECT_TRUE(child<QToolButton>("remove")->isEnabled());
    EXPECT_TRUE(child<QToolButton>("refresh")->isEnabled());
    auto* frequency = child<QComboBox>("updatesEvery");
    ASSERT_NE(frequency, nullptr);
    EXPECT_EQ(frequency->currentText(), "Default");
    EXPECT_TRUE(frequency->isEnabled());

    // A cache waiting for its build: its own settings can't change meanwhile.
    testing::BuildGate gate;
    // The gate is held before the refresh starts, so the build can't finish while the controls are
    // checked.
    cache->refresh(true);
    pane->model().reload();
    // Looked up again, since the reload may have replaced the details that `frequency` belongs to.
    EXPECT_FALSE(child<QComboBox>("updatesEvery")->isEnabled());
    EXPECT_FALSE(child<QComboBox>("indexMode")->isEnabled());
    EXPECT_FALSE(child<QToolButton>("refresh")->isEnabled());
    // Released before the wait, which could otherwise not see the build end.
    gate.release();
    ASSERT_TRUE(services.waitForBuilds());

    // Each appearance starts with nothing selected.
    pane->appeared();
    EXPECT_EQ(pane->model().selectedID(), std::nullopt);
    EXPECT_FALSE(child<QComboBox>("updatesEvery"));
}

TEST_F(CachingSettingsPaneTest, ThePointerSelectsAsTheListsMouseRulesSay)
{
    auto first = addCache("Photos");
    auto second = addCache("Mail");
    // The size and show() give the rows real positions, on which the points for the mouse depend.
    pane->resize(640, 600);
    pane->show();
    pane->appeared();
    auto* list = pane->cacheList();
    ASSERT_EQ(list->model()->rowCount(), 2);
    // Ids come from the model's own order, so the test doesn't depend on which cache is listed
    // first.
    const auto idOfRow = [&](int row) { return pane->model().caches()[std::size_t(row)]->id; };
    const auto highlighted = [&] { return list->selectionModel()->selectedIndexes().size(); };

    mouse(QEvent::MouseButtonPress, centreOfRow(0));
    mouse(QEvent::MouseButtonRelease, centreOfRow(0));
    EXPECT_EQ(pane->model().selectedID(), idOfRow(0));
    EXPECT_EQ(highlighted(), 1);

    // Ctrl-press on the selected row deselects it, in the model and on screen alike.
    mouse(QEvent::MouseButtonPress, centreOfRow(0), Qt::ControlModifier);
    mouse(QEvent::MouseButtonRelease, centreOfRow(0), Qt::ControlModifier);
    EXPECT_EQ(pane->model().selectedID(), std::nullopt);
    EXPECT_EQ(highlighted(), 0);
    EXPECT_FALSE(child<QToolButton>("remove")->isEnabled());

    // A drag that began on a row moves the selection; one that began below the rows selects nothing.
    mouse(QEvent::MouseButtonPress, centreOfRow(0));
    mouse(QEvent::MouseMove, centreOfRow(1));
    mouse(QEvent::MouseButtonRelease, centreOfRow(1));
    EXPECT_EQ(pane->model().selectedID(), idOfRow(1));
    // Four pixels above the viewport's bottom edge. The assertion makes sure that the two rows
    // don't reach that far, else the press would land on a row.
    const QPoint below(centreOfRow(1).x(), list->viewport()->height() - 4);
    ASSERT_FALSE(list->indexAt(below).isValid());
    mouse(QEvent::MouseButtonPress, below);
    EXPECT_EQ(pane->model().selectedID(), std::nullopt);
    // The press has decided the drag: moving over row 0 and releasing there must not select it.
    mouse(QEvent::MouseMove, centreOfRow(0));
    mouse(QEvent::MouseButtonRelease, centreOfRow(0));
    EXPECT_EQ(pane->model().selectedID(), std::nullopt);
    EXPECT_EQ(highlighted(), 0);
}

TEST_F(CachingSettingsPaneTest, ARunningActivityShowsItsProgressAndAStopButton)
{
    auto cache = addCache("Photos");
    auto quiet = addCache("Mail");
    pane->resize(640, 600);
    pane->show();
    auto activity = ActivityItem::create(cache->id, "Photos", "Cached", "Caching", ActivityItem::Image::cache, false,
                                         {}, services.activities);
    int cancels = 0;
    // Of the two activities only this one gets a cancel function, so only its row may offer the
    // button.
    activity->setCancelFunc([&](ActivityItem&) { ++cancels; });
    auto waiting = ActivityItem::create(quiet->id, "Mail", "Cached", "Caching", ActivityItem::Image::cache, false, {},
                                        services.activities); // nothing can stop it
    run.loop->runUntilIdle(); // the items register on the main queue
    pane->appeared();
    auto* list = pane->cacheList();
    // The progress views are not Qt meta-objects: found by their C++ type.
    const auto progressViews = [&] {
        // The views of finished activities would still be counted until their deferred deletion is
        // carried out.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return std::ranges::count_if(pane->findChildren<QWidget*>(),
                                     [](QWidget* view) { return dynamic_cast<ActivityProgressDetails*>(view); });
    };
    // Both activities show progress, whether or not they can be stopped.
    EXPECT_EQ(progressViews(), 2);
    auto* cannotStop = child<QToolButton>("cacheCancelButton-Mail");
    // Either no button at all or a hidden one will do.
    EXPECT_TRUE(!cannotStop || !cannotStop->isVisibleTo(pane.get()));
    auto* stop = child<QToolButton>("cacheCancelButton-Photos");
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(stop->isVisibleTo(pane.get()));
    EXPECT_EQ(stop->toolTip(), "Stop updating this cache");
    EXPECT_EQ(stop->accessibleName(), "Stop updating this cache");
    // There are two caches, so if Photos isn't at row 0 it is at row 1. The button must lie within
    // that row and not the other.
    const int row = pane->model().caches()[0]->id == cache->id ? 0 : 1;
    EXPECT_TRUE(list->visualRect(list->model()->index(row, 0)).contains(stop->geometry()));

    stop->setFocus(); // a control of its own: the keyboard reaches it
    // A Qt button goes down when Space is pressed and clicks when it is released, so both events
    // are sent; together they make one click and one cancel.
    for (auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent space(type, Qt::Key_Space, Qt::NoModifier, " ");
        QApplication::sendEvent(stop, &space);
    }
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(activity->hasCanceled());
    EXPECT_FALSE(stop->isVisibleTo(pane.get())); // the badge "Cancelling…" stands in its place

    // The loop runs between the removals and the reload, so that work queued by them is done
    // before the model looks again.
    activity->remove();
    waiting->remove();
    run.loop->runUntilIdle();
    pane->model().reload();
    EXPECT_EQ(progressViews(), 0);
}

TEST_F(CachingSettingsPaneTest, OnlyFilesAreTakenByADropAndTheListShowsIt)
{
    // isVisible() is true only if the pane itself is shown, unlike isVisibleTo(), so the checks of
    // the border need show().
    pane->resize(640, 600);
    pane->show();
    pane->appeared();
    auto* border = child<QWidget>("dropTargetBorder");
    ASSERT_NE(border, nullptr);
    // A web address is refused and leaves the border hidden; the local folder after it is accepted
    // and brings the border up.
    EXPECT_FALSE(draggedOver({QUrl("https://example.org/page")}));
    EXPECT_FALSE(border->isVisible());
    EXPECT_TRUE(draggedOver({QUrl::fromLocalFile(QString::fromStdString(folder.path.string()))}));
    EXPECT_TRUE(border->isVisible());
    // Leaving without a drop must hide the border again.
    QDragLeaveEvent leave;
    QApplication::sendEvent(pane->cacheList()->viewport(), &leave);
    EXPECT_FALSE(border->isVisible());
}

} // namespace
} // namespace tarnivo
