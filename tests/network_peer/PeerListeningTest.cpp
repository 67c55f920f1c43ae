#include <gtest/gtest.h>

#include "core/DefaultsStore.h"
#include "network/peer/PeerListening.h"
#include "tests/core/TempFolder.h"
#include "tests/platform_net/TransportTestSupport.h"

using namespace tarnivo;
using namespace tarnivo::test;

TEST(PeerListeningTest, TheListenerRunsOnlyWhileNetworkSearchesAreAllowed)
{
    auto loop = std::make_shared<RunLoop>();
    MainQueue::bind(loop);
    test::TempFolder folder;
    DefaultsStore defaults(folder.path / "defaults.json");
    auto server = std::make_shared<TNServer>(TNPeerID("Test Mac"), "_tarnivo._tcp", testParameters(),
                                             std::make_shared<FakeAdvertiser>());
    EXPECT_FALSE(followNetworkSearchesSetting(*server, defaults)); // nothing stored: off
    EXPECT_EQ(server->port(), 0);

    defaults.set("allowNetworkSearches", DefaultsValue(true));
    EXPECT_TRUE(followNetworkSearchesSetting(*server, defaults));
    std::uint16_t port = server->port();
    EXPECT_TRUE(followNetworkSearchesSetting(*server, defaults));
    EXPECT_EQ(server->port(), port); // a running listener is kept

    defaults.set("allowNetworkSearches", DefaultsValue(false));
    EXPECT_FALSE(followNetworkSearchesSetting(*server, defaults));
    PeerTestClient client(testParameters());
    EXPECT_TRUE(offMain(*loop, [&] { return bool(client.connect(port)); }));
    loop->runUntilIdle();
    MainQueue::unbind();
}
