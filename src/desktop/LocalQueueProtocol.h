#pragma once
// The local message-queue facility: named queues are stream sockets in a private folder.
// One exchange per connection:
//   server -> client  1 byte   'R' ready, or 'B' busy (the connection is closed after it)
//   client -> server  8 bytes  answer buffer size, message length (32-bit little-endian)
//   server -> client  1 byte   'A' accepted, or 'L' over the limits (closed after it)
//   client -> server  the message
//   server -> client  'D' once the handler has run, then the answer buffer, exactly the
//                     size the client stated
// The client waits for each step, so neither side ever has unread bytes when the other
// closes, a refusal arrives as a clean answer, and a client that states no answer buffer
// still returns only after its message has been handled.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lk::lq {

inline constexpr char kReady = 'R';
inline constexpr char kBusy = 'B';
inline constexpr char kAccepted = 'A';
inline constexpr char kTooLarge = 'L';
inline constexpr char kDone = 'D';
inline constexpr size_t kRequestHeaderSize = 8;

// The limits the program passes when it creates a queue.
inline constexpr unsigned kDefaultMaxThreads = 16;
inline constexpr uint32_t kDefaultMaxMessage = 4096;
// Answers carry paths, so they may be larger than messages; still bounded.
inline constexpr uint32_t kMaxAnswer = 65536;

struct TRequestHeader {
  uint32_t AnswerSize = 0;
  uint32_t MessageLength = 0;
};

void PutU32(std::string& out, uint32_t value);
// The 32-bit little-endian value at offset; the caller checks that 4 bytes are there.
uint32_t GetU32(std::string_view bytes, size_t offset);

std::string EncodeRequestHeader(const TRequestHeader& header);
// Exactly kRequestHeaderSize bytes give a header; anything else gives none.
std::optional<TRequestHeader> DecodeRequestHeader(std::string_view bytes);
// Whether a server with these limits takes the request.
bool WithinLimits(const TRequestHeader& header, uint32_t max_message,
                  uint32_t max_answer = kMaxAnswer);

// Queue names become file names: 1 to 64 of A-Z, a-z, 0-9, '_', '-' and '.', not
// starting with a dot.
bool ValidQueueName(std::string_view name);

// $XDG_RUNTIME_DIR/LinkKeeper/ipc. Not created here.
std::filesystem::path DefaultQueueFolder();

// Creates the queue folder and its parent with mode 0700 (an existing one must be ours).
bool EnsureQueueFolder(const std::filesystem::path& folder);

}  // namespace lk::lq
