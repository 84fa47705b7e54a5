#pragma once
// One request and its reply on a fresh connection to a LAN status server, with the
// connect and read time-out of the protocol. For one-shot callers such as lkctl.
#include <chrono>
#include <cstdint>
#include <string>

#include "lan/LanProtocol.h"

namespace lk::lan {

struct TExchangeResult {
  bool Ok = false;
  std::string ErrorText;  // when not Ok
  TResponseHeader Header;
  std::string Payload;
};

constexpr std::chrono::milliseconds kLanTimeout{30000};

// Connects to host:port, sends command and reads the reply (the payload only when
// Status is not 0 and DataSize > 0). A DataSize above kMaxDataSize is a protocol error:
// nothing of that size is allocated.
TExchangeResult LanExchange(const std::string& host, uint16_t port, uint32_t command,
                            std::chrono::milliseconds timeout = kLanTimeout);

}  // namespace lk::lan
