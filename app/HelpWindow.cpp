/*
 * Shows the help documents in a window with a list of titles beside a Markdown viewer. show()
 * makes the window or brings the open one forward; the constructor reads the folder's names once
 * and fills the list, and from then on a change of the current row loads that document. A
 * file-level pointer holds the open window and is cleared on closing, so the next show() builds a
 * fresh one.
 */
#include "app/HelpWindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QSplitter>
#include <QTextBrowser>

#include "app/HelpFiles.h"
#include "core/ui/WindowFrame.h"

// The documents are compiled into this library, which nothing else references.
static void registerHelpFiles()
{
    // Q_INIT_RESOURCE must not be used inside a namespace, which is why this function stands
    // outside tarnivo.
    Q_INIT_RESOURCE(help_files);
}

namespace tarnivo {

namespace {
HelpWindow* openWindow = nullptr;
}

HelpWindow* HelpWindow::show(const std::optional<std::string>& fileName, const QString& folder)
{
    static const bool registered = (registerHelpFiles(), true);
    (void)registered;
    if (!openWindow)
        openWindow = new HelpWindow(folder, fileName);
    WindowFrame::bringForward(*openWindow);
    return openWindow;
}

HelpWindow* HelpWindow::shared()
{
    return openWindow;
}

HelpWindow::HelpWindow(const QString& folder, const std::optional<std::string>& fileName) : folder(folder)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Tarnivo Help");
    WindowFrame::closesWithCloseKey(*this);
    tableView = new QListWidget;
    tableView->setMinimumWidth(220);
    tableView->setMaximumWidth(300);
    textView = new QTextBrowser;
    textView->setOpenExternalLinks(true);
    // The documents are written for a light page whatever the desktop's colours.
    QPalette page = textView->palette();
    page.setColor(QPalette::Base, Qt::white);
    page.setColor(QPalette::Text, Qt::black);
    textView->setPalette(page);
    textView->document()->setDocumentMargin(15);
    auto* splitter = new QSplitter;
    splitter->addWidget(tableView);
    splitter->addWidget(textView);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // A folder that is missing or cannot be listed gives an empty list.
    std::vector<std::string> names;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        names.push_back(name.toStdString());
    helpFiles = HelpFiles::listed(std::move(names));
    for (const std::string& name : helpFiles)
        tableView->addItem(QString::fromStdString(HelpFiles::title(name)));
    // Connected before the first row is set, so that this first selection loads its document
    // through the same path as a click.
    connect(tableView, &QListWidget::currentRowChanged, this, [this] { showSelectedHelpFile(); });
    if (!helpFiles.empty())
        tableView->setCurrentRow(int(HelpFiles::rowOf(helpFiles, fileName.value_or(std::string()))));
    resize(860, 600);
}

HelpWindow::~HelpWindow()
{
    if (openWindow == this)
        openWindow = nullptr;
}

void HelpWindow::closeEvent(QCloseEvent* event)
{
    // WA_DeleteOnClose deletes the window later, from the event loop. Clearing the pointer now
    // lets a show() in between build a new window, and the test in the destructor then leaves that
    // newer pointer alone.
    if (openWindow == this)
        openWindow = nullptr;
    QWidget::closeEvent(event);
}

void HelpWindow::showSelectedHelpFile()
{
    const int row = tableView->currentRow();
    // The row is -1 while nothing is current.
    if (row < 0 || std::size_t(row) >= helpFiles.size())
        return;
    QFile file(QDir(folder).filePath(QString::fromStdString(helpFiles[std::size_t(row)])));
    if (!file.open(QIODevice::ReadOnly))
        return; // an unreadable document is not shown
    textView->setMarkdown(QString::fromUtf8(file.readAll()));
    textView->moveCursor(QTextCursor::Start);
}

} // namespace tarnivo
