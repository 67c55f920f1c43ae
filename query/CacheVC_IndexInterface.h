#pragma once

#include "core/Uuid.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarnivo {

// A content cache as seen outside the cache subsystem; a search location's offline target holds one.
// Implementations keep their own lock: every call may come from any thread.
class CacheVC_IndexInterface {
  public:
    enum class BuildState { none, waitingToBuild, building };

    virtual ~CacheVC_IndexInterface() = default;

    virtual Uuid id() const = 0;
    virtual std::string displayName() const = 0;
    // The folder or disk the cache copies, as a path; absent for a cache without one.
    virtual std::optional<std::string> targetPath() const = 0;
    // True without a target; otherwise whether the path lies in the cache's target.
    virtual bool pathIsInLocation(std::string_view path) const = 0;
    // Read under the cache's own lock.
    virtual BuildState buildState() const = 0;
    // "Cached " and the date of the last update, for the location menu.
    virtual std::string displayCacheInfoForLocationMenu() const = 0;
};

} // namespace tarnivo
