/*
 * Reads and writes the REGEDIT4 text of a RegTree. Parse splits the text into lines and walks them
 * once with a Parser that keeps the current key, whether a deleted key's values are being skipped,
 * and the index of the line being read, which HexValue advances past continuation lines. Format
 * walks the tree depth first and writes each value as quoted text, dword or wrapped hex list, the
 * forms Parse reads back.
 */
#include "platform/RegFile.h"

#include <array>
#include <cstdint>
#include <vector>

#include "platform/Ansi.h"

namespace lk::regfile {
namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kBlanks = " \t";
// The only root key names accepted; a matching first path part is rewritten in this spelling.
constexpr std::array<std::string_view, 6> kHives = {"HKEY_CLASSES_ROOT",   "HKEY_CURRENT_USER",
                                                    "HKEY_LOCAL_MACHINE",  "HKEY_USERS",
                                                    "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};
// Hex lists are wrapped like regedit does, lines of at most this many characters.
constexpr size_t kLineWidth = 80;

constexpr uint32_t kTypeString = static_cast<uint32_t>(RegType::String);
constexpr uint32_t kTypeBinary = static_cast<uint32_t>(RegType::Binary);
// A dword value holds four bytes, lowest first.
constexpr uint32_t kTypeDword = 4;

std::string_view TrimLeft(std::string_view s) {
  const size_t first = s.find_first_not_of(kBlanks);
  return first == std::string_view::npos ? std::string_view{} : s.substr(first);
}

std::string_view TrimRight(std::string_view s) {
  const size_t last = s.find_last_not_of(kBlanks);
  return last == std::string_view::npos ? std::string_view{} : s.substr(0, last + 1);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads 1..max_digits hex digits as a whole text.
bool ParseHexNumber(std::string_view s, size_t max_digits, uint32_t& out) {
  // With max_digits 8 a full 32-bit value fits, so out cannot overflow; "1a" gives 26, while an
  // empty text or a ninth digit fails.
  if (s.empty() || s.size() > max_digits) return false;
  out = 0;
  for (char c : s) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    out = (out << 4) | static_cast<uint32_t>(d);
  }
  return true;
}

// Splits at CR LF, LF or CR, keeping views into the text.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(text.substr(start, i - start));
      // A CR followed by LF ends one line, not two, so a CR LF b gives the lines a and b.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  // A last line without a break is kept; a text ending in a break adds no empty line after it.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Run dispatches each line to KeyLine or ValueLine; these and their helpers report through Bad,
// which stores reason_ for Run to pass to Fail. current_ is the key values go to, null before the
// first key and after a deletion.
class Parser {
 public:
  Parser(std::string_view text, RegTree& tree) : lines_(Lines(text)), tree_(tree) {}

  bool Run(std::string* error) {
    if (lines_.empty()) return true;
    // Only trailing blanks are trimmed here, so an indented header fails.
    if (TrimRight(lines_[0]) != kHeader) return Fail("the first line is not REGEDIT4", error);
    for (line_ = 1; line_ < lines_.size(); ++line_) {
      const std::string_view line = TrimRight(TrimLeft(lines_[line_]));
      if (line.empty() || line.front() == ';') continue;
      bool ok = false;
      if (line.front() == '[') {
        ok = KeyLine(line);
      } else if (line.front() == '"' || line.front() == '@') {
        ok = ValueLine(line);
      } else {
        reason_ = "unknown line";
      }
      if (!ok) return Fail(reason_, error);
    }
    return true;
  }

 private:
  bool Fail(const std::string& reason, std::string* error) {
    // line_ is zero-based; the message counts from one.
    if (error) *error = "line " + std::to_string(line_ + 1) + ": " + reason;
    return false;
  }

  bool Bad(const char* reason) {
    reason_ = reason;
    return false;
  }

  bool KeyLine(std::string_view line) {
    if (line.size() < 2 || line.back() != ']') return Bad("key line without closing bracket");
    const std::string_view path = line.substr(1, line.size() - 2);
    // A deletion line drops its section until the next key line, which clears skipping_ again.
    if (!path.empty() && path.front() == '-') {
      // A deletion: nothing of it is kept, nor the values that follow it.
      current_ = nullptr;
      skipping_ = true;
      return true;
    }
    skipping_ = false;
    // A leading, trailing or doubled backslash would make an empty path part.
    if (path.empty() || path.front() == '\\' || path.back() == '\\' ||
        path.find("\\\\") != std::string_view::npos) {
      return Bad("malformed key path");
    }
    std::vector<std::string> parts;
    if (!RegTree::SplitPath(path, parts)) return Bad("invalid or too deep key path");
    bool known = false;
    for (std::string_view hive : kHives) {
      if (ansi::SameText(hive, parts[0])) {
        parts[0] = hive;  // the hives keep their usual spelling
        known = true;
      }
    }
    if (!known) return Bad("unknown root key");
    current_ = tree_.Create(parts);
    // A null key from Create turns into false through the || Bad form.
    return current_ != nullptr || Bad("key path too deep");
  }

  // A quoted text at the start of s with \\ and \" escaped; other backslashes stand
  // for themselves. Returns the rest after the closing quote.
  bool Quoted(std::string_view& s, std::string& out) {
    out.clear();
    // Quote, a, two backslashes, b, backslash, quote, c, quote gives a\b"c; a lone backslash
    // before another letter, as in \n, stays as two characters.
    size_t i = 1;  // s[0] is the opening quote
    while (i < s.size()) {
      const char c = s[i];
      if (c == '"') {
        s.remove_prefix(i + 1);
        return true;
      }
      if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
        out += s[i + 1];
        i += 2;
        continue;
      }
      out += c;
      ++i;
    }
    return Bad("unterminated quoted text");
  }

  bool ValueLine(std::string_view line) {
    std::string name;
    std::string_view rest = line;
    // An @ name leaves name empty, the default value, which AppendValue writes back as @.
    if (rest.front() == '@') {
      rest.remove_prefix(1);
    } else if (!Quoted(rest, name)) {
      return false;
    }
    rest = TrimLeft(rest);
    if (rest.empty() || rest.front() != '=') return Bad("value without '='");
    rest = TrimLeft(rest.substr(1));

    RegValue value;
    bool deletion = false;
    if (!rest.empty() && rest.front() == '"') {
      std::string text;
      if (!Quoted(rest, text)) return false;
      if (!TrimLeft(rest).empty()) return Bad("text after the closing quote");
      value.type = RegType::String;
      value.data = std::move(text);
      // The stored string carries one zero byte at its end, the form IsPlainText expects.
      value.data += '\0';
    } else if (rest == "-") {
      deletion = true;
    } else if (rest.substr(0, 6) == "dword:") {
      uint32_t number = 0;
      if (!ParseHexNumber(TrimLeft(rest.substr(6)), 8, number)) return Bad("malformed dword");
      value.type = static_cast<RegType>(kTypeDword);
      // Stored lowest byte first: dword:0000012c gives 2c 01 00 00.
      for (int i = 0; i < 4; ++i) value.data += static_cast<char>((number >> (8 * i)) & 0xFF);
    } else if (!HexValue(rest, value)) {
      return false;
    }
    // The data is parsed even when it is dropped, so a malformed value under a deleted key still
    // fails the file.
    if (skipping_ || deletion) return true;
    if (current_ == nullptr) return Bad("value before the first key");
    current_->SetValue(name, std::move(value));
    return true;
  }

  // hex:..., hex(N):..., with continuation lines ending in a backslash.
  bool HexValue(std::string_view rest, RegValue& value) {
    uint32_t type = kTypeBinary;
    if (rest.substr(0, 4) == "hex:") {
      rest.remove_prefix(4);
    } else if (rest.substr(0, 4) == "hex(") {
      const size_t close = rest.find("):");
      // hex(7): gives type 7; the type is one to eight hex digits.
      if (close == std::string_view::npos || !ParseHexNumber(rest.substr(4, close - 4), 8, type)) {
        return Bad("malformed hex type");
      }
      rest.remove_prefix(close + 2);
    } else {
      return Bad("unknown value data");
    }
    value.type = static_cast<RegType>(type);
    value.data.clear();
    std::string_view chunk = TrimRight(rest);
    for (;;) {
      // A backslash at the end means the list goes on; line_ moves to the next line, so Run
      // resumes after the last continuation.
      const bool continued = !chunk.empty() && chunk.back() == '\\';
      if (continued) chunk.remove_suffix(1);
      if (!HexBytes(chunk, value.data)) return false;
      if (!continued) return true;
      if (++line_ >= lines_.size()) return Bad("continuation at the end of the file");
      chunk = TrimRight(TrimLeft(lines_[line_]));
    }
  }

  // "0a,1b,..." onto out. A trailing comma is allowed (it ends a continued line).
  bool HexBytes(std::string_view s, std::string& out) {
    s = TrimRight(s);
    if (s.empty()) return true;
    size_t start = 0;
    for (;;) {
      const size_t comma = s.find(',', start);
      const std::string_view item = TrimRight(
          TrimLeft(s.substr(start, comma == std::string_view::npos ? s.npos : comma - start)));
      if (item.empty()) {
        const bool last = comma == std::string_view::npos;
        // An empty item is allowed only at the end after a trailing comma: 0a,1b, passes, 0a,,1b
        // and ,0a fail.
        if (!last || start == 0) return Bad("empty byte in hex list");
        return true;  // after a trailing comma
      }
      uint32_t byte = 0;
      if (!ParseHexNumber(item, 2, byte)) return Bad("malformed byte in hex list");
      out += static_cast<char>(byte);
      if (comma == std::string_view::npos) return true;
      start = comma + 1;
    }
  }

  std::vector<std::string_view> lines_;
  RegTree& tree_;
  size_t line_ = 0;
  RegTree::Key* current_ = nullptr;
  bool skipping_ = false;
  std::string reason_;
};

// The inverse of Parser::Quoted: only backslash and double quote get a backslash.
void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
}

