/*
 * Checks the Add Criteria pop-up of a query window: its look, the criteria it writes into the
 * query field, the text search panel and the tag submenu. An item's action changes the field's
 * text or the controller's state, and the tests read both back right after the trigger. A handler
 * takes the panel's place, so the exchange of the content command runs without a dialog. Engines,
 * tags and settings that a menu relies on are set up before its window is made.
 */
#include "tests/window_ui/WindowTestSupport.h"

#include "content/client/ScrivletXPC.h"
#include "content/search/ContentSearchCommand.h"
#include "content/search/ContentSearchEngines.h"
#include "content/search/ContentSearchType.h"
#include "core/DefaultsStore.h"
#include "core/Logger.h"
#include "platform/tags/FileLabels.h"
#include "query/ui/AppleMLShowCategoriesVC.h"
#include "window/ui/QueryTextFieldViews.h"
#include "window/ui/QueryTextFieldsVC.h"
#include "window/ui/QueryWindowContent.h"
#include "window/ui/SearchArgumentsPopUp.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QMenu>

#include <algorithm>
#include <fstream>

namespace tarnivo {
namespace {

using test::actionTitled;
using test::WindowsTest;

TEST_F(WindowsTest, TheAddCriteriaPopUpTogglesACriterionAndSelectsThePartToChange)
{
    auto* window = QueryWindowController::newQueryWindow(environment);
    auto& popUp = window->windowContent().searchArgumentsPopUp();
    auto* input = window->windowContent().queryTextFieldsVC().searchInput();
    EXPECT_EQ(popUp.objectName(), "addCriteriaPopup");
    // A flat pull-down titled by its menu's first item, which the open menu leaves out.
    const PopUpButtonTracking& tracking = popUp;
    EXPECT_TRUE(tracking.pullsDown());
    // The first round looks at the pop-up before an opening, the second after one: opening must
    // neither change the title nor bring the hidden first item back.
    for (int open = 0; open < 2; ++open) {
        EXPECT_EQ(popUp.shownTitle(), "Add Criteria") << open;
        ASSERT_FALSE(popUp.criteriaMenu()->actions().isEmpty());
        EXPECT_FALSE(popUp.criteriaMenu()->actions().front()->isVisible());
        emit popUp.criteriaMenu()->aboutToShow();
    }
    // Its border fills while the pointer is over it.
    const QPoint inBorder(11, popUp.height() / 2);
    // The colour without the pointer, taken from a point 11 pixels in and halfway down; the same
    // point is read again once the pointer is inside. Enter and leave are sent by hand, so the
    // real pointer's place doesn't matter.
    const QColor outside = popUp.grab().toImage().pixelColor(inBorder);
    QEnterEvent enter(inBorder, inBorder, popUp.mapToGlobal(inBorder));
    QApplication::sendEvent(&popUp, &enter);
    EXPECT_TRUE(tracking.mouseIsInside());
    EXPECT_NE(popUp.grab().toImage().pixelColor(inBorder), outside);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&popUp, &leave);
    EXPECT_FALSE(tracking.mouseIsInside());

    auto* larger = actionTitled(popUp.criteriaMenu(), "Size Larger Than");
    ASSERT_TRUE(larger);
    EXPECT_FALSE(larger->isChecked());
    larger->trigger();
    EXPECT_EQ(input->text(), ": larger than 100mb");
    // The value is selected so that typing replaces it and leaves the rest of the criterion alone.
    EXPECT_EQ(input->selectedText(), "100mb");

    // Fetched again because the query has changed since; the item is now checked, and triggering
    // it a second time takes the criterion out.
    larger = actionTitled(popUp.criteriaMenu(), "Size Larger Than");
    EXPECT_TRUE(larger->isChecked());
    larger->trigger();
    EXPECT_EQ(input->text(), "");

    auto* tag = actionTitled(popUp.criteriaMenu(), "Other");
    ASSERT_TRUE(tag);
    tag->trigger();
    EXPECT_EQ(input->text(), ": tag other");

    EXPECT_FALSE(window->windowContent().controller()->soundexOn());
    actionTitled(popUp.criteriaMenu(), "Match Similar Sounding Words (Slow)")->trigger();
    EXPECT_TRUE(window->windowContent().controller()->soundexOn());
    EXPECT_TRUE(actionTitled(popUp.criteriaMenu(), "Match Similar Sounding Words (Slow)")->isChecked());

