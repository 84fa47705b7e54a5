#include "platform/TextLines.h"

#include <fstream>

#include "platform/Ansi.h"

namespace lk {

std::vector<std::string> SplitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
      ++i;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < n) lines.emplace_back(text.substr(start));
  return lines;
}

bool ReadFileBounded(const std::string& path, size_t max_bytes, std::string& out) {
  std::ifstream in(ansi::ToPath(path), std::ios::binary);
  if (!in) return false;
  // Read in pieces: the cap is a limit, not a size to allocate for every small file.
  std::string content;
  char piece[64 * 1024];
  while (in) {
    in.read(piece, sizeof piece);
    const auto got = static_cast<size_t>(in.gcount());
    if (got > max_bytes - content.size()) return false;
    content.append(piece, got);
  }
  if (in.bad()) return false;
  out = std::move(content);
  return true;
}

}  // namespace lk
