/*
 * Runs reads, writes and timers of one accepted socket, with their handlers on its strand. Each
 * pending operation holds a shared pointer to the connection, so dropping the last outside
 * reference does not cut it short, and the object has to be owned by a shared_ptr. An I/O error
 * changes the state before it reaches the completion; an abort, which closing the socket causes,
 * goes to the completion alone.
 */
#include "platform/net/TcpConnection.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include "platform/net/TcpSocket.h"

namespace tarnivo {

namespace asio = boost::asio;

namespace {

Error socketError(const boost::system::error_code& code)
{
    return Error{"POSIX", code.value(), code.message()};
}

} // namespace

TcpConnection::TcpConnection(std::unique_ptr<Socket> socket) : socket(std::move(socket)) {}

TcpConnection::~TcpConnection() = default;

void TcpConnection::setStateUpdateHandler(std::function<void(State)> handler)
{
    stateHandler = std::move(handler);
}

// Cancelled is final, and repeats go unreported. A failed connection that is then cancelled
// reports failed, then cancelled.
void TcpConnection::changeState(State state)
{
    if (currentState == state || currentState == State::cancelled)
        return;
    currentState = state;
    if (stateHandler)
        stateHandler(state);
}

void TcpConnection::fail(const Error&)
{
    changeState(State::failed);
}

void TcpConnection::receive(std::size_t maximum, ReceiveCompletion completion)
{
    // The handler shares the buffer, which keeps its memory valid during the read. It is then cut
    // to what came: a maximum of 4096 with 100 bytes read yields 100.
    auto buffer = std::make_shared<std::string>(maximum, '\0');
    socket->socket.async_read_some(
        asio::buffer(buffer->data(), buffer->size()),
        asio::bind_executor(socket->strand, [self = shared_from_this(), buffer, completion = std::move(completion)](
                                                const boost::system::error_code& code, std::size_t count) {
            // The peer's end of stream is not a failure: the state stays as it is, and this side
            // can still send.
            if (code == asio::error::eof)
                return completion({}, true, std::nullopt);
            if (code) {
                const Error error = socketError(code);
                if (code != asio::error::operation_aborted)
                    self->fail(error);
                return completion({}, false, error);
            }
            buffer->resize(count);
            completion(std::move(*buffer), false, std::nullopt);
        }));
}

void TcpConnection::send(std::string bytes, bool isComplete, SendCompletion completion)
{
    auto buffer = std::make_shared<std::string>(std::move(bytes));
    asio::async_write(
        socket->socket, asio::buffer(*buffer),
        asio::bind_executor(socket->strand, [self = shared_from_this(), buffer, isComplete,
                                             completion = std::move(completion)](const boost::system::error_code& code,
                                                                                 std::size_t) {
            if (code) {
                const Error error = socketError(code);
                if (code != asio::error::operation_aborted)
                    self->fail(error);
                return completion(error);
            }
            if (isComplete) {
                boost::system::error_code ignored;
                self->socket->socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
            }
            completion(std::nullopt);
        }));
}

void TcpConnection::cancel()
{
    // Runs at once when already on the strand. Handlers of the aborted operations come later and
    // find the state cancelled.
    asio::dispatch(socket->strand, [self = shared_from_this()] {
        boost::system::error_code ignored;
        self->socket->socket.close(ignored);
        self->changeState(State::cancelled);
    });
}

void TcpConnection::execute(std::function<void()> work)
{
    // Posted even from the strand, so work does not run inside its caller.
    asio::post(socket->strand, [self = shared_from_this(), work = std::move(work)] { work(); });
}

std::function<void()> TcpConnection::executeAfter(Clock::Duration delay, std::function<void()> work)
{
    auto timer = std::make_shared<asio::steady_timer>(socket->strand, delay);
    // The pending wait keeps its timer; the canceller only looks it up.
    timer->async_wait([self = shared_from_this(), timer, work = std::move(work)](const boost::system::error_code& code) {
        if (code != asio::error::operation_aborted)
            work();
    });
    // Once the wait's handler has finished, the timer is gone and the call does nothing.
    return [weak = std::weak_ptr(timer)] {
        if (const auto pending = weak.lock())
            pending->cancel();
    };
}

} // namespace tarnivo
