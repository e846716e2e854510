#include "tests/support/private_network.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using hexmarch::testing::in_private_network;
using hexmarch::testing::rerun_in_private_network;

// The namespace gives each test its own port 3333: two listeners on it
// would otherwise collide when tests run in parallel.
TEST(PrivateNetwork, HasItsOwnLoopbackWithFixedPortsFree)
{
    if (rerun_in_private_network())
        return;
    ASSERT_TRUE(in_private_network());
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(3333);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    const int caller = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(caller);
    close(listener);
}
