#pragma once
// A small block in which the program publishes, at every status report, whether the
// internet connection is up, the public IP and the router's name, for other local
// programs to read. It is a file in the user's runtime folder, mapped shared.
//
// Layout (315 bytes): [0] 1 online / 0 offline; [1] number N of IP parts (written only
// when online); [2..14] one byte per IP part, at most 13; [15..314] router name with a
// terminating zero, at most 299 characters. When offline, bytes 1 to 14 keep what the
// last online report wrote.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lk {

class TSharedStatusBlock {
 public:
  static constexpr size_t kSize = 315;
  static constexpr size_t kMaxIpParts = 13;
  static constexpr size_t kNameOffset = 15;
  static constexpr size_t kMaxNameLength = kSize - kNameOffset - 1;  // 299

  // $XDG_RUNTIME_DIR/lktmpwGTPzp1KEP.tmp
  static std::filesystem::path DefaultFile();

  // Creates the block (mode 0600), fills it with zeros and maps it. A block that cannot
  // be made is tried again at the next WriteStatus.
  explicit TSharedStatusBlock(std::filesystem::path file = DefaultFile());
  // Removes the block's file, so a reader finds no status of a program that has ended.
  ~TSharedStatusBlock();
  TSharedStatusBlock(const TSharedStatusBlock&) = delete;
  TSharedStatusBlock& operator=(const TSharedStatusBlock&) = delete;

  // Writes one status report (texts are Windows-1252). An IP of more than 13 parts keeps
  // its first 13, a router name is cut to 299 characters. Without a block the report
  // goes on without it.
  void WriteStatus(bool online, const std::string& ip, const std::string& routerName);

  bool Mapped() const { return data_ != nullptr; }
  const std::filesystem::path& File() const { return file_; }

  // The byte values of an IP text's dot-separated parts: decimal value, 0 when not a
  // number, low 8 bits. A last empty part is not counted; all parts are returned.
  static std::vector<uint8_t> IpParts(std::string_view ip);

 private:
  bool Create();

  std::filesystem::path file_;
  int fd_ = -1;
  unsigned char* data_ = nullptr;
};

// What a status block holds, as a reader sees it.
struct TStatusBlockContents {
  bool Online = false;
  std::vector<uint8_t> IpParts;  // at most 13, even when the count byte says more
  std::string RouterName;        // up to the first zero, at most 300 bytes
  // The parts joined with dots ("" when there are none).
  std::string IpText() const;
};

// Reads a block's bytes; nullopt when fewer than 315 bytes are given. Bytes past 315 are
// ignored.
std::optional<TStatusBlockContents> DecodeStatusBlock(std::string_view bytes);

// Reads at most 315 bytes of a block file; nullopt when it is missing or too short.
std::optional<TStatusBlockContents> ReadStatusBlockFile(const std::filesystem::path& file);

}  // namespace lk
