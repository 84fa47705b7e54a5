/*
 * Publishes a fixed 315-byte status record through a shared mapping of a private file, and reads
 * such records back. Create opens and checks the file, sizes it, zeroes it and maps it.
 * WriteStatus fills the online flag, IP bytes and router name in place, and retries Create while
 * no mapping exists. Readers use ReadStatusBlockFile, which reads the raw bytes and passes them to
 * DecodeStatusBlock, so they need no mapping.
 */
#include "desktop/TSharedStatusBlock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/Paths.h"

namespace lk {
namespace fs = std::filesystem;

namespace {

// Accepts an optional '+' and then a whole decimal number with nothing after it. "300" gives 300 &
// 0xFF = 44 and "-1" gives 255, while "", "+" and "1a" give 0.
uint8_t PartValue(std::string_view part) {
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (part.empty() || ec != std::errc() || end != part.data() + part.size()) return 0;
  return static_cast<uint8_t>(static_cast<uint64_t>(value) & 0xFF);
}

}  // namespace

fs::path TSharedStatusBlock::DefaultFile() { return paths::RuntimeDir() / "lktmpwGTPzp1KEP.tmp"; }

TSharedStatusBlock::TSharedStatusBlock(fs::path file) : file_(std::move(file)) { Create(); }

TSharedStatusBlock::~TSharedStatusBlock() {
  if (data_) ::munmap(data_, kSize);
  if (fd_ >= 0) {
    // The block goes with the program, so readers see "not running" rather than the last
    // state; only the file we mapped is removed, never one that replaced it.
    struct stat mine {}, named {};
    if (::fstat(fd_, &mine) == 0 && ::lstat(file_.c_str(), &named) == 0 &&
        mine.st_dev == named.st_dev && mine.st_ino == named.st_ino) {
      ::unlink(file_.c_str());
    }
    ::close(fd_);
  }
}

bool TSharedStatusBlock::Create() {
  // O_NOFOLLOW makes the open fail when the last path component is a symbolic link. Without
  // O_EXCL, O_CREAT reuses a file left by an earlier run, which the checks below then vet.
  fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return false;
  struct stat st {};
  // Only a regular file of ours; an older one may have had another size or mode.
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() ||
      ::fchmod(fd_, 0600) != 0 || ::ftruncate(fd_, kSize) != 0) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  void* map = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (map == MAP_FAILED) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  data_ = static_cast<unsigned char*>(map);
  // Zeroing makes a reader see offline, no IP parts and an empty name until the first WriteStatus.
  std::memset(data_, 0, kSize);
  return true;
}

std::vector<uint8_t> TSharedStatusBlock::IpParts(std::string_view ip) {
  std::vector<uint8_t> parts;
  size_t start = 0;
  for (size_t dot = ip.find('.'); dot != std::string_view::npos; dot = ip.find('.', start)) {
    parts.push_back(PartValue(ip.substr(start, dot - start)));
    start = dot + 1;
  }
  if (start < ip.size()) parts.push_back(PartValue(ip.substr(start)));
  return parts;
}

void TSharedStatusBlock::WriteStatus(bool online, const std::string& ip,
                                     const std::string& routerName) {
  // A failed Create leaves data_ null, so each report tries again and is dropped while the block
  // still cannot be made.
  if (!data_ && !Create()) return;
  data_[0] = online ? 1 : 0;
  if (online) {
    // Parts beyond the 13th would run into the router name (and past the block).
    const std::vector<uint8_t> parts = IpParts(ip);
    const size_t count = std::min(parts.size(), kMaxIpParts);
    data_[1] = static_cast<unsigned char>(count);
    std::copy_n(parts.begin(), count, data_ + 2);
  }
  // Capping at 299 puts the terminating zero at byte 15 + 299 = 314 at most, the block's last
  // byte. After a shorter name's zero, older text remains, but readers stop at the zero.
  const size_t length = std::min(routerName.size(), kMaxNameLength);
  std::memcpy(data_ + kNameOffset, routerName.data(), length);
  data_[kNameOffset + length] = 0;
}

std::string TStatusBlockContents::IpText() const {
  std::string text;
  for (uint8_t part : IpParts) {
    if (!text.empty()) text += '.';
    text += std::to_string(part);
  }
  return text;
}

std::optional<TStatusBlockContents> DecodeStatusBlock(std::string_view bytes) {
  if (bytes.size() < TSharedStatusBlock::kSize) return std::nullopt;
  TStatusBlockContents c;
  c.Online = bytes[0] != 0;
  // The count byte can claim up to 255 parts, so it is clamped to the 13 slots in bytes 2 to 14.
  const size_t count =
      std::min<size_t>(static_cast<unsigned char>(bytes[1]), TSharedStatusBlock::kMaxIpParts);
  for (size_t i = 0; i < count; ++i) c.IpParts.push_back(static_cast<uint8_t>(bytes[2 + i]));
  const std::string_view name = bytes.substr(
      TSharedStatusBlock::kNameOffset, TSharedStatusBlock::kSize - TSharedStatusBlock::kNameOffset);
  c.RouterName = std::string(name.substr(0, name.find('\0')));
  return c;
}

std::optional<TStatusBlockContents> ReadStatusBlockFile(const fs::path& file) {
  // O_NONBLOCK keeps the open from waiting when the path names a FIFO.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::string bytes(TSharedStatusBlock::kSize, '\0');
  size_t have = 0;
  while (have < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  ::close(fd);
  // A file shorter than 315 bytes leaves have below kSize, so DecodeStatusBlock returns nullopt.
  bytes.resize(have);
  return DecodeStatusBlock(bytes);
}

}  // namespace lk
