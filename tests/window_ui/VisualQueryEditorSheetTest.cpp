#include "tests/window_ui/WindowTestSupport.h"

#include "content/client/ScrivletXPC.h"
#include "content/search/ContentSearchEngines.h"
#include "content/search/ContentSearchType.h"
#include "core/DefaultsStore.h"
#include "core/ui/Images.h"
#include "query/ExactNameCommand.h"
#include "tests/query/FakeScriptCatalog.h"
#include "window/ui/QueryEditorSheet.h"
#include "window/ui/QueryTextFieldViews.h"
#include "window/ui/QueryTextFieldsVC.h"
#include "window/ui/QueryWindowContent.h"
#include "window/ui/SearchArgumentsPopUp.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace tarnivo {
namespace {

using test::WindowsTest;

QPushButton* button(QWidget* in, const QString& title)
{
    for (auto* b : in->findChildren<QPushButton*>())
        if (b->text() == title)
            return b;
    return nullptr;
}

// Lays the sheet out and takes its picture, kept in TARNIVO_TEST_SHOTS when that names a folder.
QImage shot(QueryEditorSheet& sheet, const char* name)
{
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    const QImage image = sheet.grab().toImage();
    if (const char* folder = std::getenv("TARNIVO_TEST_SHOTS"))
        image.save(QString("%1/%2.png").arg(folder, name));
    return image;
}

bool holdsLabel(QWidget* in, const QString& text)
{
    for (auto* label : in->findChildren<QLabel*>())
        if (label->text() == text && label->isVisible())
            return true;
    return false;
}

TEST_F(WindowsTest, TheEditorSheetShowsTheQueryAsRowsAndOkWritesItBackWithoutASearch)
{
    ContentSearchEngines::registerAll(std::make_shared<ScrivletXPC>(),
                                      std::make_shared<ContentSearchTypeSettings>(DefaultsStore::standard()));
    auto* window = QueryWindowController::newQueryWindow(environment);
    auto& content = window->windowContent();
    content.queryTextFieldsVC().field()->setStringValue("report -old : max depth 3 locked content \"figures\"", false);
    auto* sheet = content.presentQueryEditor();
    ASSERT_TRUE(sheet);
    const auto image = shot(*sheet, "query-editor-rows");
    EXPECT_GE(image.width(), 740);
    EXPECT_GE(image.height(), 540);

    EXPECT_EQ(sheet->nameField()->text(), "report");
    EXPECT_EQ(sheet->excludeField()->text(), "old");
    EXPECT_TRUE(holdsLabel(sheet, "Name contains:"));
    EXPECT_TRUE(holdsLabel(sheet, "Name does not contain:"));
    EXPECT_TRUE(holdsLabel(sheet, "Maximum folder depth is"));
    ASSERT_EQ(sheet->commandRows().size(), 3u);
    // Top to bottom: the pop-up, the name row, the rows in display order (content last, taller), the buttons.
    const auto& rows = sheet->commandRows();
    EXPECT_LT(sheet->criteriaPopUp().geometry().bottom(), sheet->nameField()->geometry().top());
    EXPECT_LT(sheet->excludeField()->geometry().bottom(), rows[0]->geometry().top());
    EXPECT_EQ(rows[0]->height(), 35);
    EXPECT_EQ(rows[2]->height(), 160);
    EXPECT_LT(rows[2]->geometry().bottom(), button(sheet, "OK")->geometry().top());
    EXPECT_TRUE(button(sheet, "OK")->isDefault());
    EXPECT_LT(button(sheet, "Cancel")->geometry().left(), button(sheet, "OK")->geometry().left());

    // A row edit rewrites the working text; the window's field waits for OK.
    auto* depth = rows[0]->findChild<QSpinBox*>();
    ASSERT_TRUE(depth);
    depth->setValue(9);
    emit depth->editingFinished();
    QApplication::processEvents();
    EXPECT_NE(sheet->model()->query().baseString().find("max depth 9"), std::string::npos);
    EXPECT_EQ(content.queryTextFieldsVC().searchInput()->text().toStdString(),
              "report -old : max depth 3 locked content \"figures\"");
    sheet->excludeField()->setText("tmp");
    emit sheet->excludeField()->textEdited("tmp");
    button(sheet, "OK")->click();
    const auto written = content.queryTextFieldsVC().searchInput()->text().toStdString();
    EXPECT_EQ(written.substr(0, 17), "report -tmp : max");
    EXPECT_NE(written.find("max depth 9"), std::string::npos);
    EXPECT_FALSE(content.controller()->search().isSearching());
}

TEST_F(WindowsTest, ARowShowsItsRedRemoveButtonWhileTheMouseIsOverItAndItRemovesTheRowsCommand)
{
    auto* window = QueryWindowController::newQueryWindow(environment);
    auto& content = window->windowContent();
    content.queryTextFieldsVC().field()->setStringValue("report : max depth 3 locked", false);
    auto* sheet = content.presentQueryEditor();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowTitle(), "Edit Query");
    sheet->resize(800, 600);
    sheet->show();
    QApplication::processEvents();
    const auto rows = sheet->commandRows();
    ASSERT_EQ(rows.size(), 2u);
    auto* remove = rows[1]->findChild<QToolButton*>("removeRow");
    ASSERT_TRUE(remove);
    // The symbol's own picture, not the icon-view stand-in of an unknown symbol.
    EXPECT_NE(remove->icon().pixmap(16, 16).toImage(),
              Images::loadSymbol("square.grid.2x2").pixmap(16, 16).toImage());
    EXPECT_FALSE(remove->isVisible());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), rows[1]->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(rows[1], &enter);
    EXPECT_TRUE(remove->isVisible());
    EXPECT_FALSE(rows[0]->findChild<QToolButton*>("removeRow")->isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(rows[1], &leave);
    EXPECT_FALSE(remove->isVisible());

    QApplication::sendEvent(rows[1], &enter);
    QTest::mouseClick(remove, Qt::LeftButton);
    shot(*sheet, "query-editor-removed");
    EXPECT_EQ(sheet->model()->query().baseString(), "report : max depth 3");
    EXPECT_EQ(sheet->commandRows().size(), 1u);
    EXPECT_EQ(content.queryTextFieldsVC().searchInput()->text(), "report : max depth 3 locked");
    sheet->reject();
}

