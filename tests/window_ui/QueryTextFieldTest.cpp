/*
 * Types into query rows by sending key events and checks what follows: the completion in the field
 * under the input, the search calls, the undo history, the colouring, the focus marks, the stop
 * button and the prompt. The fixture gives each of its two rows a delegate that counts calls,
 * while both rows share one defaults store and one run loop. Time passes for the rows when a test
 * calls wait, so a check can sit just before or just after a delay without real waiting.
 */
#include "window/ui/QueryTextFieldsVC.h"

#include "tests/core/UtilsTestSupport.h"
#include "tests/core_ui/AlertTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

// Counts each call a field makes to its delegate, so a test can tell a stop, a search after a
// typing pause, a Return and a Tab without completion apart. It starts no search itself.
struct Window final : QueryFieldDelegate {
    int stops = 0, searches = 0, performs = 0, tabs = 0;
    void stopSearch() override { ++stops; }
    void doSearch() override { ++searches; }
    void performSearch() override { ++performs; }
    void tabKeyPressedFromSearchFieldWithNoCompletion() override { ++tabs; }
};

// Query rows in one shown window, with their timers on a manual clock.
class QueryRowTest : public test::WidgetsTest {
  protected:
    QueryRowTest()
    {
        // Stored before any row is built on these defaults, so a row finds the value whenever it
        // reads it.
        defaults.set("startSearchesAutomatically", true);
        auto* layout = new QVBoxLayout(&top);
        for (auto& row : rows) {
            QueryField::Environment environment;
            environment.defaults = &defaults;
            row = new QueryTextFieldsVC(environment, &top);
            layout->addWidget(row);
        }
        // Gives the focus a place to go outside the query rows.
        other = new QLineEdit(&top);
        layout->addWidget(other);
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i]->field()->setDelegate(windows[i]);
        top.resize(700, 200);
        top.show();
        top.activateWindow();
        QApplication::processEvents();
    }

    // Sends press and release straight to the target, whichever widget has the focus. The call
    // returns after both are handled, so a check may follow at once. Events sent this way skip
    // Qt's shortcut matching, which is why the shortcut check below sends its own
    // ShortcutOverride.
    static void key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(target, &release);
    }
    // Makes one key stroke per character, so each is an edit of its own. For Latin letters Qt's
    // key code is the upper-case character: 'a' goes out as Key_A with the text "a".
    static void type(QWidget* target, const QString& text)
    {
        for (QChar c : text)
            key(target, c.toUpper().unicode(), Qt::NoModifier, QString(c));
    }
    // The order matters: the clock moves first, then the loop runs what has come due, and last Qt
    // delivers the events that this caused, so the widgets are up to date on return. A wait of 0
    // still runs work that is already queued.
    void wait(double seconds)
    {
        main.clock->advance(seconds);
        main.loop->runUntilIdle();
        QApplication::processEvents();
    }
    QueryTextFieldWithBlobs* input(int row = 0) { return rows[row]->searchInput(); }
    QString below(int row = 0) { return rows[row]->searchInputBelowText()->text(); }

    // The order of these members matters. The store's path is taken from xdg, so xdg comes first,
    // and the store is declared before top because the rows, children that top deletes, hold a
    // pointer to it; members are destroyed in reverse order.
    test::ScopedXdg xdg;
    test::ScopedRunLoop main;
    DefaultsStore defaults{xdg.dir("config") / "defaults.json"};
    QWidget top;
    std::array<QueryTextFieldsVC*, 2> rows{};
    // The delegate at an index belongs to the row at the same index.
    std::array<std::shared_ptr<Window>, 2> windows{std::make_shared<Window>(), std::make_shared<Window>()};
    QLineEdit* other = nullptr;
};

} // namespace

