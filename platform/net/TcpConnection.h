#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/Clock.h"
#include "core/Error.h"

namespace tarnivo {

// One accepted TCP connection. Its completions, state reports and executed work all run one at a
// time on the connection's own serial strand, so a user needs no lock for its per-connection state.
class TcpConnection : public std::enable_shared_from_this<TcpConnection> {
  public:
    enum class State { setup, ready, failed, cancelled };
    // Bytes (empty at the end of the peer's stream or on error), whether the peer ended its side, error.
    using ReceiveCompletion = std::function<void(std::string bytes, bool isComplete, std::optional<Error> error)>;
    using SendCompletion = std::function<void(std::optional<Error> error)>;

    struct Socket;
    explicit TcpConnection(std::unique_ptr<Socket> socket);
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // Read only on the strand.
    State state() const { return currentState; }
    // Called on the strand when the state changes to failed or cancelled.
    void setStateUpdateHandler(std::function<void(State)> handler);

    // One read of between 1 and `maximum` bytes.
    void receive(std::size_t maximum, ReceiveCompletion completion);
    // Queues bytes; the completion runs once all of them are with the network stack. With
    // isComplete, this side's stream ends after them (the peer reads its end).
    void send(std::string bytes, bool isComplete, SendCompletion completion);
    // Closes at once; pending reads and sends complete with an error.
    void cancel();

    void execute(std::function<void()> work);
    // Runs work on the strand after `delay` of real time. The answer, called on the strand before
    // then, drops the work unrun.
    std::function<void()> executeAfter(Clock::Duration delay, std::function<void()> work);

  private:
    void fail(const Error& error);
    void changeState(State state);
    std::unique_ptr<Socket> socket;
    State currentState = State::ready;
    std::function<void(State)> stateHandler;
};

} // namespace tarnivo
