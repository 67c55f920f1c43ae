#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "query/CacheVC_IndexInterface.h"

namespace tarnivo::test {

// A content cache with a name, a target folder and a build state, as the location menu and groups see one.
class FakeCache final : public CacheVC_IndexInterface {
  public:
    FakeCache(std::string name, std::optional<std::string> target, BuildState state = BuildState::none)
        : name_(std::move(name)), target_(std::move(target)), state_(state)
    {
    }
    Uuid id() const override { return id_; }
    std::string displayName() const override { return name_; }
    std::optional<std::string> targetPath() const override { return target_; }
    bool pathIsInLocation(std::string_view path) const override
    {
        return !target_ || path.starts_with(*target_);
    }
    BuildState buildState() const override { return state_; }
    std::string displayCacheInfoForLocationMenu() const override { return "Cached 3 Jan"; }

  private:
    Uuid id_ = Uuid::random();
    std::string name_;
    std::optional<std::string> target_;
    BuildState state_;
};

} // namespace tarnivo::test
