/*
 * Decides from an address's leading bytes whether a peer is on the local network, judging
 * IPv4-mapped IPv6 peers by their IPv4 part.
 */
#include "lan/PeerAddressFilter.h"

namespace lk::lan {
namespace {

bool IsLanV4(const asio::ip::address_v4& a) {
  const auto b = a.to_bytes();
  // The 0xF0 mask keeps 172.16 through 172.31: 31 gives 16 and is accepted, 32 gives 32 and is
  // refused.
  return b[0] == 127 || b[0] == 10 || (b[0] == 172 && (b[1] & 0xF0) == 16) ||
         (b[0] == 192 && b[1] == 168) || (b[0] == 169 && b[1] == 254);
}

}  // namespace

bool IsLanPeer(const asio::ip::address& address) {
  if (address.is_v4()) return IsLanV4(address.to_v4());
  const asio::ip::address_v6 v6 = address.to_v6();
  if (v6.is_v4_mapped()) return IsLanV4(asio::ip::make_address_v4(asio::ip::v4_mapped, v6));
  if (v6.is_loopback()) return true;
  const auto b = v6.to_bytes();
  return (b[0] & 0xFE) == 0xFC || (b[0] == 0xFE && (b[1] & 0xC0) == 0x80);
}

}  // namespace lk::lan
