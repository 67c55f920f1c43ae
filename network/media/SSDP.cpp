/*
 * Builds the SSDP texts that advertise a media server and drives the multicast endpoint that
 * carries them. Publishing stores the endpoint, UUID and base URL in one locked state, then starts
 * a repeating timer and announces at once. Timer ticks, goodbyes and search replies each take a
 * fresh copy of that state through target() and send after the lock is released. Incoming
 * datagrams pass through the HTTP parser and a chain of checks before a reply goes back to the
 * sender's own host and port.
 */
#include "network/media/SSDP.h"

#include <cstdio>

#include "network/media/MainQueueTimer.h"
#include "network/media/MulticastNetworking.h"
#include "network/media/NetworkingSupport.h"
#include "network/media/QVHTTPMessage.h"

namespace tarnivo {

namespace {

constexpr std::string_view serverText = "UPnP/1.0 DLNADOC/1.50 vantrelle/1.0.0";
constexpr std::string_view maxAge = "600";

// One line on standard output, written as quoted text.
void printQuoted(const std::string& text)
{
    // The whole line goes out in one write and is flushed at once, so it shows promptly even when
    // standard output is a buffered pipe. Quotes inside the text are not escaped.
    const std::string line = "\"" + text + "\"\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

} // namespace

std::string SSDPMessage::nts(NTSField field)
{
    return field == NTSField::alive ? "ssdp:alive" : "ssdp:byebye";
}

std::string SSDPMessage::text(ServiceType type)
{
    switch (type) {
    case ServiceType::MediaServer:
        return "MediaServer";
    case ServiceType::ContentDirectory:
        return "ContentDirectory";
    case ServiceType::ConnectionManager:
        return "ConnectionManager";
    }
    // Reached only for a value outside the enumerators; the result is then empty text.
    return {};
}

// The inverse of text(): it tries each type's name and compares exactly, so "mediaserver" gives
// nullopt. The parameter hides the method of the same name, hence the qualified call.
std::optional<SSDPMessage::ServiceType> SSDPMessage::serviceType(std::string_view text)
{
    for (const auto type :
         {ServiceType::MediaServer, ServiceType::ContentDirectory, ServiceType::ConnectionManager})
        if (SSDPMessage::text(type) == text)
            return type;
    return std::nullopt;
}

std::string SSDPMessage::Root::nt() const
{
    return which == Which::one ? "upnp:rootdevice" : "uuid:" + uuid;
}

// With UUID "abc", Which::one gives "uuid:abc::upnp:rootdevice", while Which::two gives
// "uuid:abc", the same text as its nt().
std::string SSDPMessage::Root::usn() const
{
    return which == Which::one ? "uuid:" + uuid + "::upnp:rootdevice" : "uuid:" + uuid;
}

std::string SSDPMessage::Device::nt() const
{
    return "urn:schemas-upnp-org:device:" + text(type) + ":1";
}

// Built on nt() so that the two fields cannot disagree: UUID "abc" with MediaServer gives
// "uuid:abc::urn:schemas-upnp-org:device:MediaServer:1".
std::string SSDPMessage::Device::usn() const
{
    return "uuid:" + uuid + "::" + nt();
}

std::string SSDPMessage::Service::nt() const
{
    return "urn:schemas-upnp-org:service:" + text(type) + ":1";
}

std::string SSDPMessage::Service::usn() const
{
    return "uuid:" + uuid + "::" + nt();
}

// The maker is asked for its two texts here and not kept, so a temporary is enough, as messageSet
// passes.
SSDPMessage::SSDPMessage(NTSField nts, std::string location, std::string ntFieldName,
                         const SSDPFieldMaker& maker)
    : NTS(nts), USN(maker.usn()), NT(maker.nt()), NTFieldName(std::move(ntFieldName)),
      location(std::move(location))
{
}

std::optional<std::string> SSDPMessage::formattedForAnnounce() const
{
    // Each header ends in CRLF, and the second CRLF at the end is the blank line that closes the
    // header block; there is no body. NTFieldName supplies the name of the last header.
    return "NOTIFY * HTTP/1.1\r\n"
           "HOST: 239.255.255.250:1900\r\n"
           "LOCATION: " +
           location +
           "\r\n"
           "Cache-Control: max-age=" +
           std::string(maxAge) +
           "\r\n"
           "Server: " +
           std::string(serverText) +
           "\r\n"
           "NTS: " +
           nts(NTS) +
           "\r\n"
           "USN: " +
           USN + "\r\n" + NTFieldName + ": " + NT + "\r\n\r\n";
}

// The NT value is sent under the name ST here; NTS and NTFieldName play no part in this form.
std::optional<std::string> SSDPMessage::formattedForSearchResult() const
{
    return "HTTP/1.1 200 OK\r\n"
           "CACHE-CONTROL: max-age=" +
           std::string(maxAge) +
           "\r\n"
           "EXT:\r\n"
           "LOCATION: " +
           location +
           "\r\n"
           "SERVER: " +
           std::string(serverText) +
           "\r\n"
           "ST: " +
           NT +
           "\r\n"
           "USN: " +
           USN + "\r\n\r\n";
}

namespace {

// One message for each target the server answers to: two for the root, one for the device and one
// for each of its two services. All start as alive; byebye() changes that field on its own copies.
std::vector<SSDPMessage> messageSet(const std::string& location, const std::string& uuid,
                                    const std::string& field)
{
    using T = SSDPMessage::ServiceType;
    const auto alive = SSDPMessage::NTSField::alive;
    return {
        SSDPMessage(alive, location, field, SSDPMessage::Root(SSDPMessage::Root::Which::one, uuid)),
        SSDPMessage(alive, location, field, SSDPMessage::Root(SSDPMessage::Root::Which::two, uuid)),
        SSDPMessage(alive, location, field, SSDPMessage::Device(uuid, T::MediaServer)),
        SSDPMessage(alive, location, field, SSDPMessage::Service(uuid, T::ContentDirectory)),
        SSDPMessage(alive, location, field, SSDPMessage::Service(uuid, T::ConnectionManager)),
    };
}

} // namespace

std::vector<SSDPMessage> SSDP::createAnnounceMessages(const std::string& deviceDescriptionLocation,
                                                      const std::string& uuid)
{
    return messageSet(deviceDescriptionLocation, uuid, "NT");
}

std::vector<SSDPMessage> SSDP::createSearchResultMessages(const std::string& deviceDescriptionLocation,
                                                          const std::string& uuid)
{
    return messageSet(deviceDescriptionLocation, uuid, "ST");
}

SSDP::SSDP() : SSDP(Environment{}) {}

SSDP::SSDP(Environment environment) : environment(std::move(environment)) {}

std::shared_ptr<MulticastNetworking> SSDP::network() const
{
    return state.read([](const State& s) { return s.network; });
}

std::optional<std::string> SSDP::deviceDescriptionLocation() const
{
    return state.read([](const State& s) -> std::optional<std::string> {
        // The path is appended as is, so localURL has to come without a trailing slash.
        if (!s.localURL)
            return std::nullopt;
        return *s.localURL + "/DeviceDescription.xml";
    });
}

// Copies everything a send needs under one lock, so the location and UUID belong to the same
// publish. Only a missing URL or UUID gives nullopt; the network pointer can still be null, which
// is why callers test it too.
std::optional<SSDP::Target> SSDP::target() const
{
    return state.read([](const State& s) -> std::optional<Target> {
        if (!s.localURL || !s.localUUID)
            return std::nullopt;
        return Target{s.network, *s.localURL + "/DeviceDescription.xml", *s.localUUID};
    });
}

void SSDP::publish(std::string uuid, std::string localURL)
{
    // The old endpoint goes first, so its socket's port is free for the new one.
    state.access([](State& s) {
        if (s.network)
            s.network->stop();
        s.network.reset();
    });
    auto network = std::make_shared<MulticastNetworking>(environment.groupAddress, environment.groupPort,
                                                         environment.bindPort);
    network->listen();
    // The handler holds a weak pointer because this object owns the endpoint: a strong one would
    // form a cycle and keep both alive. It also means the object must be owned by a shared_ptr, or
    // lock() yields null and datagrams are dropped.
    network->setListenHandler(
        [weak = weak_from_this()](const std::string& data, const std::string& from, unsigned interfaceIndex) {
            if (const auto self = weak.lock())
                self->incomingMessage(data, from, interfaceIndex);
        });
    // The state must be filled before announce() runs, since target() finds nothing to send until
    // the URL and UUID are set.
    state.access([&](State& s) {
        s.network = network;
        s.localUUID = std::move(uuid);
        s.localURL = std::move(localURL);
    });
    setupAnnounceTimer();
    announce();
}

void SSDP::setupAnnounceTimer()
{
    state.access([&](State& s) {
        // Publishing again keeps the running timer. That is enough, because each tick reads the
        // current target instead of one captured here.
        if (s.announceTimer)
            return;
        s.announceTimer = MainQueueTimer::scheduled(announceInterval, [weak = weak_from_this()] {
            if (const auto self = weak.lock())
                self->announce();
        });
    });
}

void SSDP::stop()
{
    const auto network = state.access([](State& s) {
        // Clearing the pointer as well as invalidating the timer lets a later publish schedule a
        // new one, as setupAnnounceTimer returns early while one is set. The endpoint is stopped
        // after the lock is released.
        if (s.announceTimer)
            s.announceTimer->invalidate();
        s.announceTimer.reset();
        return s.network;
    });
    if (network)
        network->stop();
}

void SSDP::announce()
{
    printQuoted("announce.");
    const auto current = target();
    if (!current || !current->network)
        return;
    for (const auto& message : createAnnounceMessages(current->location, current->uuid))
        if (auto bytes = message.formattedForAnnounce())
            current->network->send(std::move(*bytes));
}

void SSDP::byebye()
{
    const auto current = target();
    if (!current || !current->network)
        return;
    // Reuses the announcement set with NTS switched, so the goodbyes name exactly the targets that
    // were announced. The loop takes each message by value in order to change it.
    for (auto message : createAnnounceMessages(current->location, current->uuid)) {
        message.NTS = SSDPMessage::NTSField::byebye;
        if (auto bytes = message.formattedForAnnounce())
            current->network->send(std::move(*bytes));
    }
}

void SSDP::incomingMessage(const std::string& data, const std::string& fromAddress, unsigned interfaceIndex)
{
    const KXProcessResult result = QVHTTPMessage::parse(data);
    if (result.kind != KXProcessResult::Kind::valid || !result.message)
        return;
    const QVHTTPMessage& request = *result.message;
    if (request.method() != "M-SEARCH")
        return;
    // A missing ST header reads as empty text, which matches neither target, so such a search is
    // ignored.
    const std::string searchTarget = request["ST"];
    if (searchTarget != "upnp:rootdevice" && searchTarget != "ssdp:all")
        return;
    const auto current = target();
    if (!current || !current->network)
        return;
    const auto host = NetworkingSupport::numericHostName(fromAddress);
    const auto port = NetworkingSupport::port(fromAddress);
    if (!host || host->empty() || !port)
        return;
    // The interface list is read only after the cheaper checks have passed, so unrelated traffic
    // does not cause a lookup.
    if (!NetworkingSupport::isOnNetworkOfInterface(fromAddress, interfaceIndex, environment.interfaces()))
        return;
    printQuoted("UDP Search request From: " + *host + " " + std::to_string(*port));
    for (const auto& message : createSearchResultMessages(current->location, current->uuid))
        if (auto bytes = message.formattedForSearchResult())
            current->network->send(std::move(*bytes), *host, *port);
    announce();
}

} // namespace tarnivo
