/*
 * Shows an error in a warning box and copies a detailed report when asked. The alert is posted to
 * the main queue and then passes through one process-wide queue, which shows the boxes in turn.
 */
#include "core/ui/ErrorAlert.h"

#include <deque>
#include <functional>
#include <string>

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include "core/GuruMeditation.h"
#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "core/ui/Alert.h"

namespace tarnivo::GuruMeditation {

namespace {

// Alerts raised close together are shown one after another, never one inside another's modal loop.
struct AlertQueue {
    std::deque<std::function<void()>> pending;
    bool showing = false;

    void run(std::function<void()> alert)
    {
        pending.push_back(std::move(alert));
        // A modal box runs the event loop, so another alert can arrive here while one shows; it is
        // left for the loop of the outer call.
        if (showing)
            return;
        showing = true;
        while (!pending.empty()) {
            // Taken out before it runs, since next() may add to the deque.
            auto next = std::move(pending.front());
            pending.pop_front();
            next();
        }
        showing = false;
    }
};

AlertQueue& alertQueue()
{
    static AlertQueue* queue = new AlertQueue();
    return *queue;
}

} // namespace

void showErrorAlert(const Error& error, GMTrace& trace, SourceLocation where)
{
    if (isUserCancellation(error))
        return;
    // The error and the file name are copied, but the trace is kept by address and read after the
    // box closes, so it must live that long.
    MainQueue::post([error, trace = &trace, file = std::string(where.file_name()), line = where.line()] {
        alertQueue().run([error, trace, file, line] {
            auto box = Alert::alert(error.message, "Copy Details To Clipboard", std::string("OK"));
            box->setIcon(QMessageBox::Warning);
            // Return and Escape both dismiss: the clipboard is replaced only when the user asks.
            box->setDefaultButton(qobject_cast<QPushButton*>(box->escapeButton()));
            // The copy button answers first; OK, Escape and Return answer second.
            if (Alert::runModal(*box) != Alert::Response::first)
                return;
            QClipboard* clipboard = QGuiApplication::clipboard();
            clipboard->clear();
            const std::string report = errorToDetailedString(error, trace, file, static_cast<int>(line));
            LogFunc(report);
            clipboard->setText(QString::fromStdString(report));
        });
    });
}

} // namespace tarnivo::GuruMeditation
