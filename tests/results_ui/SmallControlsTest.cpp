/*
 * Exercises menu, button and tree-view helpers on live Qt widgets and checks what ends up shown.
 * Menus are driven by emitting aboutToShow or by popping them up, and buttons by sending events
 * and comparing grabbed pixels. Signals and sent events are delivered synchronously, so most
 * checks follow them directly; runUntil waits where the result arrives through the event loop.
 */
#include "results/ui/SmallControls.h"

#include "tests/core_ui/AlertTestSupport.h"

#include <QEnterEvent>
#include <QMenu>
#include <QStandardItemModel>
#include <QTextDocument>
#include <QTreeView>
#include <gtest/gtest.h>

namespace tarnivo {
namespace {

struct SmallControlsTest : test::WidgetsTest {};

TEST_F(SmallControlsTest, MenuCopierCopiesTitledItemsEachTime)
{
    QMenu source, target;
    target.addAction("Action");
    int triggeredC = 0;
    source.addAction("A");
    source.addAction("");
    source.addMenu("B");
    QAction* c = source.addAction("C");
    QObject::connect(c, &QAction::triggered, [&] { ++triggeredC; });
    // The source validates as it opens: the copies take the state it has then.
    int validations = 0;
    // Counts how often the source is told it is about to show. Odd counts enable C and even ones
    // disable it, so the first open sees it enabled and the second disabled. A copier that skipped
    // this signal, or emitted it twice per open, would fail the check.
    QObject::connect(&source, &QMenu::aboutToShow, [&] { c->setEnabled(++validations % 2 == 1); });
    PopupButtonMenuCopier copier(&target, &source);
    for (int open = 0; open < 2; ++open) {
        // The second pass expects the same four entries, so earlier copies must be replaced and
        // not added to.
        emit target.aboutToShow();
        std::vector<std::string> shown;
        for (QAction* action : target.actions())
            shown.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        EXPECT_EQ(shown, (std::vector<std::string>{"Action", "A", "-", "C"})) << open;
        EXPECT_EQ(target.actions().back()->isEnabled(), open == 0);
    }
    // A third open makes the count 3 and C enabled again; trigger() on a disabled action would do
    // nothing.
    emit target.aboutToShow();
    target.actions().back()->trigger();
    EXPECT_EQ(triggeredC, 1);

    // Without its source the menu keeps only its own first item.
    QMenu kept;
    kept.addAction("Action");
    kept.addAction("stale");
    // Lives on the heap so that it can be destroyed while the copier still refers to it.
    auto* gone = new QMenu;
    PopupButtonMenuCopier orphan(&kept, gone);
    delete gone;
    emit kept.aboutToShow();
    EXPECT_EQ(kept.actions().size(), 1);
}

TEST_F(SmallControlsTest, FirstItemButtonTriggersAndShowsNothing)
{
    QMenu menu;
    int triggered = 0;
    QObject::connect(menu.addAction("Quick Look"), &QAction::triggered, [&] { ++triggered; });
    CancelTrackingMenuDelegate delegate(&menu);
    // popup() returns at once, so the trigger and the closing are both awaited.
    menu.popup(QPoint(10, 10));
    runUntil([&] { return triggered == 1 && !menu.isVisible(); });
}

TEST_F(SmallControlsTest, PopUpButtonTitlesAndLabelDots)
{
    QMenu menu;
    QAction* first = menu.addAction("First");
    QAction* second = menu.addAction("Second");
    PopUpButtonTracking pullDown(true), popUp(false);
    pullDown.setMenu(&menu);
    popUp.setMenu(&menu);
    popUp.setSelectedAction(second);
    EXPECT_EQ(pullDown.shownTitle(), first->text());
    EXPECT_EQ(popUp.shownTitle(), "Second");

    // At its size hint the whole title shows: it draws as it does with room to spare.
    first->setText("A Longer Criteria Title");
    // Read after the text changes, so the hint has to follow the new title.
    const QSize hint = pullDown.sizeHint();
    // The crop ends where the title does, so differences further right don't count.
    const int titleEnd = 17 + pullDown.fontMetrics().horizontalAdvance(first->text());
    const auto titleArea = [&](int extra) {
        pullDown.resize(hint + QSize(extra, 0));
        return pullDown.grab().toImage().copy(0, 0, titleEnd, hint.height());
    };
    EXPECT_EQ(titleArea(0), titleArea(60));

    QTextDocument dots;
    dots.setHtml(FileLabelColorText::attrStringForColors({{255, 0, 0, 255}, {0, 0, 255, 255}}));
    EXPECT_EQ(dots.toPlainText(), QString("\u25C9\u25C9"));
    EXPECT_TRUE(FileLabelColorText::attrStringForColors({}).isEmpty());
}

TEST_F(SmallControlsTest, PopUpButtonFillsOnlyWhileThePointerIsOver)
{
    PopUpButtonTracking button(false);
    button.resize(120, 30);
    const auto middle = [&] { return button.grab().toImage().pixelColor(20, 15); };
    // Taken before any enter event, as the baseline for both comparisons.
    const QColor empty = middle();
    QEnterEvent enter(QPointF(20, 15), QPointF(20, 15), QPointF(20, 15));
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.mouseIsInside());
    EXPECT_NE(middle(), empty);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.mouseIsInside());
    EXPECT_EQ(middle(), empty);
}

TEST_F(SmallControlsTest, ExpandedItemsIsNoneWhenNothingIsExpanded)
{
    QStandardItemModel model;
    auto* parent = new QStandardItem("p");
    parent->appendRow(new QStandardItem("c"));
    model.appendRow(parent);
    // Stays collapsed, so the result must name only the expanded row.
    model.appendRow(new QStandardItem("q"));
    QTreeView view;
    view.setModel(&model);
    // With nothing expanded the result is an empty optional, not an empty vector.
    EXPECT_FALSE(expandedItems(view));
    view.expand(model.index(0, 0));
    const auto expanded = expandedItems(view);
    ASSERT_TRUE(expanded);
    EXPECT_EQ(*expanded, std::vector<QModelIndex>{model.index(0, 0)});
}

} // namespace
} // namespace tarnivo
