/*
 * Accepts TCP peers on the listener's strand and hands each one to the delegate on the main queue
 * as an unstarted connection. startListening() opens the port, advertises it and starts an accept
 * loop that renews itself after each link; stopListening() withdraws the advertisement and closes
 * the acceptor on its strand. The callbacks hold the server weakly, so it has to be owned by a
 * shared_ptr for the loop to run.
 */
#include "platform/net/TNServer.h"

#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "platform/net/NetIo.h"
#include "platform/net/TNLink.h"

#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/strand.hpp>

namespace tarnivo {

namespace asio = boost::asio;
using asio::ip::tcp;

// Shared by the server, the pending accept and the posted close, so a restart can install a new
// one while the old one winds down.
class TNServer::Listener {
  public:
    Listener(std::shared_ptr<asio::ssl::context> tls) : tls(std::move(tls)) {}

    std::shared_ptr<asio::ssl::context> tls;
    tcp::acceptor acceptor{asio::make_strand(netIoContext())};
};

TNServer::TNServer(TNPeerID peer, std::string serviceType, TNNetwork::Parameters parameters,
                   std::shared_ptr<ServiceAdvertiser> advertiser)
    : localPeer(std::move(peer)), serviceType(std::move(serviceType)), parameters(std::move(parameters)),
      advertiser(std::move(advertiser))
{
}

TNServer::~TNServer()
{
    stopListening();
}

void TNServer::startListening(std::uint16_t port)
{
    stopListening();
    auto made = std::make_shared<Listener>(TNNetwork::transportTLS(parameters, true));
    boost::system::error_code ec;
    // Both address families where the system has IPv6, IPv4 alone where it has not.
    made->acceptor.open(tcp::v6(), ec);
    if (!ec)
        made->acceptor.set_option(asio::ip::v6_only(false), ec);
    tcp::endpoint endpoint(tcp::v6(), port);
    if (ec) {
        made->acceptor.close(ec);
        // Reopening overwrites ec, so the IPv6 failure does not stop the steps below.
        made->acceptor.open(tcp::v4(), ec);
        endpoint = tcp::endpoint(tcp::v4(), port);
    }
    if (!ec)
        made->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec)
        made->acceptor.bind(endpoint, ec);
    if (!ec)
        made->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    // Nothing is published yet: listener and port_ keep the empty values stopListening() left.
    if (ec)
        return notListening(Error{"TNServer", ec.value(), ec.message()});
    listener = made;
    // With port 0 the system has chosen by now, so the real number is what gets advertised.
    port_ = made->acceptor.local_endpoint(ec).port();
    if (advertiser)
        advertisement = advertiser->advertise(localPeer.displayName, serviceType, port_, [](Error error) {
            LogFunc("Service advertisement failed: " + error.message);
        });
    asio::post(made->acceptor.get_executor(), [weak = weak_from_this(), made] {
        if (auto self = weak.lock())
            self->accept(made);
    });
}

void TNServer::stopListening()
{
    advertisement.reset();
    if (listener) {
        // Closed on its own strand, where its accept runs.
        asio::post(listener->acceptor.get_executor(), [old = listener] {
            boost::system::error_code ignored;
            old->acceptor.close(ignored);
        });
        listener.reset();
    }
    port_ = 0;
}

void TNServer::accept(std::shared_ptr<Listener> on)
{
    on->acceptor.async_accept(
        asio::make_strand(netIoContext()),
        [weak = weak_from_this(), on](boost::system::error_code ec, tcp::socket socket) {
            // An accept that succeeded just before the close carries no error, so the acceptor is
            // checked as well.
            if (ec == asio::error::operation_aborted || !on->acceptor.is_open())
                return;
            auto self = weak.lock();
            if (!self)
                return; // the socket closes with it
            if (ec) {
                self->notListening(Error{"TNServer", ec.value(), ec.message()});
                return;
            }
            auto link = std::make_shared<TNConnection::Link>(std::move(socket), on->tls, self->parameters);
            // The delegate is looked up at delivery. A link accepted just before stopListening()
            // can still arrive after it.
            MainQueue::post([weak, link] {
                auto server = weak.lock();
                auto delegate = server ? server->delegate.lock() : nullptr;
                if (!delegate)
                    return; // the link closes as it goes
                auto connection = std::make_shared<TNConnection>(link, server->localPeer);
                delegate->server(server, connection);
            });
            self->accept(on);
        });
}

// Reached from startListening() and from the accept handler on the strand; the post brings both to
// the main queue.
void TNServer::notListening(Error error)
{
    MainQueue::post([weak = weak_from_this(), error] {
        auto self = weak.lock();
        if (auto delegate = self ? self->delegate.lock() : nullptr)
            delegate->server(self, error);
    });
}

} // namespace tarnivo
