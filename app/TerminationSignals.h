#pragma once

#include <csignal>
#include <functional>

#include <QObject>

class QSocketNotifier;

namespace tarnivo {

// SIGTERM and SIGINT become the application's terminate request, on the main thread: the handler only
// writes a byte into a pipe whose read end the event loop watches. One per process, while it lives.
class TerminationSignals final : public QObject {
  public:
    explicit TerminationSignals(std::function<void()> terminate);
    ~TerminationSignals() override;

    static constexpr int signalNumbers[] = {SIGTERM, SIGINT};

  private:
    std::function<void()> terminate;
    QSocketNotifier* notifier = nullptr;
};

} // namespace tarnivo