// line_start is where the current output line began, so the value's name counts toward the width.
void AppendHex(std::string& out, size_t line_start, std::string_view data) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < data.size(); ++i) {
    if (i > 0) {
      out += ',';
      // Room for "xx," and the continuation backslash.
      if (out.size() - line_start + 4 > kLineWidth) {
        out += "\\\r\n  ";
        // The two-space indent already counts toward the new line: line_start points before it.
        line_start = out.size() - 2;
      }
    }
    const auto b = static_cast<unsigned char>(data[i]);
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
}

void AppendValue(std::string& out, const std::string& name, const RegValue& value) {
  const size_t line_start = out.size();
  if (name.empty()) {
    out += '@';
  } else {
    AppendQuoted(out, name);
  }
  out += '=';
  const auto type = static_cast<uint32_t>(value.type);
  // Strings with line breaks, inner zeros or no trailing zero fall to the hex(N) form with their
  // type number; the substr drops the trailing zero.
  if (type == kTypeString && IsPlainText(value.data)) {
    AppendQuoted(out, std::string_view(value.data).substr(0, value.data.size() - 1));
  } else if (type == kTypeDword && value.data.size() == 4) {
    uint32_t number = 0;
    for (int i = 3; i >= 0; --i) {
      number = (number << 8) | static_cast<unsigned char>(value.data[static_cast<size_t>(i)]);
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "dword:";
    // Always eight digits: 300 gives dword:0000012c.
    for (int shift = 28; shift >= 0; shift -= 4) out += kDigits[(number >> shift) & 0xF];
  } else {
    if (type == kTypeBinary) {
      out += "hex:";
    } else {
      static constexpr char kDigits[] = "0123456789abcdef";
      std::string digits;
      // The type in lowercase hex without padding: 7 gives hex(7):, 32 gives hex(20):.
      uint32_t t = type;
      do {
        digits.insert(digits.begin(), kDigits[t & 0xF]);
        t >>= 4;
      } while (t != 0);
      out += "hex(" + digits + "):";
    }
    AppendHex(out, line_start, value.data);
  }
  out += "\r\n";
}

}  // namespace

