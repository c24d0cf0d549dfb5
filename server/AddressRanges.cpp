/*
 * Turns a written list of IP addresses and CIDR blocks into networks and tests whether a peer
 * belongs to one of them. Parse sorts the entries by family into v4 or v6 and stores a lone
 * address as a block covering just itself, so Contains needs a single kind of test. Contains first
 * unmaps the peer, then searches the list of its family with the matching InNetwork overload.
 */
#include "server/AddressRanges.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace tiravel::server {

namespace net = boost::asio;

namespace {

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool InNetwork(const net::ip::address_v4& address, const net::ip::network_v4& network) {
    return (address.to_uint() & network.netmask().to_uint()) == network.network().to_uint();
}

bool InNetwork(const net::ip::address_v6& address, const net::ip::network_v6& network) {
    // Compares whole bytes first, then the bits left over: for a /12, one byte must be equal and
    // then the top four bits of the next, under the mask 0xF0.
    const auto bytes = address.to_bytes();
    const auto prefix = network.network().to_bytes();
    const unsigned bits = network.prefix_length();
    const unsigned whole = bits / 8;
    if (!std::equal(bytes.begin(), bytes.begin() + whole, prefix.begin())) {
        return false;
    }
    const unsigned left = bits % 8;
    const auto mask = static_cast<std::uint8_t>(0xFF << (8 - left));
    // The test for left == 0 has to come first: a /128 gives whole == 16, one past the last byte.
    return left == 0 || (bytes[whole] & mask) == (prefix[whole] & mask);
}

}  // namespace

net::ip::address UnmappedAddress(const net::ip::address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        return net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
    }
    return address;
}

AddressRanges AddressRanges::Parse(std::string_view list) {
    AddressRanges ranges;
    while (!list.empty()) {
        // Without a comma the entry runs to the end of the list; the clamp in remove_prefix below
        // then keeps comma + 1 within the text.
        const std::size_t comma = std::min(list.find(','), list.size());
        const std::string entry(Trimmed(list.substr(0, comma)));
        list.remove_prefix(std::min(comma + 1, list.size()));
        // Blank entries, as in "a,,b" or after a trailing comma, are skipped, so a blank list
        // gives an empty set.
        if (entry.empty()) {
            continue;
        }
        const bool isBlock = entry.find('/') != std::string::npos;
        boost::system::error_code error;
        if (entry.find(':') == std::string::npos) {
            const auto network = isBlock ? net::ip::make_network_v4(entry, error)
                                         : net::ip::network_v4(net::ip::make_address_v4(entry, error), 32);
            if (!error) {
                ranges.v4.push_back(network.canonical());
            }
        } else {
            const auto network = isBlock ? net::ip::make_network_v6(entry, error)
                                         : net::ip::network_v6(net::ip::make_address_v6(entry, error), 128);
            if (!error) {
                ranges.v6.push_back(network.canonical());
            }
        }
        if (error) {
            throw std::invalid_argument("\"" + entry + "\" is neither an IP address nor a CIDR block");
        }
    }
    return ranges;
}

bool AddressRanges::Contains(const net::ip::address& peer) const {
    const net::ip::address address = UnmappedAddress(peer);
    if (address.is_v4()) {
        return std::any_of(v4.begin(), v4.end(),
                           [&](const auto& network) { return InNetwork(address.to_v4(), network); });
    }
    return std::any_of(v6.begin(), v6.end(),
                       [&](const auto& network) { return InNetwork(address.to_v6(), network); });
}

}  // namespace tiravel::server
