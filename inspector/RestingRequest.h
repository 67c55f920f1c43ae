#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tarnivo {

// A load that starts only once what is asked for has rested `delay` seconds: each new ask replaces the
// waiting one, so a selection moving on within the delay loads nothing for what it passed over. Asking
// again for the waiting or the last loaded item changes nothing. Timed on the main queue (its clock), main
// thread; nothing fires once the object has gone.
class RestingRequest {
  public:
    // How long a selection rests before what it shows is read: a held arrow key, a row each 0.1 s or
    // sooner, reads nothing on its way.
    static constexpr double selectionRest = 0.15;

    explicit RestingRequest(double delay) : delay(delay) {}

    void ask(const std::string& item, std::function<void(const std::string&)> load);
    // Nothing waits, and the next ask waits again even for the last item.
    void reset();
    const std::optional<std::string>& waiting() const { return waiting_; }

  private:
    const double delay;
    std::optional<std::string> waiting_, loaded;
    std::shared_ptr<std::uint64_t> generation = std::make_shared<std::uint64_t>(0);
};

} // namespace tarnivo
