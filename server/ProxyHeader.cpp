/*
 * Decodes a binary PROXY header from the front of a buffer, keeping no state between calls. Parse
 * checks the fixed 16 bytes, then the length they announce, then the addresses and TLVs, so each
 * read is covered by an earlier size check. A caller with too few bytes is told the total to
 * gather and calls again with the buffer from its start.
 */
#include "server/ProxyHeader.h"

#include <algorithm>
#include <array>

#include "server/AddressRanges.h"

namespace tiravel::server::ProxyHeader {

namespace net = boost::asio;

namespace {

constexpr std::array<std::uint8_t, 12> kSignature = {0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D,
                                                     0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A};
constexpr std::uint8_t kVersion2 = 0x20;
constexpr std::uint8_t kCommandLocal = 0x00;
constexpr std::uint8_t kCommandProxy = 0x01;
constexpr std::uint8_t kTcpOverIpv4 = 0x11;
constexpr std::uint8_t kTcpOverIpv6 = 0x21;
// Source address, destination address, source port, destination port.
constexpr std::size_t kIpv4Block = 4 + 4 + 2 + 2;
constexpr std::size_t kIpv6Block = 16 + 16 + 2 + 2;
// A TLV: one byte of type, two of length, then the value.
constexpr std::size_t kTlvHead = 3;

// The bytes 0x01 0x02 give 258; the caller ensures that both are readable.
std::size_t BigEndian16(const std::uint8_t* at) {
    return static_cast<std::size_t>(at[0]) << 8 | at[1];
}

// TLVs fill what follows the addresses exactly: none runs past the end.
bool TlvsAreWellFormed(std::span<const std::uint8_t> tlvs) {
    while (!tlvs.empty()) {
        // Testing for the head first keeps the subtraction from wrapping and the length bytes in
        // range. With 5 bytes left, a length of 2 fits exactly and 3 fails.
        if (tlvs.size() < kTlvHead || tlvs.size() - kTlvHead < BigEndian16(tlvs.data() + 1)) {
            return false;
        }
        tlvs = tlvs.subspan(kTlvHead + BigEndian16(tlvs.data() + 1));
    }
    return true;
}

// Copies without a size check: the block must hold 4 bytes for IPv4, 16 otherwise. Any family but
// TCP over IPv4 is read as IPv6, so Parse rules out the rest beforehand.
net::ip::address SourceOf(std::uint8_t family, std::span<const std::uint8_t> block) {
    if (family == kTcpOverIpv4) {
        net::ip::address_v4::bytes_type source;
        std::copy_n(block.begin(), source.size(), source.begin());
        return net::ip::address_v4(source);
    }
    net::ip::address_v6::bytes_type source;
    std::copy_n(block.begin(), source.size(), source.begin());
    return UnmappedAddress(net::ip::address_v6(source));
}

}  // namespace

Result Parse(std::span<const std::uint8_t> bytes) {
    // Only the bytes that have arrived are compared: a wrong first byte is refused at once, while
    // an empty buffer passes and is asked for 16.
    const std::size_t signatureSeen = std::min(bytes.size(), kSignature.size());
    if (!std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(signatureSeen),
                    kSignature.begin())) {
        return Refused{"no PROXY v2 signature"};
    }
    if (bytes.size() < kFixedBytes) {
        return NeedsBytes{kFixedBytes};
    }
    const std::uint8_t versionAndCommand = bytes[12];
    const std::uint8_t family = bytes[13];
    const std::size_t trailing = BigEndian16(bytes.data() + 14);
    if ((versionAndCommand & 0xF0) != kVersion2) {
        return Refused{"PROXY protocol version " + std::to_string(versionAndCommand >> 4) + ", not 2"};
    }
    const std::uint8_t command = versionAndCommand & 0x0F;
    if (command != kCommandLocal && command != kCommandProxy) {
        return Refused{"unknown PROXY command " + std::to_string(command)};
    }
    // Refusing before asking for more bytes caps the total a caller is told to gather at 16 + 512
    // = 528.
    if (trailing > kMostTrailingBytes) {
        return Refused{"PROXY header of " + std::to_string(trailing) +
                       " bytes after its first 16, more than " + std::to_string(kMostTrailingBytes)};
    }
    if (bytes.size() < kFixedBytes + trailing) {
        return NeedsBytes{kFixedBytes + trailing};
    }
    const auto rest = bytes.subspan(kFixedBytes, trailing);
    if (command == kCommandLocal) {
        // The balancer speaks for itself: whatever address block there is says nothing of a client.
        return Parsed{std::nullopt, kFixedBytes + trailing};
    }
    if (family != kTcpOverIpv4 && family != kTcpOverIpv6) {
        return Refused{"PROXY family and transport " + std::to_string(family) +
                       ": not TCP over IPv4 or IPv6"};
    }
    const std::size_t block = family == kTcpOverIpv4 ? kIpv4Block : kIpv6Block;
    // The subspan below needs at least a full block; 20 trailing bytes over IPv4 leave 20 - 12 = 8
    // for TLVs.
    if (trailing < block) {
        return Refused{"PROXY header too short for its addresses"};
    }
    if (!TlvsAreWellFormed(rest.subspan(block))) {
        return Refused{"PROXY header with a malformed TLV"};
    }
    return Parsed{SourceOf(family, rest), kFixedBytes + trailing};
}

}  // namespace tiravel::server::ProxyHeader
