#pragma once
// The LAN server carries out actions for whoever connects, so it only talks to peers on
// the local network: loopback, private and link-local addresses.
#include <asio/ip/address.hpp>

namespace lk::lan {

// True for 127/8, 10/8, 172.16/12, 192.168/16, 169.254/16, ::1, fc00::/7, fe80::/10 and
// the IPv4-mapped IPv6 forms of the IPv4 ranges.
bool IsLanPeer(const asio::ip::address& address);

}  // namespace lk::lan
