#pragma once
// Reader of Routers.dat, the binary database of router models. Bounded: it works on a
// byte buffer, never reads past it and never allocates by a count taken from the file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "types/TRouterEntry.h"

namespace lk {

// The newest format; version 259 added the sign-off request and the Status3/4 pages.
inline constexpr uint32_t kRoutersDatVersion = 259;
// The format without items 22 to 26; every version below 259 is read like it.
inline constexpr uint32_t kRoutersDatVersion258 = 258;
// Larger files are not router databases; they are refused unread.
inline constexpr size_t kMaxRoutersDatBytes = 64u * 1024u * 1024u;

struct TRoutersDatContents {
  uint32_t Version = 0;
  // Version above kRoutersDatVersion: nothing was read.
  bool VersionTooNew = false;
  // The buffer ended inside a record (or a count claimed more than was left); that
  // record was dropped, the ones before it are in Entries.
  bool Truncated = false;
  size_t TruncatedAt = 0;  // offset of the dropped record
  std::vector<TRouterEntry> Entries;
};

// Parses a whole Routers.dat image. A buffer shorter than the version field holds no
// entries.
TRoutersDatContents ReadRoutersDat(std::string_view bytes);

// Reads a file of at most kMaxRoutersDatBytes; false (with a reason in error) when it
// cannot be opened or read or is larger.
bool ReadRoutersDatFile(const std::filesystem::path& file, std::string& bytes, std::string& error);

// Trailing characters up to 32 (blank and control characters) removed, as the reader
// does with every string.
std::string TrimRightControls(std::string_view text);
// Every CR and LF removed, as the reader does with markers and Status2 values.
std::string RemoveCrLf(std::string_view text);

}  // namespace lk
