#pragma once
// The client side of the local message-queue facility: sends one message to a named queue
// and waits for the answer buffer of the size it states.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "desktop/LocalQueueProtocol.h"

namespace lk {

enum class TQueueResult {
  qrOk,        // answer holds exactly the stated number of bytes
  qrNoQueue,   // no queue of that name (never created, destroyed, or its server is gone)
  qrBusy,      // the queue serves as many clients as it may
  qrTooLarge,  // the message or the answer size is over the queue's limits
  qrFailed,    // the exchange broke off or timed out
};

const char* QueueResultName(TQueueResult result);

class LocalQueueClient {
 public:
  explicit LocalQueueClient(std::filesystem::path folder = lq::DefaultQueueFolder(),
                            std::chrono::milliseconds timeout = std::chrono::seconds(30));

  TQueueResult Send(const std::string& queue, std::string_view message, uint32_t answer_size,
                    std::string& answer) const;

 private:
  std::filesystem::path folder_;
  std::chrono::milliseconds timeout_;
};

}  // namespace lk
