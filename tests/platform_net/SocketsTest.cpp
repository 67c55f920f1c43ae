/*
 * Checks the TCP listener and the UDP socket over loopback. The listener test waits on a future
 * for the first reported state and pumps no loop, while the UDP test pumps a run loop until the
 * callbacks have the datagram or error it expects.
 */
#include <atomic>
#include <future>

#include <gtest/gtest.h>

#include "platform/net/InterfaceAddresses.h"
#include "platform/net/TcpListener.h"
#include "platform/net/UdpSocket.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/platform_net/LoopbackSockets.h"
#include "tests/platform_net/SocketAddresses.h"

namespace tarnivo {
namespace {

std::optional<TcpListener::State> firstState(const std::shared_ptr<TcpListener>& listener)
{
    // The handler outlives this call: the listener reports its cancel later.
    auto state = std::make_shared<std::promise<TcpListener::State>>();
    // A promise throws if set twice, and the listener goes on to report its cancel, so the flag
    // lets only the first state through.
    auto told = std::make_shared<std::atomic<bool>>(false);
    listener->setStateUpdateHandler([state, told](TcpListener::State s) {
        if (!told->exchange(true))
            state->set_value(s);
    });
    auto future = state->get_future();
    listener->start();
    // On a timeout the empty result equals no state, so the caller's expectation fails instead of
    // hanging.
    if (future.wait_for(test::safetyLimit) != std::future_status::ready)
        return std::nullopt;
    return future.get();
}

TEST(TcpListener, ReportsReadyWithItsPortAndFailsOnATakenPort)
{
    const auto first = TcpListener::make("127.0.0.1", 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(firstState(first), TcpListener::State::ready);
    ASSERT_TRUE(first->port());
    EXPECT_NE(*first->port(), 0);
    // The first listener must still hold its port here, so it is cancelled only at the end.
    const auto second = TcpListener::make("127.0.0.1", *first->port());
    EXPECT_EQ(firstState(second), TcpListener::State::failed);
    EXPECT_FALSE(second->port());
    first->cancel();
    second->cancel();
    EXPECT_FALSE(TcpListener::make("not an address", 0));
}

TEST(UdpSocket, ReceivesWithTheSenderOnTheMainQueueSendsAndFreesItsPortOnClose)
{
    test::ScopedRunLoop run;
    struct Received {
        std::string data, from;
        unsigned interfaceIndex;
    };
    // Declared before the socket whose callbacks refer to them, so they are destroyed after it.
    std::vector<Received> received;
    std::vector<std::string> errors;
    auto socket = UdpSocket::make(
        [&](std::string data, std::string from, unsigned interfaceIndex) {
            received.push_back({data, from, interfaceIndex});
        },
        [&](std::string error) { errors.push_back(error); });
    ASSERT_TRUE(socket->bind(0));
    EXPECT_FALSE(socket->joinGroup("127.0.0.1"));
    ASSERT_TRUE(socket->beginReceiving());
    const auto port = socket->localPort();
    ASSERT_TRUE(port);

    test::LoopbackDatagrams peer;
    peer.sendTo(*port, "hello");
    ASSERT_TRUE(run.loop->runUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received[0].data, "hello");
    EXPECT_EQ(numericHost(received[0].from), "127.0.0.1");
    // Index 0 means no interface of that name, which would make the next comparison meaningless.
    ASSERT_NE(test::loopbackIndex(), 0u);
    EXPECT_EQ(received[0].interfaceIndex, test::loopbackIndex());

    socket->send("back", "127.0.0.1", peer.port);
    ASSERT_TRUE(peer.waitFor(1));
    EXPECT_EQ(peer.received[0], "back");

    // A bad host is reported through the error callback, not by the call itself.
    socket->send("x", "no host", peer.port);
    ASSERT_TRUE(run.loop->runUntil([&] { return !errors.empty(); }));

    socket->close();
    // Nothing is pumped in between, so the port must be free as soon as close returns.
    auto again = UdpSocket::make({}, {});
    EXPECT_TRUE(again->bind(*port));
}

} // namespace
} // namespace tarnivo
