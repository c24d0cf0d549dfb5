#pragma once

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/network_v4.hpp>
#include <boost/asio/ip/network_v6.hpp>
#include <string_view>
#include <vector>

namespace tiravel::server {

// An IPv4 address mapped into IPv6 (a dual-stack listener's peer) as the IPv4 address it is, so that one
// client counts as one whichever way it came in; any other address as it is.
boost::asio::ip::address UnmappedAddress(const boost::asio::ip::address& address);

// A set of IP addresses written as a comma-separated list of addresses and CIDR blocks
// ("10.0.0.5, 10.1.0.0/16, fd00::/8"): the load balancers whose connections carry a PROXY header.
class AddressRanges {
  public:
    // Throws std::invalid_argument naming the entry it cannot read.
    static AddressRanges Parse(std::string_view list);

    bool Empty() const { return v4.empty() && v6.empty(); }
    // Looks an IPv4-mapped address up as its IPv4 address.
    bool Contains(const boost::asio::ip::address& address) const;

  private:
    std::vector<boost::asio::ip::network_v4> v4;
    std::vector<boost::asio::ip::network_v6> v6;
};

}  // namespace tiravel::server