    // Image recognition's entries: a criterion, and the window of the labels it knows.
    input->setText("");
    // The field was emptied first, since ": tag other" from above would otherwise still stand in
    // the text.
    actionTitled(popUp.criteriaMenu(), "Image includes")->trigger();
    EXPECT_EQ(input->text(), ": image includes \"cat\"");
    actionTitled(popUp.criteriaMenu(), "Show Categories...")->trigger();
    ASSERT_TRUE(AppleMLShowCategoriesVC::shown());
    AppleMLShowCategoriesVC::shown()->close();
}

TEST_F(WindowsTest, TextContentOpensTheTextSearchPanelOverTheQuerysContentCommand)
{
    // Kept in a variable because its address is compared below with the client that the new
    // command uses.
    const auto extraction = std::make_shared<ScrivletXPC>();
    ContentSearchEngines::registerAll(extraction,
                                      std::make_shared<ContentSearchTypeSettings>(DefaultsStore::standard()));
    auto* window = QueryWindowController::newQueryWindow(environment);
    auto& popUp = window->windowContent().searchArgumentsPopUp();
    auto* input = window->windowContent().queryTextFieldsVC().searchInput();
    std::shared_ptr<ContentSearchCommand> shown;
    bool remove = false;
    // Takes the panel's place: fills in the command and hands it back before returning, so the
    // field is up to date once trigger() returns. It captures remove by reference, so the second
    // opening sees the value set later.
    popUp.presentTextSearch = [&](QWidget* parent, std::shared_ptr<ContentSearchCommand> command, auto handler) {
        EXPECT_EQ(parent, window);
        shown = command;
        command->wordsToSearchForString = "yearly total";
        command->removeCommand = remove;
        handler(command);
    };

    // What the panel hands back is logged.
    struct Entries final : LogDelegate {
        void logDidAppend(const std::string& entry) override { lines.push_back(entry); }
        std::vector<std::string> lines;
    };
    const auto entries = std::make_shared<Entries>();
    Logger::shared().addDelegate(entries);
    Logger::shouldLog = true;
    auto* content = actionTitled(popUp.criteriaMenu(), "Text Content...");
    ASSERT_TRUE(content);
    content->trigger();
    ASSERT_TRUE(shown);
    // The log entry may come after trigger() has returned, so it is waited for, with logging still
    // on.
    runUntil([&] {
        return std::ranges::any_of(entries->lines, [&](const std::string& line) {
            return line.find("text content: " + shown->debugDescription()) != std::string::npos;
        });
    });
    Logger::shouldLog = false;
    // A new command reads through the application's one client, not a client of its own.
    EXPECT_EQ(&shown->extractionClient(), extraction.get());
    EXPECT_EQ(input->text().toStdString(), ": " + shown->commandToString());

    // The panel gets the query's own content command back; Remove takes it out.
    remove = true;
    // Cleared so that the next assertion can't pass on the command of the first opening.
    shown.reset();
    actionTitled(popUp.criteriaMenu(), "Text Content...")->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(input->text(), "");
}

// The tag submenu: the standard labels with their dots, a separator, the known tags that are none of
// them, a separator and "Other".
TEST_F(WindowsTest, TheTagSubmenuSeparatesTheLabelsFromTheKnownTags)
{
    const auto tagged = xdg.root.path / "tagged.txt";
    std::ofstream(tagged) << "x";
    // setTagNames gives a value that tests true on failure. Where the tags can't be written,
    // tagging is false and the last check is left out; the comparison of the rows still holds.
    const bool tagging = !setTagNames(tagged.string(), {"Project", "red"});
    // The result isn't used. The call has the manager read the file's tags before the menu is
    // built from those it knows.
    LabelTagManager::shared().labels(tagged.string());
    auto* window = QueryWindowController::newQueryWindow(environment);
    auto* tags = actionTitled(window->windowContent().searchArgumentsPopUp().criteriaMenu(), "Label or Tag");
    ASSERT_TRUE(tags && tags->menu());
    emit tags->menu()->aboutToShow();
    std::vector<std::string> rows;
    // Turns the submenu into text: "--" for a separator, and " *" after a title that has an icon,
    // so the label Red reads "Red *".
    for (auto* action : tags->menu()->actions())
        rows.push_back(action->isSeparator() ? "--" : action->text().toStdString() + (action->icon().isNull() ? "" : " *"));
    std::vector<std::string> expected;
    // Starts at 1: the first entry of fileLabelNames() has no row in the submenu, and isLabel
    // passes over it too.
    for (std::size_t i = 1; i < fileLabelNames().size(); ++i)
        expected.push_back(fileLabelNames()[i] + " *");
    expected.push_back("--");
    const auto isLabel = [](const std::string& tag) {
        return std::any_of(fileLabelNames().begin() + 1, fileLabelNames().end(), [&](const std::string& name) {
            return QString::fromStdString(name).compare(QString::fromStdString(tag), Qt::CaseInsensitive) == 0;
        });
    };
    // Built from the manager's list because it may know other tags as well. "red" equals the label
    // Red when case is ignored and is left out; "Project" stays.
    for (const auto& tag : LabelTagManager::shared().tagsForDisplay())
        if (!isLabel(tag))
            expected.push_back(tag);
    // Expected even when no other tag is known, in which case two separators stand together.
    expected.push_back("--");
    expected.push_back("Other");
    EXPECT_EQ(rows, expected);
    if (tagging)
        EXPECT_NE(std::ranges::find(rows, "Project"), rows.end());
}

} // namespace
} // namespace tarnivo