TEST_F(WindowsTest, TheNameRowsLabelFollowsTheTypedNameAndTheInsertWildcardMenu)
{
    auto* window = QueryWindowController::newQueryWindow(environment);
    auto& content = window->windowContent();
    content.queryTextFieldsVC().field()->setStringValue("-old", false);
    auto* sheet = content.presentQueryEditor();
    ASSERT_TRUE(sheet);
    sheet->show();
    QApplication::processEvents();
    auto* label = [&]() -> QLabel* {
        for (auto* l : sheet->findChildren<QLabel*>())
            if (l->text().startsWith("Name") && l->text() != "Name does not contain:")
                return l;
        return nullptr;
    }();
    ASSERT_TRUE(label);
    EXPECT_EQ(sheet->wildcardButton()->text(), "Insert Wildcard");
    EXPECT_EQ(sheet->wildcardButton()->width(), 160);
    auto* menu = sheet->wildcardButton()->menu();
    ASSERT_TRUE(menu);
    auto items = [&] {
        emit menu->aboutToShow();
        std::vector<std::pair<std::string, bool>> shown;
        for (auto* action : menu->actions())
            shown.emplace_back(action->text().toStdString(), action->isEnabled());
        return shown;
    };
    using Items = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(items(),
              (Items{{"contains", false}, {"is", true}, {"starts with", false}, {"ends with", false}}));

    const struct {
        const char* typed;
        const char* label;
    } typing[] = {{"rep", "Name contains:"}, {"*", "Name:"}};
    for (const auto& t : typing) {
        QTest::keyClicks(sheet->nameField(), t.typed);
        EXPECT_EQ(label->text(), t.label) << t.typed;
    }
    EXPECT_EQ(sheet->model()->query().baseString(), "rep* -old");
    EXPECT_EQ(items(), (Items{{"contains", true}, {"is", true}, {"starts with", true}, {"ends with", true}}));

    const struct {
        const char* item;
        const char* name;
        const char* label;
        bool exact;
    } choices[] = {
        {"ends with", "*rep", "Name:", false},
        {"is", "rep", "Name is:", true},
        // "contains" needs a "*" to take away, so the exact match is left through another mode.
        {"starts with", "rep*", "Name:", false},
        {"contains", "rep", "Name contains:", false},
    };
    for (const auto& c : choices) {
        items();
        for (auto* action : menu->actions())
            if (action->text() == c.item)
                action->trigger();
        EXPECT_EQ(sheet->nameField()->text(), c.name) << c.item;
        EXPECT_EQ(label->text(), c.label) << c.item;
        EXPECT_EQ(sheet->model()->query().findCommand<ExactNameCommand>() != nullptr, c.exact) << c.item;
    }
    // The minus words stay in their own field and reach the query on OK.
    EXPECT_EQ(sheet->excludeField()->text(), "old");
    EXPECT_EQ(sheet->model()->query().baseString(), "rep -old");
    sheet->reject();
}

