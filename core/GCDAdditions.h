#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/Operation.h"
#include "core/SourceLocation.h"

namespace tarnivo {

// Blocks run on the main queue after a delay, requested from any thread, with debouncing by key: a
// later block cancels the pending one of the same key. A block never runs inside the call, even with
// a zero or negative delay. Delays must be finite and fit a signed 64-bit count of nanoseconds
// (std::invalid_argument otherwise).
class GCDAdditions {
  public:
    GCDAdditions() = delete;

    // The returned operation may be cancelled; cancelled before it starts, its block never runs.
    // With a key, the key's table entry is removed once the block has run.
    static std::shared_ptr<Operation> perform(double afterDelay, std::optional<std::string> key,
                                              std::function<void()> block);
    // The next turn of the main loop: 0.01 s, no key.
    static std::shared_ptr<Operation> performBlockAfterTinyDelay(std::function<void()> block);
    // Cancels the pending operation of `key` (unless it started or finished) and schedules this one
    // under the key, named with it.
    static std::shared_ptr<Operation> cancelPreviousThenPerform(const std::string& key, double afterDelay,
                                                                std::function<void()> block);
    // The same, keyed by the calling place: the source file's name with its extension, ":" and the
    // line ("QueryField.cpp:120"). Every caller at that place shares one pending block.
    static std::shared_ptr<Operation>
    cancelPreviousThenPerform(double afterDelay, std::function<void()> block,
                              SourceLocation where = SourceLocation::current());
};

} // namespace tarnivo
