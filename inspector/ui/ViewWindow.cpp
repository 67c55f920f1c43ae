/*
 * Owns a window, watches it through an event filter and turns its close event into a didClose call
 * queued on the owner.
 */
#include "inspector/ui/ViewWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace tarnivo {

ViewWindow::ViewWindow() = default;

ViewWindow::~ViewWindow()
{
    // The window still exists here, as members are destroyed after this body.
    if (window_)
        window_->removeEventFilter(this);
}

void ViewWindow::atQuit(std::function<void()> release)
{
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, QCoreApplication::instance(),
                     std::move(release), Qt::SingleShotConnection);
}

void ViewWindow::own(std::unique_ptr<QWidget> window)
{
    window_ = std::move(window);
    window_->installEventFilter(this);
}

bool ViewWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_.get() && event->type() == QEvent::Close)
        QMetaObject::invokeMethod(this, [this] { didClose(); }, Qt::QueuedConnection);
    // The event is passed on, so the window closes as usual.
    return QObject::eventFilter(watched, event);
}

} // namespace tarnivo
