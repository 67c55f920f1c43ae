#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/MainQueue.h"
#include "core/RunLoop.h"
#include "tests/core/TempFolder.h"

namespace tarnivo::test {

// Points every XDG folder of this process into a temporary folder, so no test touches the real ones;
// HOME and TMPDIR, which tests may change too, are put back afterwards.
class ScopedXdg {
  public:
    ScopedXdg()
    {
        for (const char* name : {"HOME", "TMPDIR"})
            if (const char* v = std::getenv(name))
                saved.emplace_back(name, v);
        for (auto [name, sub] :
             {std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_CACHE_HOME", "cache"},
              std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_RUNTIME_DIR", "run"}}) {
            std::filesystem::create_directories(root.path / sub);
            setenv(name, (root.path / sub).c_str(), 1);
        }
    }
    ~ScopedXdg()
    {
        for (auto name :
             {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "HOME", "TMPDIR"})
            unsetenv(name);
        for (const auto& [name, value] : saved)
            setenv(name.c_str(), value.c_str(), 1);
    }
    std::filesystem::path dir(const char* sub) const { return root.path / sub; }

    TempFolder root;

  private:
    std::vector<std::pair<std::string, std::string>> saved;
};

// Binds a RunLoop on a manual clock as the main queue for the life of the object.
struct ScopedRunLoop {
    ScopedRunLoop() { MainQueue::bind(loop); }
    ~ScopedRunLoop() { MainQueue::unbind(); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<RunLoop> loop = std::make_shared<RunLoop>(clock);
};

} // namespace tarnivo::test
