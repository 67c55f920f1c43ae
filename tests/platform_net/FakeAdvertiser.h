/*
 * A ServiceAdvertiser for tests that touches no network. It logs each request, can report an error
 * on demand, and counts the advertisements still held through the owners of one shared pointer.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/ServiceAdvertiser.h"

namespace tarnivo::test {

// Records what an advertiser was asked; fails at once when told to.
class FakeAdvertiser : public ServiceAdvertiser {
  public:
    struct Asked {
        std::string name, type;
        std::uint16_t port;
    };
    std::vector<Asked> asked;
    bool fails = false;

    std::unique_ptr<ServiceAdvertisement> advertise(const std::string& name, const std::string& type,
                                                    std::uint16_t port,
                                                    std::function<void(Error)> failed) override
    {
        asked.push_back({name, type, port});
        // The error arrives before advertise() returns, so the caller has no handle yet. A handle
        // is still returned afterwards and counts as live until dropped.
        if (fails)
            failed(Error{"Test", 1, "no daemon"});
        auto made = std::make_unique<Advertisement>();
        made->alive = alive;
        return made;
    }
    // How many advertisements are not withdrawn.
    long live() const { return alive.use_count() - 1; }

  private:
    struct Advertisement : ServiceAdvertisement {
        std::shared_ptr<int> alive;
    };
    // Only the number of owners matters, not the int. With two advertisements held, use_count() is
    // 3 and live() gives 2.
    std::shared_ptr<int> alive = std::make_shared<int>();
};

} // namespace tarnivo::test
