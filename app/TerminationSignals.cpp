/*
 * Turns a signal into an ordinary callback by way of a pipe. The handler can reach no object, so
 * both pipe ends are file-wide; -1 in the read end tells the constructor that no instance holds
 * them.
 */
#include "app/TerminationSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

#include <QSocketNotifier>

namespace tarnivo {

namespace {

int pipeEnds[2] = {-1, -1};

void signalArrived(int)
{
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a request.
    [[maybe_unused]] const auto written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : TerminationSignals::signalNumbers)
        sigaction(number, &action, nullptr);
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> terminate) : terminate(std::move(terminate))
{
    if (pipeEnds[0] >= 0)
        throw std::logic_error("TerminationSignals made twice");
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("TerminationSignals: no pipe");
    notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[64];
        // Emptied before the callback, so signals that piled up cause one request; the
        // non-blocking read ends the loop.
        while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
        }
        this->terminate();
    });
    setHandler(signalArrived);
}

TerminationSignals::~TerminationSignals()
{
    // Comes first, so that no handler writes to a closed descriptor.
    setHandler(SIG_DFL);
    delete notifier;
    for (int& end : pipeEnds) {
        ::close(end);
        end = -1;
    }
}

} // namespace tarnivo
