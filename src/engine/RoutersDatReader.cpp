/*
 * Parses a Routers.dat image into router entries with a bounds-checked cursor. ReadRoutersDat
 * reads the 32-bit version, then calls ReadRecord until the buffer ends, and ReadRecord decodes
 * each record field by field through ByteCursor's little-endian and length-prefixed reads. A
 * record that fails to read stops the loop: the entries before it are kept and its start offset is
 * recorded. The field order in ReadRecord is the file layout and must match WriteRecord.
 */
#include "engine/RoutersDatReader.h"

#include <cstring>

#include "platform/TextLines.h"

namespace lk {
namespace {

// A read cursor over the image; every read fails instead of passing the end.
class ByteCursor {
 public:
  explicit ByteCursor(std::string_view bytes) : bytes_(bytes) {}

  size_t Position() const { return pos_; }
  size_t Remaining() const { return bytes_.size() - pos_; }
  bool AtEnd() const { return pos_ >= bytes_.size(); }

  bool ReadRaw(size_t n, std::string_view& out) {
    if (n > Remaining()) return false;
    out = bytes_.substr(pos_, n);
    pos_ += n;
    return true;
  }
  bool ReadU8(uint8_t& out) {
    std::string_view raw;
    if (!ReadRaw(1, raw)) return false;
    out = static_cast<uint8_t>(raw[0]);
    return true;
  }
  bool ReadU16(uint16_t& out) {
    std::string_view raw;
    if (!ReadRaw(2, raw)) return false;
    out = static_cast<uint16_t>(Byte(raw, 0) | (Byte(raw, 1) << 8));
    return true;
  }
  bool ReadU32(uint32_t& out) {
    std::string_view raw;
    if (!ReadRaw(4, raw)) return false;
    // Byte returns uint32_t, so shifting the top byte by 24 cannot overflow a signed int; bytes 03
    // 01 00 00 give 259.
    out = Byte(raw, 0) | (Byte(raw, 1) << 8) | (Byte(raw, 2) << 16) | (Byte(raw, 3) << 24);
    return true;
  }
  bool ReadI32(int32_t& out) {
    uint32_t u = 0;
    if (!ReadU32(u)) return false;
    // The conversion keeps two's complement, so FF FF FF FF reads as -1.
    out = static_cast<int32_t>(u);
    return true;
  }
  // A 16-bit length and that many bytes, trimmed on the right.
  bool ReadString(std::string& out) {
    uint16_t n = 0;
    std::string_view raw;
    if (!ReadU16(n) || !ReadRaw(n, raw)) return false;
    out = TrimRightControls(raw);
    return true;
  }
  // A 32-bit count and that many name/value pairs, stored with the set rule. The
  // count is checked against what is left (a pair takes at least 4 bytes) before any
  // pair is read.
  bool ReadKeyList(TKeyList& list, bool strip_line_breaks) {
    int32_t count = 0;
    if (!ReadI32(count)) return false;
    // A zero or negative count is an empty list, not an error.
    if (count <= 0) return true;
    // Each pair is two strings with a 2-byte length each, so at least 4 bytes. A count of 1000
    // with 100 bytes left fails here at once instead of looping, and the 64-bit product cannot
    // overflow for any positive int32.
    if (static_cast<uint64_t>(count) * 4u > Remaining()) return false;
    for (int32_t i = 0; i < count; ++i) {
      std::string name;
      std::string value;
      if (!ReadString(name) || !ReadString(value)) return false;
      list.SetValue(name, strip_line_breaks ? RemoveCrLf(value) : value);
    }
    return true;
  }

 private:
  static uint32_t Byte(std::string_view raw, size_t i) {
    return static_cast<uint32_t>(static_cast<uint8_t>(raw[i]));
  }

  std::string_view bytes_;
  size_t pos_ = 0;
};

bool ReadRecord(ByteCursor& in, bool v259, TRouterEntry& e) {
  std::string_view spare;
  if (!in.ReadI32(e.Port) || !in.ReadU8(e.BasicAuth) || !in.ReadString(e.LoginRequest) ||
      !in.ReadRaw(e.Spare64.size(), spare)) {
    return false;
  }
  // ReadRaw returned exactly Spare64.size() bytes, so the copy stays within both buffers.
  std::memcpy(e.Spare64.data(), spare.data(), e.Spare64.size());
  if (!in.ReadString(e.Name) || !in.ReadString(e.VendorURL) || !in.ReadString(e.Comments) ||
      !in.ReadString(e.GoOnlineRequest) || !in.ReadString(e.GoOfflineRequest) ||
      !in.ReadString(e.Status1Page) || !in.ReadString(e.OfflineMarker) ||
      !in.ReadString(e.IPStartMarker) || !in.ReadString(e.IPEndMarker)) {
    return false;
  }
  // Line breaks are removed after reading, so these markers never hold CR or LF even when the file
  // stores them.
  e.OfflineMarker = RemoveCrLf(e.OfflineMarker);
  e.IPStartMarker = RemoveCrLf(e.IPStartMarker);
  e.IPEndMarker = RemoveCrLf(e.IPEndMarker);
  if (!in.ReadString(e.Status2Page) || !in.ReadKeyList(e.Status2Keys, true) ||
      !in.ReadString(e.UserDef1Request) || !in.ReadString(e.UserDef2Request) ||
      !in.ReadString(e.UserDef3Request) || !in.ReadString(e.Spare1) ||
      !in.ReadString(e.Spare2) || !in.ReadU8(e.SpareFlag)) {
    return false;
  }
  // Before 259 the record ends at SpareFlag; 259 adds the sign-off request and the Status3/4 pages
  // and key lists.
  if (!v259) return true;
  return in.ReadString(e.SignOffRequest) && in.ReadString(e.Status3Page) &&
         in.ReadKeyList(e.Status3Keys, false) && in.ReadString(e.Status4Page) &&
         in.ReadKeyList(e.Status4Keys, false);
}

}  // namespace

std::string TrimRightControls(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && static_cast<uint8_t>(text[n - 1]) <= 32) --n;
  return std::string(text.substr(0, n));
}

std::string RemoveCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n') out += c;
  }
  return out;
}

TRoutersDatContents ReadRoutersDat(std::string_view bytes) {
  TRoutersDatContents result;
  ByteCursor in(bytes);
  if (!in.ReadU32(result.Version)) {
    // An empty buffer is an empty database, while 1 to 3 bytes are a cut-off version field.
    result.Truncated = !bytes.empty();
    return result;
  }
  if (result.Version > kRoutersDatVersion) {
    result.VersionTooNew = true;
    return result;
  }
  // Any version up to 258, including 0, is read with the 258 layout.
  const bool v259 = result.Version == kRoutersDatVersion;
  while (!in.AtEnd()) {
    const size_t start = in.Position();
    TRouterEntry entry;
    if (!ReadRecord(in, v259, entry)) {
      result.Truncated = true;
      result.TruncatedAt = start;
      break;
    }
    result.Entries.push_back(std::move(entry));
  }
  return result;
}

bool ReadRoutersDatFile(const std::filesystem::path& file, std::string& bytes, std::string& error) {
  return ReadFileBounded(file, kMaxRoutersDatBytes, bytes, &error);
}

}  // namespace lk
