// The update channel's handling of outside bytes: the request header of the queue facility,
// then the message to the private channel, answered into a buffer of the stated size.
// Nothing may be written outside the buffer; an info request leaves the block, its size or
// nothing; a result is stored only from a message of at least 32 bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "desktop/LocalQueueProtocol.h"
#include "desktop/TIPCClass.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

constexpr size_t kGuard = 16;
constexpr char kFill = '\x5A';

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const auto header = lk::lq::DecodeRequestHeader(in.substr(0, lk::lq::kRequestHeaderSize));
  Check(header.has_value() == (size >= lk::lq::kRequestHeaderSize));
  if (!header || !lk::lq::WithinLimits(*header, lk::lq::kDefaultMaxMessage)) return 0;

  lk::TIPCClass channel("/nonexistent/ipc");
  channel.Language = "Deutsch";
  channel.ProxyPassword = "pw";
  channel.ProxyPort = 8080;
  int infos = 0, results = 0;
  channel.OnUpdateInfoRequest = [&](lk::TIPCClass&) { ++infos; };
  channel.OnUpdateResult = [&](lk::TIPCClass&) { ++results; };

  // Keep answers near the block's size, so both answers of command 256 come up.
  const size_t answer_size = header->AnswerSize % 256;
  const std::string_view message = in.substr(lk::lq::kRequestHeaderSize, header->MessageLength);
  std::string buffer(answer_size + 2 * kGuard, kFill);
  const std::span<char> answer(buffer.data() + kGuard, answer_size);

  channel.HandleCommand(message, answer);
  const std::string guard(kGuard, kFill);
  Check(buffer.compare(0, kGuard, guard) == 0);
  Check(buffer.compare(kGuard + answer_size, kGuard, guard) == 0);

  const uint32_t command = message.size() >= 4 ? lk::lq::GetU32(message, 0) : 0;
  const std::string out = buffer.substr(kGuard, answer_size);
  const std::string untouched(answer_size, kFill);
  if (command == lk::TIPCClass::cmdInfoRequest) {
    Check(infos == 1 && results == 0);
    const std::string block = channel.ComposeInfoBlock();
    if (block.size() <= answer_size) {
      Check(out.compare(0, block.size(), block) == 0);
    } else if (answer_size >= 4) {
      Check(lk::lq::GetU32(out, 0) == block.size());
      Check(out.compare(4, std::string::npos, untouched, 4) == 0);
    } else {
      Check(out == untouched);
    }
  } else {
    Check(infos == 0 && out == untouched);
    const bool stored = command == lk::TIPCClass::cmdUpdateResult && message.size() >= 32;
    Check(results == (stored ? 1 : 0));
    Check(stored || (!channel.CheckDone && !channel.RestartNeeded && channel.CheckDate == 0.0));
  }

  // The start channel's answer is bounded the same way.
  std::fill(buffer.begin(), buffer.end(), kFill);
  lk::TIPCClass::WriteStartAnswer(std::string(message.substr(0, 40)), answer);
  Check(buffer.compare(0, kGuard, guard) == 0);
  Check(buffer.compare(kGuard + answer_size, kGuard, guard) == 0);
  return 0;
}
