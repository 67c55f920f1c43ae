#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Error.h"

namespace tarnivo {

// A DNS-SD service registration; withdrawn when released.
class ServiceAdvertisement {
  public:
    virtual ~ServiceAdvertisement() = default;
};

// Announces a listener on the local network. `failed` may run on any thread, at most once, and never
// after the advertisement is released.
class ServiceAdvertiser {
  public:
    virtual ~ServiceAdvertiser() = default;
    virtual std::unique_ptr<ServiceAdvertisement> advertise(const std::string& name, const std::string& type,
                                                            std::uint16_t port,
                                                            std::function<void(Error)> failed) = 0;
};

// Through the Avahi daemon, in the default domain, without a TXT record; a name taken by another host is
// replaced by Avahi's alternative ("Name #2"). Without a daemon, `failed` gets the reason.
std::shared_ptr<ServiceAdvertiser> avahiServiceAdvertiser();

} // namespace tarnivo
