#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/net/ComputerName.h"
#include "tests/core/ProcessTestSupport.h"

using namespace tarnivo;

// The desktop's pretty name first, else the static host name.
TEST(ComputerNameTest, ThePrettyNameWinsOverTheHostName)
{
    EXPECT_EQ(ComputerName::computerName([] { return std::optional<std::string>("Kim’s Laptop"); }),
              "Kim’s Laptop");
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    for (const auto& none : {std::optional<std::string>(), std::optional<std::string>("")})
        EXPECT_EQ(ComputerName::computerName([&] { return none; }), host);
}

// A bus without hostnamed gives no pretty name, and the host name serves.
TEST(ComputerNameTest, WithoutHostnamedThereIsNoPrettyName)
{
    test::PrivateSessionBus bus;
    if (bus.address.empty())
        GTEST_SKIP() << "no dbus-daemon";
    EXPECT_EQ(ComputerName::prettyHostName(bus.address), std::nullopt);
}
