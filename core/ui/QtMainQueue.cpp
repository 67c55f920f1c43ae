#include "core/ui/QtMainQueue.h"

#include <chrono>
#include <stdexcept>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace tarnivo {

namespace {

QCoreApplication& application()
{
    auto* app = QCoreApplication::instance();
    if (!app)
        throw std::logic_error("QtMainQueue used without a QCoreApplication");
    return *app;
}

} // namespace

QtMainQueue::QtMainQueue()
{
    if (QThread::currentThread() != application().thread())
        throw std::logic_error("QtMainQueue made off the application's thread");
}

void QtMainQueue::post(std::function<void()> work)
{
    // After the application object is gone nothing would run the work: drop it.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

void QtMainQueue::postAfter(Clock::Duration delay, std::function<void()> work)
{
    // Rounded up: never early. The timer is started on the main thread, where it fires.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, Clock::Duration::zero()));
    post([ms, work = std::move(work)]() mutable {
        QTimer::singleShot(ms, Qt::PreciseTimer, QCoreApplication::instance(), std::move(work));
    });
}

bool QtMainQueue::isMainThread() const
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace tarnivo
