#include "engine/TextUtils.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/Ansi.h"

namespace lk {

namespace {

// A snapshot of ansi::LowerChar as plain arrays, taken once: the searches below run
// over whole status pages and want a table lookup, not a call, per byte. partner[b] is
// the other byte of b's case pair, or b itself when it has none.
struct FoldTables {
  std::array<unsigned char, 256> fold{};
  std::array<unsigned char, 256> partner{};
  FoldTables() {
    for (int i = 0; i < 256; ++i) {
      fold[i] = static_cast<unsigned char>(ansi::LowerChar(static_cast<char>(i)));
      partner[i] = static_cast<unsigned char>(i);
    }
    for (int i = 0; i < 256; ++i) {
      for (int j = 0; j < 256; ++j) {
        if (j != i && fold[j] == fold[i]) partner[i] = static_cast<unsigned char>(j);
      }
    }
  }
};

const FoldTables& Tables() {
  static const FoldTables tables;
  return tables;
}

inline unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// Index of the first byte at or after from that folds like c, or npos.
size_t FindFoldedByte(std::string_view text, size_t from, unsigned char c, const FoldTables& t) {
  if (from >= text.size()) return std::string_view::npos;
  const char* base = text.data();
  const size_t len = text.size() - from;
  const unsigned char other = t.partner[c];
  const void* a = std::memchr(base + from, c, len);
  if (other == c) {
    return a ? static_cast<const char*>(a) - base : std::string_view::npos;
  }
  // Only the part before the first hit of c can hold an earlier partner.
  const size_t limit = a ? static_cast<size_t>(static_cast<const char*>(a) - (base + from)) : len;
  const void* b = std::memchr(base + from, other, limit);
  if (b) return static_cast<const char*>(b) - base;
  return a ? static_cast<const char*>(a) - base : std::string_view::npos;
}

bool FoldedEqual(const unsigned char* folded, const char* text, size_t n, const FoldTables& t) {
  for (size_t i = 0; i < n; ++i) {
    if (t.fold[Byte(text[i])] != folded[i]) return false;
  }
  return true;
}

// 0-based index of pattern in text ignoring case, or npos.
size_t FindFolded(std::string_view pattern, std::string_view text) {
  const size_t m = pattern.size();
  const size_t n = text.size();
  if (m == 0 || m > n) return std::string_view::npos;
  const FoldTables& t = Tables();

  std::string folded(pattern);
  for (char& c : folded) c = static_cast<char>(t.fold[Byte(c)]);
  const auto* fp = reinterpret_cast<const unsigned char*>(folded.data());

  if (m < 4 || n < 256) {
    // Short patterns or texts: jump from candidate to candidate of the first byte.
    size_t pos = 0;
    while (pos + m <= n) {
      pos = FindFoldedByte(text, pos, fp[0], t);
      if (pos == std::string_view::npos || pos + m > n) return std::string_view::npos;
      if (FoldedEqual(fp + 1, text.data() + pos + 1, m - 1, t)) return pos;
      ++pos;
    }
    return std::string_view::npos;
  }

  // Horspool on hashed pairs of folded bytes (the scheme of glibc's memmem): single
  // bytes skip poorly on HTML, whose characters all occur in a typical marker.
  const size_t m1 = m - 1;
  auto hash = [](unsigned char a, unsigned char b) {
    return (static_cast<size_t>(b) - (static_cast<size_t>(a) << 3)) & 255;
  };
  std::array<uint32_t, 256> shift{};  // hash -> last end index of such a pair, 0 = none
  for (size_t i = 1; i < m1; ++i) shift[hash(fp[i - 1], fp[i])] = static_cast<uint32_t>(i);
  const size_t lastHash = hash(fp[m1 - 1], fp[m1]);
  const size_t shiftAfterMiss = m1 - shift[lastHash];
  shift[lastHash] = static_cast<uint32_t>(m1);
  const char* s = text.data();
  size_t pos = 0;
  while (pos + m <= n) {
    const size_t end = pos + m1;
    const size_t k = shift[hash(t.fold[Byte(s[end - 1])], t.fold[Byte(s[end])])];
    if (k == 0) {
      pos += m1;  // no window that holds this pair can match
    } else if (k < m1) {
      pos += m1 - k;
    } else {
      if (FoldedEqual(fp, s + pos, m, t)) return pos;
      pos += shiftAfterMiss;
    }
  }
  return std::string_view::npos;
}

}  // namespace

size_t PosText(std::string_view pattern, std::string_view text) {
  const size_t index = FindFolded(pattern, text);
  return index == std::string_view::npos ? 0 : index + 1;
}

std::string ReplaceText(std::string_view text, std::string_view oldPattern,
                        std::string_view newText, TReplaceFlags flags) {
  if (oldPattern.empty()) return std::string(text);
  const bool all = (flags & rfReplaceAll) != 0;
  const bool ignoreCase = (flags & rfIgnoreCase) != 0;
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  while (from <= text.size()) {
    const std::string_view rest = text.substr(from);
    const size_t hit = ignoreCase ? FindFolded(oldPattern, rest) : rest.find(oldPattern);
    if (hit == std::string_view::npos) break;
    out.append(rest.substr(0, hit));
    out.append(newText);
    from += hit + oldPattern.size();
    if (!all) break;
  }
  if (from < text.size()) out.append(text.substr(from));
  return out;
}

std::string RemoveLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n') out += c;
  }
  return out;
}

std::vector<std::string> SplitString(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  if (separator.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  size_t from = 0;
  for (;;) {
    const size_t hit = text.find(separator, from);
    if (hit == std::string_view::npos) break;
    pieces.emplace_back(text.substr(from, hit - from));
    from = hit + separator.size();
  }
  if (from < text.size()) pieces.emplace_back(text.substr(from));
  return pieces;
}

std::string_view TrimText(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && Byte(text[begin]) <= 32) ++begin;
  while (end > begin && Byte(text[end - 1]) <= 32) --end;
  return text.substr(begin, end - begin);
}

}  // namespace lk