TEST_F(QueryRowTest, TabTakesTheGreyCompletionAndTheTypingPauseSearches)
{
    type(input(), ": sma");
    // One stop for each typed character: colon, space, s, m and a make five.
    EXPECT_EQ(windows[0]->stops, 5);
    EXPECT_EQ(below(), ": smaller");
    // The five typed units are hidden, so of ": smaller" just "ller" is left to draw.
    EXPECT_EQ(rows[0]->field()->belowText().hiddenUnits, 5);
    key(input(), Qt::Key_Tab);
    EXPECT_EQ(input()->text(), ": smaller");
    // The completion used up the Tab, so the delegate hears nothing of it.
    EXPECT_EQ(windows[0]->tabs, 0);
    wait(0.7);
    // The pause after the last edit yields a single search, not one for each character.
    EXPECT_EQ(windows[0]->searches, 1);

    // Escape stops completing until the next edit: Tab moves on instead.
    type(input(), " and sma");
    key(input(), Qt::Key_Escape);
    EXPECT_EQ(below(), "");
    key(input(), Qt::Key_Tab);
    EXPECT_EQ(windows[0]->tabs, 1);
    EXPECT_EQ(input()->text(), ": smaller and sma");
    type(input(), "l");
    EXPECT_FALSE(below().isEmpty());

    // Alt+Left is consumed: the caret stays.
    const int caret = input()->cursorPosition();
    key(input(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(input()->cursorPosition(), caret);
    EXPECT_EQ(below(), "");
    key(input(), Qt::Key_Return);
    EXPECT_EQ(windows[0]->performs, 1);

    // No shortcut of the window takes the field's keys from it; Escape and Return go on to the window.
    for (auto [code, modifiers] : {std::pair{Qt::Key_Escape, Qt::NoModifier}, {Qt::Key_Return, Qt::NoModifier},
                                   {Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_Left, Qt::AltModifier},
                                   {Qt::Key_Backspace, Qt::AltModifier}}) {
        QKeyEvent override(QEvent::ShortcutOverride, code, modifiers);
        // A Qt event starts out accepted, so it is set to ignored first; otherwise the check would
        // pass even if the field did nothing. Accepting a ShortcutOverride makes Qt deliver the
        // key as an ordinary press instead of running a shortcut.
        override.ignore();
        QApplication::sendEvent(input(), &override);
        EXPECT_TRUE(override.isAccepted()) << code;
    }
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(input(), &escape);
    // The event was made accepted, so finding it ignored shows that the field passed the key on.
    EXPECT_FALSE(escape.isAccepted());
}

TEST_F(QueryRowTest, ACompletionGoesAfterFiveSecondsOnTheKeyOfAllWindows)
{
    // In seconds on the manual clock, row 0 is typed at 0 and row 1 at 0.5. At 5.1 the first row's
    // five seconds are over, yet its completion stands, because the second row's edit replaced the
    // removal pending under the shared key. At 5.6 that removal runs and clears row 1 alone.
    type(input(0), ": sma");
    wait(0.5);
    type(input(1), ": bigg");
    wait(4.6);
    EXPECT_EQ(below(0), ": smaller");
    EXPECT_EQ(below(1), ": bigger");
    wait(0.5);
    EXPECT_EQ(below(1), "");
    EXPECT_EQ(below(0), ": smaller");
    // Only the second window searched: its edit replaced the first's pending start.
    EXPECT_EQ(windows[0]->searches, 0);
    EXPECT_EQ(windows[1]->searches, 1);
}

TEST_F(QueryRowTest, UndoKeysReachTheFieldsOwnHistory)
{
    type(input(), "abc");
    // Typing becomes an undo step once it pauses, so there is nothing to undo yet. The argument
    // false asks about undo, true about redo.
    EXPECT_FALSE(input()->validateUndoAction(false));
    wait(0.7);
    EXPECT_TRUE(input()->validateUndoAction(false));
    // A second pause makes a second step, so the first undo takes back "d" and the next one the
    // whole of "abc", not single letters.
    type(input(), "d");
    wait(0.7);
    key(input(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(input()->text(), "abc");
    key(input(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(input()->text(), "");
    EXPECT_TRUE(input()->validateUndoAction(true));
    key(input(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(input()->text(), "abc");
    // The four stops come from typing a, b, c and d.
    EXPECT_EQ(windows[0]->stops, 4) << "undo and redo neither stop nor start a search";

    // The context menu's Undo works on the same history.
    auto undoItem = [](QMenu& menu) -> QAction* {
        // Compares the start of the label, since Qt's own menu text can carry the shortcut after
        // it.
        for (QAction* action : menu.actions())
            if (action->text().startsWith(QLineEdit::tr("&Undo")))
                return action;
        return nullptr;
    };
    std::unique_ptr<QMenu> menu(input()->createQueryContextMenu());
    ASSERT_TRUE(undoItem(*menu));
    EXPECT_TRUE(undoItem(*menu)->isEnabled());
    undoItem(*menu)->trigger();
    EXPECT_EQ(input()->text(), "");
    // The menu is made anew because its item states are those at its creation; with the only
    // remaining step undone, Undo is now disabled.
    menu.reset(input()->createQueryContextMenu());
    EXPECT_FALSE(undoItem(*menu)->isEnabled());
}

TEST_F(QueryRowTest, UnknownCommandWordsTurnRedOnScreen)
{
    // Renders the input and counts clearly red pixels. The limits leave room for the blended edges
    // of letters, while black, grey and white pixels fail them.
    auto redPixels = [this] {
        const QImage image = input()->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.red() > 180 && c.green() < 120 && c.blue() < 120;
            }
        return count;
    };
    type(input(), "notes : qqqq");
    // The two waits enclose the moment of colouring: at 2.9 seconds after the last key no red is
    // there, at 3.1 it is. The selection in between covers "tes" of "notes", characters 2 to 4,
    // and must come through the recolouring.
    wait(2.9);
    EXPECT_EQ(redPixels(), 0);
    input()->setSelection(2, 3);
    wait(0.2);
    EXPECT_GT(redPixels(), 10);
    // Colouring keeps the user's selection.
    EXPECT_EQ(input()->selectedText(), "tes");
}

TEST_F(QueryRowTest, TheFieldUnderDrawsOnlyTheUntypedPartAndTheHintAfterIt)
{
    auto* field = rows[0]->searchInputBelowText();
    // Columns that carry ink, left and right of where the hint starts.
    auto inkLeftRight = [field] {
        const QImage image = field->grab().toImage();
        // The bottom right pixel is taken as the background colour, so nothing may be drawn in
        // that corner.
        const QColor background = image.pixelColor(image.width() - 1, image.height() - 1);
        const int hintX = static_cast<int>(field->extraTextOrigin().x());
        std::pair<int, int> ink{0, 0};
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != background)
                    (x < hintX ? ink.first : ink.second)++;
        return ink;
    };
    // The second value is the number of leading units to hide: with 2 nothing of "sa" is left, and
    // just the hint "Safari" shows behind its dash.
    field->showBelow({"sa", 2, "Safari"});
    EXPECT_EQ(field->displayText(), QString::fromUtf8("— Safari"));
    auto [left, right] = inkLeftRight();
    EXPECT_EQ(left, 0) << "the typed part is drawn clear";
    EXPECT_GT(right, 10);
    field->showBelow({"sa", 2, ""});
    EXPECT_EQ(inkLeftRight(), std::pair(0, 0));
    // A text past the edge starts where a short one does, under the input's.
    auto firstInkColumn = [](QWidget* widget) {
        const QImage image = widget->grab().toImage();
        const QColor background = image.pixelColor(image.width() - 1, image.height() - 1);
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixelColor(x, y) != background)
                    return x;
        return -1;
    };
    field->showBelow({std::string(200, 'w'), 0, ""});
    rows[1]->searchInputBelowText()->showBelow({"w", 0, ""});
    // Checked first, since two blank fields would both give -1 and make the next comparison pass.
    EXPECT_NE(firstInkColumn(field), -1);
    EXPECT_EQ(firstInkColumn(field), firstInkColumn(rows[1]->searchInputBelowText()));
}

TEST_F(QueryRowTest, BorderShowsTheFocusAndTheModeButtonCycles)
{
    input()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(rows[0]->border()->showsFocus());
    other->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(rows[0]->border()->showsFocus());

    QStringList titles;
    for (int click = 0; click < 3; ++click) {
        rows[0]->modeButton()->click();
        titles << rows[0]->modeButton()->text();
    }
    EXPECT_EQ(titles, (QStringList{"content", "any", "name"}));

    // The buttons that Tab reaches show the keyboard focus: the mode button's outline thickens, the
    // flat start/stop button stands out as a button.
    const auto outline = [](QWidget* button) {
        const QImage image = button->grab().toImage();
        const QColor highlight = button->palette().color(QPalette::Highlight);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) == highlight;
        return count;
    };
    auto* mode = rows[0]->modeButton();
    const int unfocused = outline(mode);
    mode->setFocus();
    QApplication::processEvents();
    EXPECT_GT(outline(mode), unfocused + 10);
    rows[0]->field()->searchStarted();
    // No time passes, but the work queued by the start runs, and the button is brought up to date.
    wait(0);
    auto* button = rows[0]->stopStartButton();
    EXPECT_TRUE(button->isFlat());
    button->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(button->isFlat());
    input()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(button->isFlat());
}

TEST_F(QueryRowTest, TheStopButtonLiesInTheInputWithTheArrowPointer)
{
    auto* button = rows[0]->stopStartButton();
    rows[0]->field()->searchStarted();
    wait(0);
    ASSERT_TRUE(button->isVisible());
    // The pointer is the I-beam over the input and the arrow over the button in it.
    EXPECT_EQ(input()->cursor().shape(), Qt::IBeamCursor);
    // Both geometry and childAt use the input's coordinates, because the button is a child of the
    // input.
    EXPECT_EQ(input()->childAt(button->geometry().center()), button);
    EXPECT_TRUE(input()->rect().contains(button->geometry()));
    EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
    // The typed text and the completion stop short of it.
    EXPECT_GE(input()->textMargins().right(), button->width());
    // Equal right margins keep the completion lined up with the typed text.
    EXPECT_EQ(rows[0]->searchInputBelowText()->textMargins().right(), input()->textMargins().right());
    button->click();
    EXPECT_EQ(windows[0]->stops, 1);

    rows[0]->field()->searchStopped();
    wait(0);
    EXPECT_FALSE(button->isVisible());
    // With the button hidden the text gets the full width back.
    EXPECT_EQ(input()->textMargins().right(), 0);
}

TEST_F(QueryRowTest, ThePromptShowsUnderEnglishOrNoInputMethod)
{
    // The input method depends on the machine running the test, so the expected prompt is worked
    // out from the current one instead of being fixed.
    const bool english = isEnglishBasedInputSource(QueryTextFieldsVC::getCurrentInputSourceID());
    EXPECT_EQ(below(), english ? "Search" : "");
    type(input(), "a");
    EXPECT_EQ(below(), "");
}

} // namespace tarnivo