bool IsPlainText(std::string_view data) {
  // abc plus one zero byte passes; an empty string or one without the final zero fails.
  if (data.empty() || data.back() != '\0') return false;
  const std::string_view text = data.substr(0, data.size() - 1);
  // The length 3 keeps the zero byte in the set, so a zero inside the text also fails.
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool Parse(std::string_view text, RegTree& tree, std::string* error) {
  Parser parser(text, tree);
  return parser.Run(error);
}

std::string Format(const RegTree& tree) {
  std::string out(kHeader);
  out += "\r\n\r\n";
  // Pre-order walk with an explicit stack; the path of each key is its parent's plus
  // its own name.
  struct Item {
    const RegTree::Key* key;
    std::string path;
  };
  std::vector<Item> stack;
  const auto& hives = tree.Root().Children();
  // Pushed in reverse so the first hive is popped, and written, first; children are pushed the
  // same way below.
  for (auto it = hives.rbegin(); it != hives.rend(); ++it) {
    stack.push_back(Item{it->get(), (*it)->Name()});
  }
  while (!stack.empty()) {
    Item item = std::move(stack.back());
    stack.pop_back();
    const RegTree::Key& key = *item.key;
    // A key with only sub-keys is left out; an empty leaf key is written as a bare section so
    // Parse creates it again.
    if (!key.Values().empty() || key.Children().empty()) {
      out += '[';
      out += item.path;
      out += "]\r\n";
      for (const auto& [name, value] : key.Values()) AppendValue(out, name, value);
      out += "\r\n";
    }
    const auto& children = key.Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      stack.push_back(Item{it->get(), item.path + '\\' + (*it)->Name()});
    }
  }
  return out;
}

}  // namespace lk::regfile
