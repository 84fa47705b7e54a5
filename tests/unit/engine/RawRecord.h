#pragma once
// Test-side writer of Routers.dat bytes, independent of the product's writer, so
// fixtures can hold what the product never writes: trailing blanks, line breaks in
// markers, duplicate or empty keys, odd counts, records cut short.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lk::test {

class DatBytes {
 public:
  DatBytes& U8(uint8_t v) {
    bytes_ += static_cast<char>(v);
    return *this;
  }
  DatBytes& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
  DatBytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  DatBytes& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  DatBytes& Raw(const std::string& s) {
    bytes_ += s;
    return *this;
  }
  DatBytes& Str(const std::string& s) { return U16(static_cast<uint16_t>(s.size())).Raw(s); }

  const std::string& bytes() const { return bytes_; }
  operator std::string_view() const { return bytes_; }

 private:
  std::string bytes_;
};

using RawPairs = std::vector<std::pair<std::string, std::string>>;

struct RawRecord {
  int32_t port = 80;
  uint8_t basic_auth = 0;
  std::string login;
  std::string spare64 = std::string(8, '\0');
  std::string name = "Model";
  std::string vendor, comments, go_online, go_offline, status1;
  std::string offline_marker, ip_start, ip_end, status2;
  RawPairs keys2;
  std::string user1, user2, user3, spare1, spare2;
  uint8_t spare_flag = 0;
  // Items of version 259 only.
  std::string sign_off, status3;
  RawPairs keys3;
  std::string status4;
  RawPairs keys4;

  void WriteTo(DatBytes& out, bool v259) const {
    out.I32(port).U8(basic_auth).Str(login).Raw(spare64).Str(name).Str(vendor).Str(comments);
    out.Str(go_online).Str(go_offline).Str(status1).Str(offline_marker).Str(ip_start);
    out.Str(ip_end).Str(status2);
    Keys(out, keys2);
    out.Str(user1).Str(user2).Str(user3).Str(spare1).Str(spare2).U8(spare_flag);
    if (!v259) return;
    out.Str(sign_off).Str(status3);
    Keys(out, keys3);
    out.Str(status4);
    Keys(out, keys4);
  }

  static void Keys(DatBytes& out, const RawPairs& pairs) {
    out.I32(static_cast<int32_t>(pairs.size()));
    for (const auto& [n, v] : pairs) out.Str(n).Str(v);
  }
};

// A whole file: version, then the records.
inline std::string DatFile(uint32_t version, const std::vector<RawRecord>& records) {
  DatBytes out;
  out.U32(version);
  for (const RawRecord& r : records) r.WriteTo(out, version == 259);
  return out.bytes();
}

}  // namespace lk::test
