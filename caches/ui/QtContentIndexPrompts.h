#pragma once

#include "caches/index/ContentIndexPrompts.h"

#include <functional>

namespace tarnivo {

// The caches' alerts and panels as Qt dialogs, run modally on the main thread.
class QtContentIndexPrompts final : public ContentIndexPrompts {
  public:
    // `openCacheSettings` shows the caching settings (nothing when empty).
    explicit QtContentIndexPrompts(std::function<void()> openCacheSettings = {})
        : showCacheSettings(std::move(openCacheSettings))
    {
    }

    AlertAnswer runAlert(const Alert& alert) override;
    std::optional<std::optional<std::filesystem::path>> chooseFolder(const std::optional<std::filesystem::path>& startingAt,
                                                                     const std::string& prompt) override;
    std::optional<std::filesystem::path> chooseNewFile(const std::string& name, const std::string& extension) override;
    void openCacheSettings() override;

  private:
    std::function<void()> showCacheSettings;
};

} // namespace tarnivo
