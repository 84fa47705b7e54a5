/*
 * Splits text into lines and reads a whole file under a size cap. The two are free functions with
 * no shared state; the reader takes the file in fixed pieces and checks the cap before it keeps
 * each piece.
 */
#include "platform/TextLines.h"

#include <cerrno>
#include <cstring>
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
      // A CR directly followed by LF is one break, so "a\r\nb" gives two lines, not three with an
      // empty one between.
      if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
      ++i;
      start = i;
    } else {
      ++i;
    }
  }
  // Only text after the last break makes a final line: "a\n" gives one line, and an empty text
  // gives none.
  if (start < n) lines.emplace_back(text.substr(start));
  return lines;
}

bool ReadFileBounded(const std::filesystem::path& file, size_t max_bytes, std::string& out,
                     std::string* error) {
  auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) return fail("is a folder");
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail(std::strerror(errno));
  // Read in pieces: the cap is a limit, not a size to allocate for every small file.
  std::string content;
  char piece[64 * 1024];
  while (in) {
    in.read(piece, sizeof piece);
    const auto got = static_cast<size_t>(in.gcount());
    // Compares against the remaining room rather than content.size() + got, so the sum cannot
    // overflow. Content never exceeds max_bytes, so the subtraction stays non-negative.
    if (got > max_bytes - content.size()) {
      return fail("larger than " + std::to_string(max_bytes) + " bytes");
    }
    content.append(piece, got);
  }
  // End of file also sets failbit and ends the loop, so only badbit marks a real read error.
  if (in.bad()) return fail("read error");
  out = std::move(content);
  return true;
}

bool ReadFileBounded(const std::string& path, size_t max_bytes, std::string& out) {
  return ReadFileBounded(ansi::ToPath(path), max_bytes, out);
}

}  // namespace lk
