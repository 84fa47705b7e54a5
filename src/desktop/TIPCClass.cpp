/*
 * Exposes the update channel. A start queue with a fixed name answers with the name of a private
 * queue, and the private queue takes commands whose first 4 bytes are a little-endian command
 * code. OpenUpdateChannel creates the server and both queues, CloseStartChannel removes only the
 * start queue, and CloseUpdateChannel stops everything. namesMutex_ guards the channel names
 * because handlers read them on serving threads, and handlerMutex_ runs commands one at a time. An
 * info request fills the answer with a block of the public settings; an update result sets the
 * flags and CheckDate, then calls OnUpdateResult.
 */
#include "desktop/TIPCClass.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "desktop/LocalQueueServer.h"

namespace lk {
namespace {

// Writes a 32-bit little-endian length, then the bytes; for example, "de" gives 02 00 00 00 'd'
// 'e'.
void PutString(std::string& out, const std::string& text) {
  lq::PutU32(out, static_cast<uint32_t>(text.size()));
  out += text;
}

std::tm LocalNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// Month first, then the four-digit year, day, hours, minutes and seconds, each zero-padded, giving
// 14 digits.
std::string TimePart(const std::tm& tm) {
  char text[32];
  std::snprintf(text, sizeof(text), "%02d%04d%02d%02d%02d%02d", tm.tm_mon + 1, tm.tm_year + 1900,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

}  // namespace

TIPCClass::TIPCClass(std::filesystem::path queue_folder) : queueFolder_(std::move(queue_folder)) {}

TIPCClass::~TIPCClass() { CloseUpdateChannel(); }

std::string TIPCClass::MakePrivateChannelName(unsigned long process_number,
                                              std::string_view product,
                                              const std::function<std::tm()>& local_now) {
  std::string letters;
  // Only ASCII letters and digits of the product text are kept, so the name stays within the
  // characters ValidQueueName allows.
  for (char c : product) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      letters += c;
    }
  }
  const std::string number = std::to_string(process_number);
  std::string name;
  while (name.size() < kPrivateNameLength) name += number + letters + TimePart(local_now());
  // The piece is repeated until the name is long enough, calling local_now for each piece, and is
  // then cut to exactly kPrivateNameLength; for example, process 123 and a ten-letter product make
  // 3+10+14 = 27 characters per piece.
  name.resize(kPrivateNameLength);
  return name;
}

bool TIPCClass::OpenUpdateChannel() {
  // The server is created once and kept across reopenings.
  if (!queues_) queues_ = std::make_unique<LocalQueueServer>(queueFolder_);
  const auto handler = [this](const std::string& channel, std::string_view message,
                              std::span<char> answer) { HandleMessage(channel, message, answer); };

  std::string old_private;
  {
    std::lock_guard lock(namesMutex_);
    old_private = std::exchange(privateChannel_, std::string());
  }
  // The old name is cleared before its queue is destroyed, so HandleMessage no longer takes
  // commands on it.
  if (!old_private.empty()) queues_->DestroyQueue(old_private);

  const std::string name =
      MakePrivateChannelName(static_cast<unsigned long>(::getpid()), "LinkKeeper", LocalNow);
  // On failure privateChannel_ stays empty, so every command is ignored until a later open
  // succeeds.
  if (!queues_->CreateQueue(name, handler, lq::kDefaultMaxThreads, lq::kDefaultMaxMessage)) {
    return false;
  }
  {
    std::lock_guard lock(namesMutex_);
    // The name is published only after the queue exists; a message that arrives in between matches
    // no stored name and is ignored.
    privateChannel_ = name;
  }
  // The start channel may still exist from an earlier open.
  if (!queues_->HasQueue(kStartChannel) &&
      !queues_->CreateQueue(kStartChannel, handler, lq::kDefaultMaxThreads,
                            lq::kDefaultMaxMessage)) {
    std::lock_guard lock(namesMutex_);
    startChannel_.clear();
    return false;
  }
  std::lock_guard lock(namesMutex_);
  startChannel_ = kStartChannel;
  return true;
}

void TIPCClass::CloseStartChannel() {
  std::string name;
  {
    std::lock_guard lock(namesMutex_);
    name = std::exchange(startChannel_, std::string());
  }
  // The private queue and the server keep running.
  if (!name.empty() && queues_) queues_->DestroyQueue(name);
}

void TIPCClass::CloseUpdateChannel() {
  // Stop joins every serving thread, so no handler is still running when the server and the names
  // are cleared.
  if (queues_) queues_->Stop();
  queues_.reset();
  std::lock_guard lock(namesMutex_);
  startChannel_.clear();
  privateChannel_.clear();
}

std::string TIPCClass::StartChannelName() const {
  std::lock_guard lock(namesMutex_);
  return startChannel_;
}

std::string TIPCClass::PrivateChannelName() const {
  std::lock_guard lock(namesMutex_);
  return privateChannel_;
}

void TIPCClass::HandleMessage(const std::string& channel, std::string_view message,
                              std::span<char> answer) {
  std::string start, priv;
  {
    std::lock_guard lock(namesMutex_);
    start = startChannel_;
    priv = privateChannel_;
  }
  // The start channel answers with the private name, whatever the message says.
  if (!start.empty() && channel == start) {
    WriteStartAnswer(priv, answer);
    return;
  }
  // A message on a queue no longer named here, such as one being destroyed, is dropped and leaves
  // the answer zero-filled.
  if (priv.empty() || channel != priv) return;
  HandleCommand(message, answer);
}

void TIPCClass::WriteStartAnswer(const std::string& private_name, std::span<char> answer) {
  const std::string reply = private_name + '\0';
  // Copies the name and its terminating zero, cut to the buffer size; a buffer shorter than the
  // name gets no terminator, and a zero-size buffer gets nothing.
  std::memcpy(answer.data(), reply.data(), std::min(reply.size(), answer.size()));
}

void TIPCClass::HandleCommand(std::string_view message, std::span<char> answer) {
  if (message.size() < 4) return;  // no command code
  // Commands run one at a time even though each client has its own serving thread, so the
  // callbacks and result fields are not changed concurrently from here.
  std::lock_guard lock(handlerMutex_);
  switch (lq::GetU32(message, 0)) {
    case cmdInfoRequest:
      HandleInfoRequest(answer);
      break;
    case cmdUpdateResult:
      HandleResult(message);
      break;
    default:
      break;
  }
}

void TIPCClass::HandleInfoRequest(std::span<char> answer) {
  // The callback runs first, so it can refresh the fields the block is composed from.
  if (OnUpdateInfoRequest) OnUpdateInfoRequest(*this);
  const std::string block = ComposeInfoBlock();
  // For example, a 300-byte block and a 256-byte buffer give only 2C 01 00 00; a buffer under 4
  // bytes stays zero-filled.
  if (block.size() <= answer.size()) {
    std::memcpy(answer.data(), block.data(), block.size());
  } else if (answer.size() >= 4) {
    // Only the size, so that the updater can ask again with a large enough buffer.
    std::string size;
    lq::PutU32(size, static_cast<uint32_t>(block.size()));
    std::memcpy(answer.data(), size.data(), 4);
  }
}

void TIPCClass::HandleResult(std::string_view message) {
  // A shorter message has no date to read; it is not a result.
  if (message.size() < kResultSize) return;
  // Bytes 0 to 3 are the command code; bytes 4, 5 and 6 are flags, with any nonzero value meaning
  // true.
  RestartNeeded = message[4] != 0;
  CheckDone = message[5] != 0;
  ResultReserved = message[6] != 0;
  uint64_t bits = 0;
  // Bytes 24 to 31 hold a little-endian 64-bit pattern, assembled from the highest byte down;
  // memcpy then copies those bits into CheckDate unchanged.
  for (int i = 7; i >= 0; --i) {
    bits = (bits << 8) | static_cast<unsigned char>(message[24 + static_cast<size_t>(i)]);
  }
  std::memcpy(&CheckDate, &bits, sizeof(CheckDate));
  if (OnUpdateResult) OnUpdateResult(*this);
}

std::string TIPCClass::ComposeInfoBlock() const {
  std::string out;
  // Strings carry a 4-byte length, the port a 4-byte value and ReservedByte a single byte; the
  // field order is the format a reader decodes, so changing it changes what the reader sees.
  lq::PutU32(out, cmdInfoRequest);
  PutString(out, Language);
  PutString(out, ProgramFile);
  PutString(out, SecondProductName);
  PutString(out, DataFolder);
  PutString(out, ProgramFolder);
  PutString(out, ProxyHost);
  PutString(out, ProxyUser);
  PutString(out, ProxyPassword);
  lq::PutU32(out, static_cast<uint32_t>(ProxyPort));
  PutString(out, ProductName);
  PutString(out, ProductVersion);
  PutString(out, UpdateAddress);
  PutString(out, IgnoreFile);
  PutString(out, ReservedString1);
  out.push_back(static_cast<char>(ReservedByte));
  lq::PutU32(out, Reserved32);
  PutString(out, ReservedString2);
  return out;
}

}  // namespace lk
