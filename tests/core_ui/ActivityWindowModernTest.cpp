/*
 * Drives the activity window with a registry, a settings store and a clock that belong to the
 * test. Items are created in the registry, the clock is moved by hand and the run loop drained;
 * the tests then read rows, labels and buttons from the widgets. The window is reached through a
 * static instance, so the fixture deletes it after each test.
 */
#include "core/ui/ActivityWindowModern.h"

#include <QLabel>
#include <QScreen>
#include <QProgressBar>
#include <QToolButton>

#include "core/ui/ElidedLabel.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/core_ui/AlertTestSupport.h"

namespace tarnivo {
namespace {

class ActivityWindowModernTest : public test::WidgetsTest {
  protected:
    void SetUp() override
    {
        // The shared clock outlives the fixture, so TearDown has to put the system clock back.
        Clock::setShared(main.clock);
        installActivityWindowHooks(*registry);
    }
    void TearDown() override
    {
        // This runs before the fixture's members are destroyed, so the window goes while the
        // registry and the store still exist. Deleting null does nothing when a test left no
        // window.
        delete ActivityWindowModern::instance();
        Clock::setShared(Clock::system());
    }

    std::shared_ptr<ActivityItem> makeItem(std::string title, bool autoShow = false)
    {
        auto item = ActivityItem::create(std::nullopt, std::move(title), "Cached", "Caching",
                                         ActivityItem::Image::cache, autoShow, {}, registry);
        // Draining the loop here lets ProgressDetails read the new item's row without moving the
        // clock.
        main.loop->runUntilIdle();
        return item;
    }
    // Moves the test's clock, not real time, and then runs the work the loop has ready.
    void advance(double seconds)
    {
        main.clock->advance(seconds);
        main.loop->runUntilIdle();
    }
    bool show(bool orderFront) { return ActivityWindowModern::show(orderFront, *registry, store); }

    static std::vector<std::string> rowTitles()
    {
        std::vector<std::string> titles;
        for (auto* row : ActivityWindowModern::instance()->rows())
            titles.push_back(row->item()->displayTitle());
        return titles;
    }
    static QToolButton* cancelButton(ActivityRow* row)
    {
        return row->findChild<QToolButton*>("activityCancelButton");
    }
    // Gives the texts a user could read in the widget, leaving out labels that hold a picture or
    // nothing. isVisibleTo tells whether a label would show if the widget did, so this also works
    // on a widget that was never shown. A tooltip is taken before the text, since a label with cut
    // text can carry the whole of it there.
    static std::vector<std::string> visibleTexts(QWidget* widget)
    {
        std::vector<std::string> texts;
        for (auto* label : widget->findChildren<QLabel*>())
            if (label->isVisibleTo(widget) && label->pixmap().isNull() &&
                (!label->text().isEmpty() || !label->toolTip().isEmpty()))
                texts.push_back(label->toolTip().isEmpty() ? label->text().toStdString()
                                                           : label->toolTip().toStdString());
        return texts;
    }

