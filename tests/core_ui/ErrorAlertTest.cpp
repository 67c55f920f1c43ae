/*
 * Checks the message boxes built by Alert and the error alerts of GuruMeditation by working their
 * real buttons. A timer finds the open box and clicks it or sends it a key while the event loop
 * runs, and the outcome is read from the response, the clipboard and the day's log. The fixture
 * binds MainQueue to Qt's event loop, so an alert can also be raised from another thread.
 */
#include "core/ui/ErrorAlert.h"

#include <cerrno>
#include <thread>

#include <QClipboard>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/AtomicFile.h"
#include "core/Logger.h"
#include "core/MainQueue.h"
#include "core/ui/Alert.h"
#include "core/ui/QtMainQueue.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/core_ui/AlertTestSupport.h"

namespace tarnivo {
namespace {

class ErrorAlertTest : public test::WidgetsTest {
  protected:
    // The QApplication is a member of the base class, so it already exists when the queue is made.
    void SetUp() override { MainQueue::bind(std::make_shared<QtMainQueue>()); }
    void TearDown() override
    {
        MainQueue::unbind();
        // The flag is static and would otherwise stay on for the tests that follow.
        Logger::shouldLog = false;
    }

    // Posts a marker after the alert's own work and runs the loop until it has run.
    void drainMainQueue()
    {
        // An error that shows no box leaves nothing else to wait for. The marker relies on the
        // queue running work in the order it was posted.
        bool reached = false;
        MainQueue::post([&] { reached = true; });
        runUntil([&] { return reached; });
    }

    // A log that can't be read counts as empty, so a search in it finds nothing.
    std::string todaysLog() const
    {
        auto urls = Logger::shared().logUrls();
        return AtomicFile::read(urls->currentLogURL).value_or("");
    }

