#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Locked.h"
#include "network/media/NetworkingSupport.h"

namespace tarnivo {

class MainQueueTimer;
class MulticastNetworking;

struct SSDPFieldMaker {
    virtual ~SSDPFieldMaker() = default;
    virtual std::string nt() const = 0;
    virtual std::string usn() const = 0;
};

// One announcement or search reply of the media server.
struct SSDPMessage {
    enum class NTSField { alive, byebye };
    enum class ServiceType { MediaServer, ContentDirectory, ConnectionManager };

    static std::string nts(NTSField field);
    static std::string text(ServiceType type);
    static std::optional<ServiceType> serviceType(std::string_view text);

    // The two root-device targets: "upnp:rootdevice" and the device's own "uuid:" target.
    struct Root : SSDPFieldMaker {
        enum class Which { one, two };
        Root(Which which, std::string uuid) : which(which), uuid(std::move(uuid)) {}
        std::string nt() const override;
        std::string usn() const override;
        Which which;
        std::string uuid;
    };
    struct Device : SSDPFieldMaker {
        Device(std::string uuid, ServiceType type) : uuid(std::move(uuid)), type(type) {}
        std::string nt() const override;
        std::string usn() const override;
        std::string uuid;
        ServiceType type;
    };
    struct Service : SSDPFieldMaker {
        Service(std::string uuid, ServiceType type) : uuid(std::move(uuid)), type(type) {}
        std::string nt() const override;
        std::string usn() const override;
        std::string uuid;
        ServiceType type;
    };

    SSDPMessage(NTSField nts, std::string location, std::string ntFieldName, const SSDPFieldMaker& maker);

    NTSField NTS;
    std::string USN;
    std::string NT;
    std::string NTFieldName;
    std::string location;

    std::optional<std::string> formattedForAnnounce() const;
    std::optional<std::string> formattedForSearchResult() const;
};

// Makes the media server discoverable: NOTIFY announcements to the group at publish, every 300 s and
// after each answered search; unicast replies to M-SEARCH for "ssdp:all" and "upnp:rootdevice";
// byebye at shutdown.
class SSDP : public std::enable_shared_from_this<SSDP> {
  public:
    struct Environment {
        std::string groupAddress = "239.255.255.250";
        std::uint16_t groupPort = 1900;
        // The local port the endpoint binds: the group's port unless set (0: any free port).
        std::optional<std::uint16_t> bindPort;
        // The machine's interfaces, read at each search: only senders on a network of the interface that
        // heard them are answered.
        std::function<std::vector<NetworkInterface>()> interfaces = [] {
            return NetworkingSupport::allInterfaces();
        };
    };

    static constexpr double announceInterval = 300;

    SSDP();
    explicit SSDP(Environment environment);

    void publish(std::string uuid, std::string localURL);
    void stop();
    void byebye();
    // interfaceIndex: the interface that received the datagram (0: not known, never answered).
    void incomingMessage(const std::string& data, const std::string& fromAddress, unsigned interfaceIndex);

    std::shared_ptr<MulticastNetworking> network() const;
    std::optional<std::string> deviceDescriptionLocation() const;

    static std::vector<SSDPMessage> createAnnounceMessages(const std::string& deviceDescriptionLocation,
                                                           const std::string& uuid);
    static std::vector<SSDPMessage> createSearchResultMessages(const std::string& deviceDescriptionLocation,
                                                               const std::string& uuid);

  private:
    struct State {
        std::shared_ptr<MulticastNetworking> network;
        std::optional<std::string> localUUID;
        std::optional<std::string> localURL;
        std::shared_ptr<MainQueueTimer> announceTimer;
    };
    void announce();
    void setupAnnounceTimer();
    // The endpoint, location and UUID when all three are there.
    struct Target {
        std::shared_ptr<MulticastNetworking> network;
        std::string location;
        std::string uuid;
    };
    std::optional<Target> target() const;

    const Environment environment;
    // Written by publish (on the caller's thread) and read by the main queue's work.
    Locked<State> state;
};

} // namespace tarnivo
