#pragma once
// What the LAN server keeps about one open connection.
#include <chrono>
#include <cstdint>
#include <string>

namespace lk {

struct TConnectionInfo {
  static constexpr size_t kMaxPeerIPLength = 20;

  std::string PeerIP;  // the peer address as text, cut to kMaxPeerIPLength characters
  std::chrono::system_clock::time_point Opened;
  std::chrono::system_clock::time_point LastCommand;  // Opened until the first command
  uint64_t Connection = 0;                            // the server's id of the connection
};

}  // namespace lk
