/*
 * Encodes the request header and checks queue names for both client and server, and places the
 * queue folder under the runtime directory.
 */
#include "desktop/LocalQueueProtocol.h"

#include "platform/Paths.h"

namespace lk::lq {

// Appends the lowest byte first: 0x01020304 becomes 04 03 02 01.
void PutU32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint32_t GetU32(std::string_view bytes, size_t offset) {
  uint32_t value = 0;
  // Reads from the highest byte down, so the byte at offset ends up lowest, undoing PutU32.
  for (int i = 3; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[offset + static_cast<size_t>(i)]);
  }
  return value;
}

std::string EncodeRequestHeader(const TRequestHeader& header) {
  std::string out;
  // AnswerSize goes first, then MessageLength, the order DecodeRequestHeader reads them back in.
  PutU32(out, header.AnswerSize);
  PutU32(out, header.MessageLength);
  return out;
}

std::optional<TRequestHeader> DecodeRequestHeader(std::string_view bytes) {
  if (bytes.size() != kRequestHeaderSize) return std::nullopt;
  return TRequestHeader{GetU32(bytes, 0), GetU32(bytes, 4)};
}

bool WithinLimits(const TRequestHeader& header, uint32_t max_message, uint32_t max_answer) {
  return header.MessageLength <= max_message && header.AnswerSize <= max_answer;
}

bool ValidQueueName(std::string_view name) {
  // Refusing a leading dot also excludes "." and ".."; together with the length cap and the
  // character set, the name stays a single file name inside the folder.
  if (name.empty() || name.size() > 64 || name.front() == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

std::filesystem::path DefaultQueueFolder() { return paths::RuntimeDir() / "LinkKeeper" / "ipc"; }

bool EnsureQueueFolder(const std::filesystem::path& folder) {
  // The parent is made first, because the queue folder lies inside it.
  return paths::EnsureDir(folder.parent_path(), 0700) && paths::EnsureDir(folder, 0700);
}

}  // namespace lk::lq
