#include "tests/window_ui/WindowTestSupport.h"

#include "content/client/ScrivletXPC.h"
#include "content/search/ContentSearchCommand.h"
#include "content/search/ContentSearchEngines.h"
#include "content/search/ContentSearchType.h"
#include "core/DefaultsStore.h"
#include "query/ui/AppleMLShowCategoriesVC.h"
#include "window/ui/QueryTextFieldViews.h"
#include "window/ui/QueryTextFieldsVC.h"
#include "window/ui/QueryWindowContent.h"
#include "window/ui/SearchArgumentsPopUp.h"

#include <QAction>
#include <QMenu>

namespace tarnivo {
namespace {

using test::WindowsTest;

QAction* actionTitled(QMenu* menu, const QString& title)
{
    emit menu->aboutToShow();
    for (auto* action : menu->actions()) {
        if (action->text() == title)
            return action;
        if (action->menu())
            if (auto* inner = actionTitled(action->menu(), title))
                return inner;
    }
    return nullptr;
}

TEST_F(WindowsTest, TheAddCriteriaPopUpTogglesACriterionAndSelectsThePartToChange)
{
    auto* window = QueryWindowController::newQueryWindow(environment);
    auto& popUp = window->windowContent().searchArgumentsPopUp();
    auto* input = window->windowContent().queryTextFieldsVC().searchInput();
    EXPECT_EQ(popUp.objectName(), "addCriteriaPopup");

    auto* larger = actionTitled(popUp.criteriaMenu(), "Size Larger Than");
    ASSERT_TRUE(larger);
    EXPECT_FALSE(larger->isChecked());
    larger->trigger();
    EXPECT_EQ(input->text(), ": larger than 100mb");
    EXPECT_EQ(input->selectedText(), "100mb");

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
    actionTitled(popUp.criteriaMenu(), "Image includes")->trigger();
    EXPECT_EQ(input->text(), ": image includes \"cat\"");
    actionTitled(popUp.criteriaMenu(), "Show Categories...")->trigger();
    ASSERT_TRUE(AppleMLShowCategoriesVC::shown());
    AppleMLShowCategoriesVC::shown()->close();
}

TEST_F(WindowsTest, TextContentOpensTheTextSearchPanelOverTheQuerysContentCommand)
{
    const auto extraction = std::make_shared<ScrivletXPC>();
    ContentSearchEngines::registerAll(extraction,
                                      std::make_shared<ContentSearchTypeSettings>(DefaultsStore::standard()));
    auto* window = QueryWindowController::newQueryWindow(environment);
    auto& popUp = window->windowContent().searchArgumentsPopUp();
    auto* input = window->windowContent().queryTextFieldsVC().searchInput();
    std::shared_ptr<ContentSearchCommand> shown;
    bool remove = false;
    popUp.presentTextSearch = [&](QWidget* parent, std::shared_ptr<ContentSearchCommand> command, auto handler) {
        EXPECT_EQ(parent, window);
        shown = command;
        command->wordsToSearchForString = "yearly total";
        command->removeCommand = remove;
        handler(command);
    };

    auto* content = actionTitled(popUp.criteriaMenu(), "Text Content...");
    ASSERT_TRUE(content);
    content->trigger();
    ASSERT_TRUE(shown);
    // A new command reads through the application's one client, not a client of its own.
    EXPECT_EQ(&shown->extractionClient(), extraction.get());
    EXPECT_EQ(input->text().toStdString(), ": " + shown->commandToString());

    // The panel gets the query's own content command back; Remove takes it out.
    remove = true;
    shown.reset();
    actionTitled(popUp.criteriaMenu(), "Text Content...")->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(input->text(), "");
}

} // namespace
} // namespace tarnivo