TEST_F(WindowsTest, HelpButtonsOfRowsAndTheCommandReferenceOpenTheirDocuments)
{
    std::vector<std::string> opened;
    environment->showHelp = [&](const std::string& file) { opened.push_back(file); };
    auto* window = QueryWindowController::newQueryWindow(environment);
    auto& content = window->windowContent();
    content.queryTextFieldsVC().field()->setStringValue("report : max depth 3 show all files locked", false);
    auto* sheet = content.presentQueryEditor();
    ASSERT_TRUE(sheet);
    const auto& rows = sheet->commandRows();
    ASSERT_EQ(rows.size(), 3u);
    // "show all files" has no document, so its row has no help button.
    int buttons = 0;
    for (auto* row : rows)
        if (auto* help = row->findChild<QToolButton*>("rowHelp")) {
            ++buttons;
            help->click();
        }
    EXPECT_EQ(buttons, 2);
    std::sort(opened.begin(), opened.end());
    // A button that shows only its picture is named, for a screen reader, as its tooltip says.
    QList<QToolButton*> pictured = sheet->findChildren<QToolButton*>();
    pictured.push_back(content.findChild<QToolButton*>("historyPopup"));
    for (auto* button : pictured)
        if (button && !button->icon().isNull() && button->toolButtonStyle() == Qt::ToolButtonIconOnly) {
            EXPECT_FALSE(button->toolTip().isEmpty()) << button->objectName().toStdString();
            EXPECT_EQ(button->accessibleName(), button->toolTip()) << button->objectName().toStdString();
        }

    auto reference = [](SearchArgumentsPopUp& popUp) -> QAction* {
        emit popUp.criteriaMenu()->aboutToShow();
        for (auto* action : popUp.criteriaMenu()->actions())
            if (action->text() == "Show Command Reference")
                return action;
        return nullptr;
    };
    for (auto* popUp : {&sheet->criteriaPopUp(), &content.searchArgumentsPopUp()}) {
        auto* action = reference(*popUp);
        ASSERT_TRUE(action);
        EXPECT_TRUE(action->isEnabled());
        action->trigger();
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"Locked.md", "Maximum Folder Depth.md",
                                                "Quick Reference.2.md", "Quick Reference.2.md"}));
    sheet->reject();
}

TEST_F(WindowsTest, AScriptRowChoosesTheScriptAndEditsItsArguments)
{
    testing::FakeScriptCatalog::Uninstall uninstall;
    testing::FakeScriptCatalog::install({"/s/tidy.shell", "/s/Backup Photos.shell"});
    auto* window = QueryWindowController::newQueryWindow(environment);
    auto& content = window->windowContent();
    content.queryTextFieldsVC().field()->setStringValue("report : tidy a", false);
    auto* sheet = content.presentQueryEditor();
    ASSERT_TRUE(sheet);
    shot(*sheet, "query-editor-script");
    ASSERT_EQ(sheet->commandRows().size(), 1u);
    auto* row = sheet->commandRows()[0];
    EXPECT_TRUE(holdsLabel(row, "Run"));
    auto* scripts = row->findChild<QComboBox*>();
    auto* arguments = row->findChild<QLineEdit*>();
    ASSERT_TRUE(scripts && arguments);
    ASSERT_EQ(scripts->count(), 2);
    EXPECT_EQ(scripts->itemText(0), "backupphotos");
    EXPECT_EQ(scripts->currentText(), "tidy");
    EXPECT_EQ(arguments->placeholderText(), "Arguments");
    EXPECT_EQ(arguments->text(), "a");

    scripts->setCurrentIndex(0);
    emit scripts->activated(0);
    // The rows are made again for the new text.
    shot(*sheet, "query-editor-script-chosen");
    arguments = sheet->commandRows()[0]->findChild<QLineEdit*>();
    ASSERT_TRUE(arguments);
    arguments->setText("x \"y z\"");
    emit arguments->editingFinished();
    QApplication::processEvents();
    button(sheet, "OK")->click();
    EXPECT_EQ(content.queryTextFieldsVC().searchInput()->text().toStdString(), "report : backupphotos x \"y z\"");
    EXPECT_FALSE(content.controller()->search().isSearching());
}

TEST_F(WindowsTest, TheEmptyEditorSaysHowToAddCriteriaAndCancelKeepsTheField)
{
    auto* window = QueryWindowController::newQueryWindow(environment);
    auto& content = window->windowContent();
    content.queryTextFieldsVC().field()->setStringValue("report", false);
    auto* sheet = content.presentQueryEditor();
    shot(*sheet, "query-editor-empty");
    ASSERT_TRUE(sheet->emptyRowsLabel());
    EXPECT_EQ(sheet->emptyRowsLabel()->text(), "Choose \"Add Criteria\" to add extra options to your search.");
    EXPECT_TRUE(sheet->commandRows().empty());

    // The pop-up inside the editor adds a row; "Text Content" is a plain criterion here.
    auto* menu = sheet->criteriaPopUp().criteriaMenu();
    emit menu->aboutToShow();
    QAction* locked = nullptr;
    for (auto* action : menu->actions())
        if (action->text() == "Locked")
            locked = action;
    ASSERT_TRUE(locked);
    locked->trigger();
    QApplication::processEvents();
    shot(*sheet, "query-editor-one-row");
    EXPECT_EQ(sheet->model()->query().baseString(), "report : locked");
    EXPECT_EQ(sheet->commandRows().size(), 1u);
    EXPECT_FALSE(sheet->emptyRowsLabel());

    button(sheet, "Cancel")->click();
    EXPECT_EQ(content.queryTextFieldsVC().searchInput()->text(), "report");
}

} // namespace
} // namespace tarnivo