    test::ScopedRunLoop main;
    // Declared before the store, whose path is built from it, and so destroyed after it.
    test::TempFolder folder;
    DefaultsStore store{folder.path / "defaults.json"};
    std::shared_ptr<ActivityController> registry = ActivityController::make();
};

TEST_F(ActivityWindowModernTest, ShowAnswersWhetherTheWindowWasHidden)
{
    EXPECT_TRUE(show(false));
    auto* window = ActivityWindowModern::instance();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Activity");
    EXPECT_FALSE(show(false));
    EXPECT_FALSE(show(true));
    EXPECT_EQ(ActivityWindowModern::instance(), window);

    // The user closes it: a manual close, the frame kept, the next show builds a new window.
    window->resize(500, 300);
    window->close();
    EXPECT_EQ(ActivityWindowModern::instance(), nullptr);
    EXPECT_TRUE(registry->windowClosedManually());
    EXPECT_TRUE(store.data(ActivityWindowModern::frameAutosaveName).has_value());
    EXPECT_TRUE(show(false));
    EXPECT_FALSE(registry->windowClosedManually());
    // The new window gets its size from the frame stored at the close.
    EXPECT_EQ(ActivityWindowModern::instance()->size(), QSize(500, 300));
}

TEST_F(ActivityWindowModernTest, RowsFollowTheRegistryAndCancelButtonsTheOwners)
{
    // One item exists before the window and one comes after it, so rows are checked for both
    // cases.
    auto plain = makeItem("Searching Home");
    show(false);
    auto cancellable = makeItem("Caching Disk");
    int cancels = 0;
    cancellable->setCancelFunc([&](ActivityItem&) { ++cancels; });
    advance(0.3); // the registry's coalesced update
    EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Searching Home", "Caching Disk"}));

    auto rows = ActivityWindowModern::instance()->rows();
    // This item has no cancel function, so its button stays hidden.
    EXPECT_FALSE(cancelButton(rows[0])->isVisibleTo(rows[0]));
    ASSERT_TRUE(cancelButton(rows[1])->isVisibleTo(rows[1]));
    cancelButton(rows[1])->click();
    advance(0.3);
    EXPECT_EQ(cancels, 1);
    // A cancelled item keeps its row, without the button, until its owner removes it.
    EXPECT_EQ(ActivityWindowModern::instance()->rows()[1], rows[1]);
    EXPECT_FALSE(cancelButton(rows[1])->isVisibleTo(rows[1]));

    // Unlike the added item above, a removed one needs no clock advance here: draining the loop is
    // enough for its row to go.
    cancellable->remove();
    main.loop->runUntilIdle();
    EXPECT_EQ(rowTitles(), std::vector<std::string>{"Searching Home"});
}

TEST_F(ActivityWindowModernTest, ProgressDetails)
{
    show(false);
    auto item = makeItem("Caching Disk");
    auto* row = ActivityWindowModern::instance()->rows().at(0);
    auto* bar = row->findChildren<QProgressBar*>().at(0);
    // No total has been set yet, so there is no progress to draw.
    EXPECT_FALSE(bar->isVisibleTo(row));
    EXPECT_EQ(visibleTexts(row), std::vector<std::string>{"Caching Disk"});

    item->setCompletedUnitCount(12);
    item->setTotalUnitCount(100);
    item->setCurrentItemTarget("/home/u/Report.pdf");
    item->setStatusNote("Paused while searching");
    advance(1);
    item->save();
    main.loop->runUntilIdle();
    EXPECT_TRUE(bar->isVisibleTo(row));
    // The bar has ten steps to a percent: 12 of 100 is 12.0%, which gives 120.
    EXPECT_EQ(bar->value(), 120);
    EXPECT_EQ(visibleTexts(row),
              (std::vector<std::string>{"Caching Disk", "12 of 100 items. 12.0%", "Paused while searching",
                                        "Current Item: Caching: Report.pdf"}));

    // Reserved space: the note stands where the current item was.
    ActivityProgressDetails reserved(item, true);
    EXPECT_EQ(visibleTexts(&reserved),
              (std::vector<std::string>{"12 of 100 items. 12.0%", "Paused while searching", "0.0%"}));
}

TEST_F(ActivityWindowModernTest, NamesAreCutOnlyWhenTheWindowHasNoRoomAndTheWindowIsOnScreen)
{
    show(false);
    auto* window = ActivityWindowModern::instance();
    auto item = makeItem("Caching Disk");
    item->setTotalUnitCount(10);
    item->setCurrentItemTarget("/home/u/Current Budget Report for the family.rtf");
    advance(1);
    item->save();
    main.loop->runUntilIdle();
    window->resize(700, window->height());
    // Lets the layout hand the labels their new widths before their texts are read.
    QApplication::processEvents();
    // Lists the full names of visible labels whose shown text was cut; an empty list means
    // everything fits.
    const auto shown = [window] {
        std::vector<std::string> cut;
        for (auto* child : window->findChildren<QLabel*>())
            if (auto* label = dynamic_cast<ElidedLabel*>(child);
                label && label->isVisibleTo(window) && label->text() != label->fullText())
                cut.push_back(label->fullText().toStdString());
        return cut;
    };
    EXPECT_EQ(shown(), std::vector<std::string>{});
    window->resize(200, window->height());
    QApplication::processEvents();
    EXPECT_FALSE(shown().empty());

    // One screen that holds the whole frame is enough, and the return then ends the test. Leaving
    // the loop is the failure.
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(window->frameGeometry()))
            return;
    ADD_FAILURE() << "the window lies outside every screen";
}

TEST_F(ActivityWindowModernTest, TheRegistryOpensAndClosesTheWindowForLongWork)
{
    auto item = makeItem("Caching Disk", true);
    // 1.9 and then 0.2 seconds make 2.1, so the window has to open between 1.9 and 2.1 seconds
    // after the item was made.
    advance(1.9);
    EXPECT_EQ(ActivityWindowModern::instance(), nullptr);
    advance(0.2);
    ASSERT_NE(ActivityWindowModern::instance(), nullptr);
    EXPECT_TRUE(item->didAutoShowController());
    // The window was opened for this item, so it closes again when the item goes.
    item->remove();
    main.loop->runUntilIdle();
    EXPECT_EQ(ActivityWindowModern::instance(), nullptr);
}

} // namespace
} // namespace tarnivo
