/*
 * Tests the binary header that a balancer writes ahead of a connection to name the real client,
 * and the address lists that say who counts as a balancer. The helpers at the top build headers
 * byte by byte; the same bytes go to the parser directly and, turned into text, to a running
 * server. The server tests have two settings: one where loopback is the balancer and a header is
 * required, and one where the balancer is elsewhere and a header is refused. Which address a
 * connection counts under is seen through a limit of two sign-ins per address.
 */
#include <gtest/gtest.h>

#include <boost/asio/ip/address.hpp>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "server/AddressRanges.h"
#include "server/Overloaded.h"
#include "server/ProxyHeader.h"
#include "tests/server/ServerFixture.h"

namespace tiravel::server {
namespace {

namespace net = boost::asio;
using Bytes = std::vector<std::uint8_t>;

// Twelve bytes open a header. One for version and command, one for the family and two for the
// length follow, so a parser needs 16 bytes before it can tell the full size.
const Bytes kSignature = {0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D, 0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A};
// The upper four bits are the version, 2, and the lower four the command: 1 for a proxied client,
// 0 for the balancer itself. The family byte is split the same way, into address family and
// transport, so kTcp6 and kProxy are equal by chance and stand in different places.
constexpr std::uint8_t kProxy = 0x21;
constexpr std::uint8_t kLocal = 0x20;
constexpr std::uint8_t kTcp4 = 0x11;
constexpr std::uint8_t kTcp6 = 0x21;

// A header as a balancer writes it; `declared` overrides the length field.
Bytes Header(std::uint8_t versionAndCommand, std::uint8_t family, const Bytes& rest,
             std::optional<std::size_t> declared = std::nullopt) {
    // The length goes out high byte first. With `declared` a header can promise more bytes than it
    // brings, which is how the bound on the length is tested.
    const std::size_t length = declared.value_or(rest.size());
    Bytes header = kSignature;
    header.insert(header.end(), {versionAndCommand, family, static_cast<std::uint8_t>(length >> 8),
                                 static_cast<std::uint8_t>(length & 0xFF)});
    header.insert(header.end(), rest.begin(), rest.end());
    return header;
}

Bytes Join(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

Bytes AddressBytes(const std::string& text) {
    const net::ip::address address = net::ip::make_address(text);
    if (address.is_v4()) {
        const auto bytes = address.to_v4().to_bytes();
        return Bytes(bytes.begin(), bytes.end());
    }
    const auto bytes = address.to_v6().to_bytes();
    return Bytes(bytes.begin(), bytes.end());
}

// Source and destination addresses, then ports 51000 and 7350.
Bytes AddressBlock(const std::string& source, const std::string& destination) {
    // 0xC738 is 51000 and 0x1CB6 is 7350, high byte first. The block is 12 bytes for IPv4 and 36
    // for IPv6, so whole headers come to 28 and 52. Both addresses must be of the same family.
    return Join(Join(AddressBytes(source), AddressBytes(destination)), {0xC7, 0x38, 0x1C, 0xB6});
}

// `size` must not be larger than the number of bytes given.
Bytes Prefix(const Bytes& bytes, std::size_t size) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

// Puts any of the three outcomes into words, so that the table can compare a plain text and a
// failure is readable. A parsed header without a client is reported as "local".
std::string Describe(const ProxyHeader::Result& result) {
    return std::visit(
        Overloaded{
            [](const ProxyHeader::Parsed& parsed) {
                return (parsed.client ? "client " + parsed.client->to_string() : std::string("local")) +
                       " in " + std::to_string(parsed.bytes) + " bytes";
            },
            [](const ProxyHeader::NeedsBytes& needs) {
                return "needs " + std::to_string(needs.total) + " bytes";
            },
            [](const ProxyHeader::Refused&) { return std::string("refused"); },
        },
        result);
}

struct HeaderCase {
    const char* name;
    Bytes bytes;
    std::string expected;
};

TEST(ProxyHeader, ReadsWhatABalancerWritesAndRefusesTheRest) {
    const Bytes v4 = Header(kProxy, kTcp4, AddressBlock("203.0.113.7", "10.0.0.1"));
    const Bytes v6 = Header(kProxy, kTcp6, AddressBlock("2001:db8::7", "2001:db8::1"));
    // A NOOP TLV of three bytes after the addresses.
    const Bytes withTlv =
        Header(kProxy, kTcp4, Join(AddressBlock("203.0.113.8", "10.0.0.1"), {0x04, 0x00, 0x03, 1, 2, 3}));
    // A header cut at 20 bytes already shows its length, 12, so 28 are asked for; one cut at 7 can
    // ask just for the first 16. The longest one has 12 bytes of addresses, 3 of TLV head and 497
    // of value (0x01F1), 512 in all, or 528 with the first 16. TLVs must fit exactly within the
    // declared length: a value of five bytes with one present is refused, not waited for.
    const std::vector<HeaderCase> cases = {
        {"TCP over IPv4", v4, "client 203.0.113.7 in 28 bytes"},
        {"TCP over IPv6", v6, "client 2001:db8::7 in 52 bytes"},
        {"an IPv4 client behind IPv6", Header(kProxy, kTcp6, AddressBlock("::ffff:192.0.2.9", "2001:db8::1")),
         "client 192.0.2.9 in 52 bytes"},
        {"TLVs after the addresses", withTlv, "client 203.0.113.8 in 34 bytes"},
        {"a health check", Header(kLocal, 0x00, {}), "local in 16 bytes"},
        {"a health check with addresses", Header(kLocal, kTcp4, AddressBlock("203.0.113.7", "10.0.0.1")),
         "local in 28 bytes"},
        {"the signature cut short", Prefix(v4, 7), "needs 16 bytes"},
        {"the addresses still to come", Prefix(v4, 20), "needs 28 bytes"},
        {"nothing yet", {}, "needs 16 bytes"},
        {"an HTTP request",
         Bytes{'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1', '.', '1', '\r', '\n', '\r', '\n'},
         "refused"},
        {"one byte of the signature wrong", Join({0x0D, 0x0A, 0x0D, 0x0B}, Bytes(24, 0)), "refused"},
        {"version 1", Header(0x11, kTcp4, AddressBlock("203.0.113.7", "10.0.0.1")), "refused"},
        {"an unknown command", Header(0x22, kTcp4, AddressBlock("203.0.113.7", "10.0.0.1")), "refused"},
        // Judged on the first 16 bytes: the rest is never waited for.
        {"longer than the bound", Header(kProxy, kTcp4, {}, ProxyHeader::kMostTrailingBytes + 1), "refused"},
        {"the longest there may be",
         Header(kProxy, kTcp4,
                Join(AddressBlock("203.0.113.7", "10.0.0.1"), Join({0x04, 0x01, 0xF1}, Bytes(497, 0)))),
         "client 203.0.113.7 in 528 bytes"},
        {"UDP over IPv4", Header(kProxy, 0x12, AddressBlock("203.0.113.7", "10.0.0.1")), "refused"},
        {"a UNIX socket", Header(kProxy, 0x31, Bytes(216, 0)), "refused"},
        {"an unspecified family", Header(kProxy, 0x00, {}), "refused"},
        {"an unknown family", Header(kProxy, 0x41, AddressBlock("203.0.113.7", "10.0.0.1")), "refused"},
        {"IPv4 too short for its addresses", Header(kProxy, kTcp4, Bytes(8, 0)), "refused"},
        {"IPv6 with IPv4's addresses", Header(kProxy, kTcp6, AddressBlock("203.0.113.7", "10.0.0.1")),
         "refused"},
        {"a TLV running past the end",
         Header(kProxy, kTcp4, Join(AddressBlock("203.0.113.7", "10.0.0.1"), {0x04, 0x00, 0x05, 1})),
         "refused"},
        {"a TLV cut in its head",
         Header(kProxy, kTcp4, Join(AddressBlock("203.0.113.7", "10.0.0.1"), {0x04, 0x00})), "refused"},
    };
    for (const HeaderCase& c : cases) {
        EXPECT_EQ(Describe(ProxyHeader::Parse(c.bytes)), c.expected) << c.name;
    }
}

TEST(AddressRanges, HoldsAddressesAndBlocksOfBothFamilies) {
    const AddressRanges ranges = AddressRanges::Parse(" 127.0.0.1, 10.1.7.9/16 ,fd00::/8,2001:db8::5");
    const std::vector<std::pair<const char*, bool>> cases = {
        {"127.0.0.1", true},        {"127.0.0.2", false},       {"10.1.255.3", true},
        {"10.2.0.1", false},        {"fd12::1", true},          {"fe80::1", false},
        {"2001:db8::5", true},      {"2001:db8::6", false},     {"::ffff:10.1.2.3", true},
        {"::ffff:10.3.2.3", false}, {"::ffff:127.0.0.1", true},
    };
    for (const auto& [address, expected] : cases) {
        EXPECT_EQ(ranges.Contains(net::ip::make_address(address)), expected) << address;
    }
    EXPECT_TRUE(AddressRanges::Parse("").Empty());
    EXPECT_FALSE(AddressRanges::Parse("").Contains(net::ip::make_address("127.0.0.1")));
    EXPECT_TRUE(AddressRanges::Parse("::/0").Contains(net::ip::make_address("2001:db8::1")));
    // A prefix that ends inside a byte. Seven bits of 0xFD cover 0xFC and 0xFD, so fdff::1 is in
    // and fe00::1 is out.
    EXPECT_TRUE(AddressRanges::Parse("fd00::/7").Contains(net::ip::make_address("fdff::1")));
    EXPECT_FALSE(AddressRanges::Parse("fd00::/7").Contains(net::ip::make_address("fe00::1")));
}

TEST(AddressRanges, RefusesWhatIsNoAddress) {
    // Prefixes may go up to 32 for IPv4 and 128 for IPv6. Host names are not looked up, and a
    // single bad entry refuses the whole list.
    for (const char* list : {"10.0.0.0/33", "balancer.internal", "1.2.3", "127.0.0.1,,x", "fd00::/129"}) {
        EXPECT_THROW(AddressRanges::Parse(list), std::invalid_argument) << list;
    }
}

using testing::ServerFixture;
using testing::WebSocketTestClient;

// Built from a range because a header holds zero bytes, at which a C string would end.
std::string AsText(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string HeaderFrom(const std::string& client) {
    return AsText(Header(kProxy, kTcp4, AddressBlock(client, "127.0.0.1")));
}

// Uses Call, which hands back a refusal as a reply, so that the caller can decide what to expect.
// The account is created if the guest is new.
bool SignsIn(WebSocketTestClient& backend, const std::string& guest) {
    const nlohmann::json reply =
        backend.Call("loginWithCustomId",
                     {{"titleId", ServerFixture::kTitleId}, {"customId", guest}, {"createAccount", true}});
    return reply.contains("result");
}

// Behind a balancer on loopback, allowing two sign-ins per address.
class BehindBalancer : public ServerFixture {
  protected:
    void Configure(ServerConfig& config) override {
        config.proxyFrom = AddressRanges::Parse(balancers);
        config.limits.signInAttemptsPerAddress = 2;
    }

    // The test clients connect over loopback, so with this list the server takes them for the
    // balancer.
    std::string balancers = "127.0.0.0/8";
};

TEST_P(BehindBalancer, TheSignInAllowanceCountsTheClientInTheHeader) {
    // Each attempt is a connection of its own, so the count has to belong to the client's address
    // and not to the connection.
    for (int attempt = 0; attempt < 2; ++attempt) {
        WebSocketTestClient backend(Port(), "/backend", HeaderFrom("203.0.113.7"));
        EXPECT_TRUE(SignsIn(backend, "guest-a"));
    }
    WebSocketTestClient spent(Port(), "/backend", HeaderFrom("203.0.113.7"));
    EXPECT_EQ(spent.ErrorName("loginWithCustomId", {{"titleId", kTitleId}, {"customId", "guest-a"}}),
              "TooManySignInAttempts");
    WebSocketTestClient other(Port(), "/backend", HeaderFrom("203.0.113.8"));
    EXPECT_TRUE(SignsIn(other, "guest-b"));
    // A health check speaks for the balancer itself, whose allowance is its own.
    WebSocketTestClient local(Port(), "/backend", AsText(Header(kLocal, 0x00, {})));
    EXPECT_TRUE(SignsIn(local, "guest-c"));
}

TEST_P(BehindBalancer, ABalancersConnectionWithoutAWellFormedHeaderIsClosed) {
    // From a balancer's address the header is required. Without one, the opening bytes of the
    // WebSocket request are judged as a header and refused, and the client's constructor throws
    // because the connection is closed.
    EXPECT_THROW(WebSocketTestClient(Port(), "/backend"), std::exception);
    EXPECT_THROW(WebSocketTestClient(Port(), "/backend",
                                     AsText(Header(0x11, kTcp4, AddressBlock("203.0.113.7", "127.0.0.1")))),
                 std::exception);
    EXPECT_THROW(WebSocketTestClient(Port(), "/backend", AsText(Header(kProxy, 0x31, Bytes(216, 0)))),
                 std::exception);
}

// The balancer is elsewhere: loopback clients are clients.
class AwayFromBalancer : public BehindBalancer {
  protected:
    void Configure(ServerConfig& config) override {
        // Has to be set before the base's Configure, which parses the list at that moment.
        balancers = "192.0.2.10, 2001:db8::/32";
        BehindBalancer::Configure(config);
    }
};

TEST_P(AwayFromBalancer, AHeaderFromAClientIsRefusedAndItsOwnAddressCounts) {
    // Loopback is outside the list here, so the header's bytes are not accepted ahead of the
    // request and the connection fails. No sign-in took place on it, so the two below still find
    // the allowance whole.
    EXPECT_THROW(WebSocketTestClient(Port(), "/backend", HeaderFrom("203.0.113.7")), std::exception);
    for (int attempt = 0; attempt < 2; ++attempt) {
        WebSocketTestClient backend(Port(), "/backend");
        EXPECT_TRUE(SignsIn(backend, "guest-a"));
    }
    // Spent under the loopback address itself, as there is no header to name another client.
    WebSocketTestClient spent(Port(), "/backend");
    EXPECT_EQ(spent.ErrorName("loginWithCustomId", {{"titleId", kTitleId}, {"customId", "guest-a"}}),
              "TooManySignInAttempts");
}

// The listener is the same whatever the database: SQLite alone.
INSTANTIATE_TEST_SUITE_P(Sqlite, BehindBalancer, ::testing::Values("sqlite"));
// Needs a line of its own: GoogleTest does not hand the base fixture's tests or its instantiation
// on to a derived one.
INSTANTIATE_TEST_SUITE_P(Sqlite, AwayFromBalancer, ::testing::Values("sqlite"));

}  // namespace
}  // namespace tiravel::server
