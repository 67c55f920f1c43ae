#include "shell/ui/LogWindowController.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "core/LogFunc.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/core_ui/AlertTestSupport.h"
#include "tests/core_ui/FakeFileManager.h"

namespace tarnivo {
namespace {

// The window lives for the process, as in the application: one test walks through its life.
class LogWindowControllerTest : public test::WidgetsTest {
  protected:
    void TearDown() override { Logger::shouldLog = false; }
    test::ScopedXdg xdg;
};

std::size_t occurrences(const QString& text, const QString& part)
{
    return static_cast<std::size_t>(text.count(part));
}

TEST_F(LogWindowControllerTest, TheWindowSwitchesLoggingAndRevealsTheLogsInOneFileManagerWindow)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    test::FakeFileManager fileManager;
    if (!fileManager.registered)
        GTEST_SKIP() << "the session has a file manager of its own";

    Logger::shouldLog = false;
    auto* controller = LogWindowController::show();
    ASSERT_TRUE(controller);
    EXPECT_TRUE(Logger::shouldLog);
    EXPECT_TRUE(controller->window()->isVisible());

    controller->window()->close();
    EXPECT_FALSE(Logger::shouldLog);
    EXPECT_EQ(LogWindowController::show(), controller);
    EXPECT_TRUE(Logger::shouldLog);
    // The desktop's close key closes it as the title bar's button does.
    runUntil([&] { return QApplication::activeWindow() == controller->window(); });
    QTest::keyClick(controller->logTextView(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_FALSE(Logger::shouldLog);
    EXPECT_EQ(LogWindowController::show(), controller);
    auto* text = controller->logTextView();
    EXPECT_EQ(occurrences(text->toPlainText(), LogWindowController::notice), 1u);
    EXPECT_TRUE(text->toPlainText().startsWith(QString("\n") + LogWindowController::notice + "\n"));

    // Appended text follows the notice; delete with a few characters selected empties all.
    controller->addToLogString("script done\n");
    EXPECT_TRUE(text->toPlainText().endsWith(QString(LogWindowController::notice) + "\nscript done\n"));
    QTextCursor cursor = text->textCursor();
    cursor.setPosition(2);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    text->setTextCursor(cursor);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(text, &press);
    EXPECT_EQ(text->toPlainText(), "");

    // One click asks the file manager for one window: today's log, which the previous one lies beside.
    for (auto* button : controller->window()->findChildren<QPushButton*>())
        if (button->text() == "Show in File Manager")
            button->click();
    runUntil([&] { return !fileManager.calls.empty(); });
    const auto urls = *Logger::shared().logUrls();
    auto uri = [](const std::filesystem::path& p) {
        return QUrl::fromLocalFile(QString::fromStdString(p.string()))
            .toString(QUrl::FullyEncoded)
            .toStdString();
    };
    EXPECT_EQ(fileManager.calls,
              (std::vector<std::vector<std::string>>{{uri(urls.currentLogURL)}}));

    // A pre-release build logs for the whole run: the window leaves the switch alone.
    LogWindowController::isPreReleaseBuild = true;
    controller->window()->close();
    EXPECT_TRUE(Logger::shouldLog);
    LogWindowController::show();
    EXPECT_TRUE(Logger::shouldLog);
    LogWindowController::isPreReleaseBuild = false;
}

} // namespace
} // namespace tarnivo
