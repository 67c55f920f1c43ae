/*
 * Drives the search panel and its text view with synthetic key presses and button clicks, then
 * reads the results from the shared command and from the list of commands handed back. Typing
 * changes the command at once, while OK and Remove hand it back and Cancel or Escape closes the
 * panel without doing so. The last test uses the text view alone, where a change callback takes
 * the place of the buttons.
 */
#include "content/ui/ContentSearchVC.h"

#include "core/DefaultsStore.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace tarnivo {

namespace {

// One application per test, made before and gone after its widgets.
struct Application {
    // QApplication keeps references to argc and argv, so they are members declared before it and
    // outlive it.
    int argc = 1;
    // Sixteen characters and the terminating NUL.
    char name[17] = "tests_content_ui";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
};

// Members are built from top to bottom and destroyed in reverse. The application therefore exists
// before the first widget, and the panel goes before the list its callback writes to.
struct Panel {
    Application application;
    DefaultsStore store{std::filesystem::path()};
    ContentSearchTypeSettings settings{store};
    std::shared_ptr<ContentSearchCommand> command = std::make_shared<ContentSearchCommand>(settings, nullptr);
    std::vector<std::shared_ptr<ContentSearchCommand>> handedBack;
    std::unique_ptr<ContentSearchVC> panel;

    // The flag is set before the panel is built, so the panel can take it into account from the
    // start. The callback captures this, so the object must stay where it was made.
    explicit Panel(bool existing = false)
    {
        command->wasExistingCommand = existing;
        panel = std::make_unique<ContentSearchVC>(nullptr, command,
                                                  [this](auto c) { handedBack.push_back(std::move(c)); });
        panel->show();
    }
    TextContentView& view() { return *panel->contentView(); }
};

// Key presses as the user makes them, so that edits count as the user's.
void key(QWidget* widget, int code, const QString& text = {})
{
    // sendEvent delivers before it returns and does not take ownership, so both events can live on
    // the stack.
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

void type(QWidget* widget, const QString& text)
{
    // Qt's codes for letter keys are those of the capitals, so "b" is sent with the code of "B"
    // and the text "b".
    for (const QChar c : text)
        key(widget, c.toUpper().unicode(), QString(c));
}

} // namespace

TEST(ContentSearchVC, OKNeedsTextAndHandsTheCommandBack)
{
    Panel p;
    EXPECT_EQ(p.panel->windowTitle(), "Text Search");
    EXPECT_FALSE(p.view().okButton()->isEnabled());
    EXPECT_FALSE(p.view().removeButton()->isEnabled()); // a new command
    // Return with no text must not get round the disabled OK button.
    key(p.view().containsField(), Qt::Key_Return);
    EXPECT_TRUE(p.handedBack.empty());
    type(p.view().containsField(), "budget");
    type(p.view().excludesField(), "draft");
    EXPECT_TRUE(p.view().okButton()->isEnabled());
    // Already updated before OK is clicked.
    EXPECT_EQ(p.command->wordsToSearchForString, "budget");
    p.view().okButton()->click();
    ASSERT_EQ(p.handedBack.size(), 1u);
    EXPECT_EQ(p.handedBack[0], p.command);
    EXPECT_EQ(p.command->wordsToExcludeString, "draft");
    EXPECT_FALSE(p.command->removeCommand);
    EXPECT_FALSE(p.panel->isVisible());
}

TEST(ContentSearchVC, RemoveAndCancel)
{
    {
        // Kept in its own block so that its application is gone before the loop makes another; Qt
        // allows one at a time.
        Panel existing(true);
        existing.view().removeButton()->click();
        ASSERT_EQ(existing.handedBack.size(), 1u);
        EXPECT_TRUE(existing.command->removeCommand);
    }

    for (const bool escape : {false, true}) {
        Panel p(true);
        // Gives the panel an edit, so that closing it is tested with a changed command.
        type(p.view().containsField(), "x");
        if (escape)
            key(p.panel.get(), Qt::Key_Escape);
        else
            p.view().cancelButton()->click();
        EXPECT_TRUE(p.handedBack.empty());
        EXPECT_FALSE(p.panel->isVisible());
    }
}

TEST(TextContentView, WithoutAWindowItHasNoButtonsAndEditsAtOnce)
{
    Application application;
    DefaultsStore store{std::filesystem::path()};
    ContentSearchTypeSettings settings{store};
    auto command = std::make_shared<ContentSearchCommand>(settings, nullptr);
    int changes = 0;
    TextContentView view(nullptr, command, [&] { ++changes; });
    view.show();
    EXPECT_EQ(view.okButton(), nullptr);
    type(view.containsField(), "ab");
    EXPECT_EQ(command->wordsToSearchForString, "ab");
    // One call for each character typed; the key releases add none.
    EXPECT_EQ(changes, 2);
}

} // namespace tarnivo
