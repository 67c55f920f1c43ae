/*
 * Runs the single window that lists file changes as they happen. The constructor builds the strip
 * and starts the feed, which fills the browser's node model; the window appears only when the feed
 * reports success. On failure it closes and an alert follows. A file-level pointer remembers the
 * open window and is cleared on closing, so the next request makes a new one.
 */
#include "window/ui/DiskActivityWindow.h"

#include "core/MainQueue.h"
#include "core/ui/Alert.h"
#include "core/ui/WindowFrame.h"
#include "platform/volumes/DiskInfoManager.h"
#include "results/ui/ResultsOutlineView.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>

namespace tarnivo {

namespace {

DiskActivityWindow* sharedTimelineWindow = nullptr;

FSEventStream::Sources sources(const DiskActivityWindow::Environment& environment)
{
    if (const auto& given = environment.sources)
        return *given;
    std::vector<std::string> volumes;
    for (const auto& disk : DiskInfoManager::shared().volumes())
        volumes.push_back(disk.url);
    return DiskActivityFeed::systemSources(volumes);
}

} // namespace

DiskActivityWindow* DiskActivityWindow::shared() { return sharedTimelineWindow; }

DiskActivityWindow*
DiskActivityWindow::showTimelineWindow(const std::shared_ptr<const FileBrowserWindow::Environment>& browser,
                                       const Environment& environment)
{
    // An open window keeps the browser and sources it was made with; the arguments are ignored
    // here.
    if (sharedTimelineWindow) {
        WindowFrame::bringForward(*sharedTimelineWindow);
        return sharedTimelineWindow;
    }
    sharedTimelineWindow = new DiskActivityWindow(browser, environment);
    return sharedTimelineWindow;
}

DiskActivityWindow::DiskActivityWindow(std::shared_ptr<const FileBrowserWindow::Environment> browser,
                                       const Environment& environment)
    : FileBrowserWindow(std::move(browser), "", false),
      feed_(std::make_unique<DiskActivityFeed>(nodeModel(), sources(environment)))
{
    // The base class is built before feed_, which needs its nodeModel().
    setObjectName("diskActivityWindow");
    setWindowTitle("Disk Activity");

    auto* strip = new QWidget(this);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(8, 4, 8, 4);
    auto* pause = new QPushButton("Pause", strip);
    pause->setObjectName("pauseButton");
    auto* clear = new QPushButton("Clear", strip);
    clear->setObjectName("clearButton");
    row->addWidget(pause);
    row->addWidget(clear);
    row->addStretch(1);
    addTopStrip(strip);
    connect(pause, &QPushButton::clicked, this, [this, pause] { stopStartButton(*pause); });
    connect(clear, &QPushButton::clicked, this, [this] { clearButton(); });

    feed_->start([this](std::optional<FSEventStream::Error> failure) {
        if (failure) {
            close();
            // The alert is posted rather than run here, so its modal loop does not hold up this
            // callback. It captures a copy of the error and not the window, which may be gone by
            // then.
            MainQueue::post([error = *failure] { showError(error); });
            return;
        }
        show();
        raise();
        activateWindow();
        resultsOutlineViewVC().resultsOutlineView()->setFocus();
    });
}

DiskActivityWindow::~DiskActivityWindow()
{
    // A closed window may be destroyed after a new one has taken its place; without the comparison
    // its destructor would clear the pointer to the new one.
    if (sharedTimelineWindow == this)
        sharedTimelineWindow = nullptr;
}

void DiskActivityWindow::windowWillClose()
{
    FileBrowserWindow::windowWillClose();
    // Closes the feed at once rather than when the window is destroyed, which may be later.
    feed_->close();
    if (sharedTimelineWindow == this)
        sharedTimelineWindow = nullptr;
}

void DiskActivityWindow::stopStartButton(QPushButton& sender)
{
    // The feed answers with the button's next title; without one the button keeps its text.
    if (const auto title = feed_->stopStartButton())
        sender.setText(QString::fromStdString(*title));
}

void DiskActivityWindow::clearButton() { feed_->clearButton(); }

std::string DiskActivityWindow::informativeText(FSEventStream::Error error)
{
    switch (error) {
    case FSEventStream::Error::streamCreationFailed:
        return "The system's file-system notifications (inotify) could not be set up.";
    case FSEventStream::Error::startStreamFailed:
        return "Neither the home folder nor a mounted volume could be watched for changes.";
    }
    // Reached only by a value outside the enumerators above; the alert then has no further text.
    return {};
}

void DiskActivityWindow::showError(FSEventStream::Error error)
{
    auto box = Alert::alert("Sorry, the disk activity window could not be shown.", "OK", std::nullopt, std::nullopt,
                            informativeText(error));
    Alert::runModal(*box);
}

} // namespace tarnivo
