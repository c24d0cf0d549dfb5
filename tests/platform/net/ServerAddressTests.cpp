/*
 * Checks how server addresses are parsed and how they turn into the base address for web pages. A
 * table of inputs runs through one parameterized test, which expects either the normalized address
 * or a piece of the error message. The rule behind the table is that wss may go to any valid host,
 * while plain ws is taken for loopback only.
 */
#include <gtest/gtest.h>

#include "platform/net/ServerAddress.h"

namespace tiravel::net {
namespace {

struct AddressCase {
    const char* text;
    bool taken;
    const char* understood;  // ToString() when taken, a part of the message otherwise
};

class ServerAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ServerAddressTest, TakesSecureAddressesAnywhereAndPlainOnesOnlyOnLoopback) {
    const AddressCase& given = GetParam();
    const ParsedServerAddress parsed = ParseServerAddress(given.text);
    // A mismatch must stop the test here, because the branch below dereferences the address
    // whenever the case expects one.
    ASSERT_EQ(parsed.address.has_value(), given.taken) << parsed.error;
    if (given.taken) {
        EXPECT_EQ(parsed.address->ToString(), given.understood);
    } else {
        // Only a part of the message is compared, so the wording around it may change.
        EXPECT_NE(parsed.error.find(given.understood), std::string::npos) << parsed.error;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ServerAddressTest,
    ::testing::Values(AddressCase{"ws://127.0.0.1:7350", true, "ws://127.0.0.1:7350"},
                      AddressCase{"ws://localhost:7350/", true, "ws://localhost:7350"},
                      AddressCase{"ws://127.8.9.10:1", true, "ws://127.8.9.10:1"},
                      AddressCase{"ws://[::1]:7350", true, "ws://[::1]:7350"},
                      AddressCase{"wss://play.example.org:443", true, "wss://play.example.org:443"},
                      AddressCase{"wss://192.0.2.7:7350", true, "wss://192.0.2.7:7350"},
                      AddressCase{"ws://play.example.org:7350", false, "use wss://play.example.org:7350"},
                      AddressCase{"ws://192.0.2.7:7350", false, "use wss://192.0.2.7:7350"},
                      AddressCase{"ws://localhost.example.org:7350", false, "another host"},
                      AddressCase{"ws://[2001:db8::1]:7350", false, "use wss://[2001:db8::1]:7350"},
                      AddressCase{"http://127.0.0.1:7350", false, "must start with wss://"},
                      AddressCase{"wss://play.example.org", false, "needs a port"},
                      AddressCase{"wss://play.example.org:0", false, "no valid port"},
                      AddressCase{"wss://play.example.org:65536", false, "no valid port"},
                      AddressCase{"wss://play example.org:443", false, "no valid host name"}));

TEST(ServerAddress, PagesAreReachedWithTheSameSecurityAsTheServices) {
    // wss turns into https and ws into http; host and port carry over, with the brackets of an
    // IPv6 address kept.
    EXPECT_EQ(ParseServerAddress("wss://play.example.org:8443").address->HttpBase(),
              "https://play.example.org:8443");
    EXPECT_EQ(ParseServerAddress("ws://[::1]:7350").address->HttpBase(), "http://[::1]:7350");
}

}  // namespace
}  // namespace tiravel::net