    test::ScopedXdg xdg;
};

std::vector<std::string> buttonTitles(QMessageBox& box)
{
    std::vector<std::string> titles;
    for (auto* button : box.buttons())
        titles.push_back(button->text().toStdString());
    // The box orders its buttons by the platform's layout; sorting makes the comparison
    // independent of that.
    std::sort(titles.begin(), titles.end());
    return titles;
}

TEST_F(ErrorAlertTest, AlertBuilderButtons)
{
    // The second case shows that the third button depends on the second: "Later" without an
    // alternate is left out.
    const struct {
        std::optional<std::string> alternate, other;
        std::vector<std::string> titles;
    } cases[] = {
        {std::nullopt, std::nullopt, {"Save"}},
        {std::nullopt, "Later", {"Save"}},
        {"Cancel", std::nullopt, {"Cancel", "Save"}},
        {"Cancel", "Later", {"Cancel", "Later", "Save"}},
    };
    for (const auto& c : cases) {
        auto box = Alert::alert("Save changes?", "Save", c.alternate, c.other);
        EXPECT_EQ(buttonTitles(*box), c.titles);
        EXPECT_EQ(box->text(), "Save changes?");
        EXPECT_EQ(box->informativeText(), "");
        EXPECT_EQ(box->defaultButton()->text(), "Save");
    }
    EXPECT_EQ(Alert::alert("m", "Save", std::nullopt, std::nullopt, "Details")->informativeText(), "Details");

    // Each button answers its place in the call, whatever the layout's order.
    for (auto [title, response] :
         {std::pair{"Save", Alert::Response::first}, std::pair{"Cancel", Alert::Response::second},
          std::pair{"Later", Alert::Response::third}}) {
        auto box = Alert::alert("m", "Save", std::string("Cancel"), std::string("Later"));
        // Has to exist before runModal, which blocks until the answerer's timer has clicked a
        // button.
        test::AlertAnswerer answerer(title);
        EXPECT_EQ(Alert::runModal(*box), response) << title;
    }
}

TEST_F(ErrorAlertTest, CopyDetailsPutsTheReportOnTheClipboardAndLogsIt)
{
    // The pass without logging comes first: the log file keeps its text, so a report written
    // earlier would still be found in it.
    for (bool logging : {false, true}) {
        Logger::shouldLog = logging;
        QGuiApplication::clipboard()->setText("before");
        test::AlertAnswerer answerer("Copy Details To Clipboard");
        // The thread is joined before the event loop runs, so showErrorAlert has to return without
        // waiting for the user's answer.
        std::thread([] { GuruMeditation::showErrorAlert(Error::posix(EACCES, "open")); }).join();
        runUntil([&] { return QGuiApplication::clipboard()->text() != "before"; });

        EXPECT_EQ(answerer.seen, std::vector<std::string>{"open: Permission denied"});
        const std::string report = QGuiApplication::clipboard()->text().toStdString();
        EXPECT_NE(report.find("File: ErrorAlertTest  Line: "), std::string::npos) << report;
        EXPECT_NE(report.find("Error Domain=POSIX Code=13 \"open: Permission denied\"\n"), std::string::npos);
        EXPECT_EQ(todaysLog().find("File: ErrorAlertTest") != std::string::npos, logging);
    }
}

TEST_F(ErrorAlertTest, OkAndCancellationsLeaveTheClipboardAlone)
{
    Logger::shouldLog = true;
    QGuiApplication::clipboard()->setText("before");
    test::AlertAnswerer answerer("OK");
    GuruMeditation::showErrorAlert(Error{"POSIX", EIO, "read failed"});
    // These three count as cancellations and show no box: ECANCELED, 3072 in NSCocoaErrorDomain,
    // and -128, here in the domain "Any". They stand between two real errors, so a box for one of
    // them would show up in the list of seen texts.
    GuruMeditation::showErrorAlert(Error{"POSIX", ECANCELED, "cancelled"});
    GuruMeditation::showErrorAlert(Error{"NSCocoaErrorDomain", 3072, "cancelled"});
    GuruMeditation::showErrorAlert(Error{"Any", -128, "cancelled"});
    GuruMeditation::showErrorAlert(Error{"POSIX", ENOSPC, "write failed"});
    drainMainQueue();
    runUntil([&] { return answerer.seen.size() == 2; });
    // One after the other, never one inside the other.
    EXPECT_EQ(answerer.seen, (std::vector<std::string>{"read failed", "write failed"}));
    EXPECT_EQ(answerer.mostOpenAtOnce, 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_EQ(todaysLog().find("error details"), std::string::npos);
}

TEST_F(ErrorAlertTest, ReturnDismissesWithOkAndCopiesNothing)
{
    Logger::shouldLog = true;
    QGuiApplication::clipboard()->setText("before");
    // Presses Return where the keyboard is, once the alert is up, and notes what it offered.
    QString defaultTitle;
    QStringList titlesLeftToRight;
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The key goes to the focus widget, so the press waits for a later tick until the box is
        // visible and something has the focus.
        if (!box || !box->isVisible() || !QApplication::focusWidget())
            return;
        // Stopped before the key is sent, so Return is pressed once. The wait below also reads
        // this as the sign that it happened.
        presser.stop();
        defaultTitle = box->defaultButton() ? box->defaultButton()->text() : QString();
        auto buttons = box->buttons();
        // Sorted by their x position within the box, since buttons() doesn't promise the order on
        // screen.
        std::sort(buttons.begin(), buttons.end(), [box](QAbstractButton* a, QAbstractButton* b) {
            return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
        });
        for (auto* button : buttons)
            titlesLeftToRight << button->text();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    presser.start(5);
    GuruMeditation::showErrorAlert(Error{"POSIX", EIO, "read failed"});
    // No modal widget is open before the alert appears either, so the stopped timer is needed to
    // tell "dismissed" from "not yet shown".
    runUntil([&] { return !presser.isActive() && !QApplication::activeModalWidget(); });

    EXPECT_EQ(defaultTitle.toStdString(), "OK");
    // The buttons keep their places: copying is still offered first.
    EXPECT_EQ(titlesLeftToRight.join(", ").toStdString(), "Copy Details To Clipboard, OK");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "before");
    EXPECT_EQ(todaysLog().find("error details"), std::string::npos);
}

} // namespace
} // namespace tarnivo
