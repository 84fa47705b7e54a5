/*
 * Runs IsLanPeer over a table of addresses. Loopback, the private IPv4 ranges, IPv4 link-local,
 * IPv6 unique-local and link-local, and the IPv4-mapped IPv6 forms of such addresses must pass.
 * Public, shared, unspecified, broadcast, multicast and IPv6 site-local addresses must not.
 */
#include <gtest/gtest.h>

#include <string>

#include "lan/PeerAddressFilter.h"

namespace lk::lan {
namespace {

struct PeerCase {
  std::string address;
  bool lan;
};

class PeerAddressFilterTest : public ::testing::TestWithParam<PeerCase> {};

TEST_P(PeerAddressFilterTest, OnlyLocalNetworkPeersPass) {
  EXPECT_EQ(IsLanPeer(asio::ip::make_address(GetParam().address)), GetParam().lan)
      << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, PeerAddressFilterTest,
    ::testing::Values(PeerCase{"127.0.0.1", true}, PeerCase{"127.255.1.2", true},
                      PeerCase{"10.0.0.1", true}, PeerCase{"10.255.255.255", true},
                      PeerCase{"172.16.0.1", true}, PeerCase{"172.31.255.254", true},
                      PeerCase{"172.15.255.255", false}, PeerCase{"172.32.0.1", false},
                      PeerCase{"192.168.178.20", true}, PeerCase{"192.169.0.1", false},
                      PeerCase{"169.254.10.1", true}, PeerCase{"169.253.0.1", false},
                      PeerCase{"8.8.8.8", false}, PeerCase{"100.64.0.1", false},
                      PeerCase{"0.0.0.0", false}, PeerCase{"255.255.255.255", false},
                      PeerCase{"::1", true}, PeerCase{"::", false}, PeerCase{"fc00::1", true},
                      PeerCase{"fdab:1::2", true}, PeerCase{"fe80::1", true},
                      PeerCase{"febf::1", true}, PeerCase{"fec0::1", false},
                      PeerCase{"2001:db8::1", false}, PeerCase{"ff02::1", false},
                      PeerCase{"::ffff:127.0.0.1", true}, PeerCase{"::ffff:192.168.1.5", true},
                      PeerCase{"::ffff:172.20.0.1", true}, PeerCase{"::ffff:8.8.8.8", false},
                      PeerCase{"::ffff:169.254.0.9", true}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so every other character becomes
      // an underscore; ::1 becomes __1. The cast to unsigned char keeps isalnum defined for bytes
      // above 0x7F.
      std::string name;
      for (char c : info.param.address)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name.empty() ? std::string("empty") : name;
    });

}  // namespace
}  // namespace lk::lan
