#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Rows read the application's standard settings (kind texts, tags): keep them in private folders.
class PrivateFolders final : public ::testing::Environment {
  public:
    void SetUp() override { xdg = std::make_unique<tarnivo::test::ScopedXdg>(); }
    void TearDown() override { xdg.reset(); }

  private:
    std::unique_ptr<tarnivo::test::ScopedXdg> xdg;
};

[[maybe_unused]] auto* const privateFolders = ::testing::AddGlobalTestEnvironment(new PrivateFolders);

} // namespace
