/*
 * Ties the switch Logger::shouldLog to one window: showing it sets the switch and closing it
 * clears it, while a pre-release build leaves the switch alone here. The first show() creates the
 * controller, which then stays, so a later show() brings back the same window. The window reports
 * its closing to the controller through closeEvent.
 */
#include "shell/ui/LogWindowController.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

#include "core/ui/WindowFrame.h"
#include "platform/desktop/ui/Workspace.h"

namespace tarnivo {

namespace {

// The log text: the delete command empties all of it, whatever is selected.
class LogText final : public QPlainTextEdit {
  protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Caught before the base class, which does not delete in a read-only view. clear() still
        // works there, since read-only stops the user's edits and not the program's.
        if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Backspace) {
            clear();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
};

void scrollToEnd(QPlainTextEdit& text)
{
    text.moveCursor(QTextCursor::End);
    // Moving the cursor scrolls only as far as needed to make it visible; this puts the view at
    // the very bottom.
    text.verticalScrollBar()->setValue(text.verticalScrollBar()->maximum());
}

} // namespace

class LogWindowController::Window final : public QWidget {
  public:
    explicit Window(LogWindowController& controller) : controller(controller) {}

  protected:
    void closeEvent(QCloseEvent* event) override
    {
        controller.windowWillClose();
        QWidget::closeEvent(event);
    }

  private:
    LogWindowController& controller;
};

namespace {
LogWindowController* instance = nullptr;
}

LogWindowController* LogWindowController::existing()
{
    return instance;
}

LogWindowController* LogWindowController::show()
{
    if (!instance) {
        instance = new LogWindowController(); // kept for the rest of the run
        instance->windowDidLoad();
    } else {
        WindowFrame::bringForward(*instance->window_);
    }
    // Needed on this path too: windowDidLoad runs for the first show only, and closing the window
    // has switched logging off since.
    if (!isPreReleaseBuild)
        Logger::shouldLog = true;
    return instance;
}

// Window only stores the reference, so it can be given a controller that is still being
// constructed.
LogWindowController::LogWindowController() : window_(new Window(*this)), logTextView_(new LogText())
{
    window_->setWindowTitle("Log");
    WindowFrame::closesWithCloseKey(*window_);
    window_->resize(560, 360);
    logTextView_->setReadOnly(true);
    auto* reveal = new QPushButton("Show in File Manager");
    QObject::connect(reveal, &QPushButton::clicked, [this] { showLogsAction(); });
    // The layout is installed on the window, so adding the text view and the button makes them the
    // window's children, deleted with it.
    auto* layout = new QVBoxLayout(window_);
    layout->addWidget(logTextView_);
    layout->addWidget(reveal, 0, Qt::AlignRight);
}

QWidget* LogWindowController::window() const
{
    return window_;
}

void LogWindowController::windowDidLoad()
{
    scrollToEnd(*logTextView_);
    if (!isPreReleaseBuild)
        Logger::shouldLog = true;
    addToLogString(std::string("\n") + notice + "\n");
    // Focus given to the window passes to the text, so that the delete keys reach it.
    window_->setFocusProxy(logTextView_);
    window_->show();
    logTextView_->setFocus();
    window_->raise();
    window_->activateWindow();
}

void LogWindowController::windowWillClose()
{
    if (!isPreReleaseBuild)
        Logger::shouldLog = false;
}

void LogWindowController::addToLogString(const std::string& text)
{
    // Inserting happens at the cursor and replaces a selection. Without this move, text the user
    // has selected would be overwritten, or the new text would land in the middle.
    logTextView_->moveCursor(QTextCursor::End);
    logTextView_->insertPlainText(QString::fromStdString(text));
    scrollToEnd(*logTextView_);
}

void LogWindowController::showLogsAction()
{
    revealInFinder();
}

void revealInFinder(const Logger& logger)
{
    auto urls = logger.logUrls();
    if (!urls)
        return;
    // File managers open a window for every item they are asked to show; the previous log lies beside
    // today's, so one item gives one window with both in view.
    Workspace::activateFileViewerSelecting({urls->currentLogURL});
}

} // namespace tarnivo
