/*
 * Reads and writes the INI-style text of router models. The Fields and KeySections tables map key
 * names to TRouterEntry members. The parser uses them to store values, and the printer uses them,
 * in the same order, to write them out. Parser walks the lines, keeping the current section and
 * building the current model at the back of the output. Every text value is unescaped and then
 * checked by StoredTextFault for length, trailing blanks or controls, and line breaks. The first
 * fault stops the parse with a 1-based line and a message. EscapeDefinitionValue and
 * UnescapeDefinitionValue are the two directions of the same escape set.
 */
#include "engine/RouterDefinitionText.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

#include "engine/RoutersDatReader.h"
#include "platform/Ansi.h"
#include "platform/TextLines.h"

namespace lk {
namespace {

// Longest value accepted; the 65535 in StoredTextFault's message must match it.
constexpr size_t kMaxValueBytes = std::numeric_limits<uint16_t>::max();
constexpr char kHex[] = "0123456789ABCDEF";

// Marker differs from String only in that its values may not hold line breaks.
enum class FieldKind { String, Marker, Int32, Byte, Spare64 };

// A String or Marker row sets text, Int32 sets int32 and Byte sets byte; Spare64 sets none and is
// handled by name.
struct FieldInfo {
  const char* name;
  FieldKind kind;
  std::string TRouterEntry::*text = nullptr;
  int32_t TRouterEntry::*int32 = nullptr;
  uint8_t TRouterEntry::*byte = nullptr;
};

// The [Router] keys, in the order the printer writes them.
const std::vector<FieldInfo>& Fields() {
  using E = TRouterEntry;
  // Key lookup in RouterKey compares names without regard to case.
  static const std::vector<FieldInfo> fields = {
      {"Name", FieldKind::String, &E::Name},
      {"VendorURL", FieldKind::String, &E::VendorURL},
      {"Comments", FieldKind::String, &E::Comments},
      {"Port", FieldKind::Int32, nullptr, &E::Port},
      {"BasicAuth", FieldKind::Byte, nullptr, nullptr, &E::BasicAuth},
      {"LoginRequest", FieldKind::String, &E::LoginRequest},
      {"SignOffRequest", FieldKind::String, &E::SignOffRequest},
      {"Status1Page", FieldKind::String, &E::Status1Page},
      {"OfflineMarker", FieldKind::Marker, &E::OfflineMarker},
      {"IPStartMarker", FieldKind::Marker, &E::IPStartMarker},
      {"IPEndMarker", FieldKind::Marker, &E::IPEndMarker},
      {"Status2Page", FieldKind::String, &E::Status2Page},
      {"Status3Page", FieldKind::String, &E::Status3Page},
      {"Status4Page", FieldKind::String, &E::Status4Page},
      {"GoOnlineRequest", FieldKind::String, &E::GoOnlineRequest},
      {"GoOfflineRequest", FieldKind::String, &E::GoOfflineRequest},
      {"UserDef1Request", FieldKind::String, &E::UserDef1Request},
      {"UserDef2Request", FieldKind::String, &E::UserDef2Request},
      {"UserDef3Request", FieldKind::String, &E::UserDef3Request},
      {"Spare1", FieldKind::String, &E::Spare1},
      {"Spare2", FieldKind::String, &E::Spare2},
      {"SpareFlag", FieldKind::Byte, nullptr, nullptr, &E::SpareFlag},
      {"Spare64", FieldKind::Spare64},
  };
  return fields;
}

struct KeySection {
  const char* name;
  TKeyList TRouterEntry::*list;
  // Only Status2Keys markers refuse line breaks; the Status3 and Status4 markers may hold them.
  bool strips_line_breaks;  // the reader removes CR and LF from these values
};

const std::vector<KeySection>& KeySections() {
  static const std::vector<KeySection> sections = {
      {"Status2Keys", &TRouterEntry::Status2Keys, true},
      {"Status3Keys", &TRouterEntry::Status3Keys, false},
      {"Status4Keys", &TRouterEntry::Status4Keys, false},
  };
  return sections;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Only space and tab are trimmed; other control characters stay and are caught later.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writes upper-case hex, e.g. 0x3A gives "3A"; Spare64 output and \x escapes both use it.
void AppendHexByte(std::string& out, uint8_t b) {
  out += kHex[b >> 4];
  out += kHex[b & 0x0F];
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Why the reader would not give back this text unchanged, or nothing when it would.
std::optional<std::string> StoredTextFault(std::string_view label, const std::string& value,
                                           bool strips_line_breaks) {
  if (value.size() > kMaxValueBytes) {
    return std::string(label) + " is " + std::to_string(value.size()) +
           " bytes long; a value holds at most 65535 bytes";
  }
  // Any value that TrimRightControls would shorten is refused, e.g. "abc " or a value ending in a
  // tab.
  if (TrimRightControls(value).size() != value.size()) {
    return std::string(label) +
           " ends with a blank or control character, which the program removes when it reads "
           "Routers.dat";
  }
  if (strips_line_breaks && HasLineBreak(value)) {
    return std::string(label) +
           " holds a line break (\\r or \\n), which the program removes from this field";
  }
  return std::nullopt;
}

// The parser writes into out_ and error_ by reference. ParseRouterDefinitions hands it a local
// vector, so a failed parse leaves the caller's output as it was.
class Parser {
 public:
  Parser(std::vector<TRouterDefinition>& out, TRouterTextError& error) : out_(out), error_(error) {}

  bool Run(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
      return Fail(1, "the file starts with a UTF-8 byte order mark; save it as Windows-1252 text");
    }
    const std::vector<std::string> lines = SplitTextLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
      line_ = static_cast<int>(i + 1);
      // Lines are numbered from 1 and trimmed before parsing. After the last line, FinishModel
      // checks the final model.
      if (!Line(TrimBlanks(lines[i]))) return false;
    }
    return FinishModel();
  }

 private:
  enum class Section { None, Router, Keys };

  // Fail always returns false, so callers can write "return Fail(...)".
  bool Fail(int line, std::string message) {
    error_.Line = line;
    error_.Message = std::move(message);
    return false;
  }
  bool Fail(std::string message) { return Fail(line_, std::move(message)); }

  bool Line(std::string_view s) {
    // Only a whole line starting with ';' or '#' is a comment, so these characters inside a value
    // stay part of it.
    if (s.empty() || s.front() == ';' || s.front() == '#') return true;
    if (s.front() == '[') return Header(s);
    // The split happens at the first unescaped '='. For "a\=b=c" the name is "a\=b", later
    // unescaped to "a=b", and the value is "c".
    const size_t eq = FindSeparator(s);
    if (eq == std::string_view::npos) {
      return Fail("malformed line: expected NAME=VALUE, a [Section] header or a ; comment");
    }
    const std::string_view name = TrimBlanks(s.substr(0, eq));
    // Blanks at the ends of a value are trimmed, which is why such blanks must be written as \s.
    const std::string_view raw_value = TrimBlanks(s.substr(eq + 1));
    switch (section_) {
      case Section::None:
        return Fail("NAME=VALUE line before the first [Router] section");
      case Section::Router:
        return RouterKey(name, raw_value);
      case Section::Keys:
        return ListKey(name, raw_value);
    }
    return false;
  }

  // The first '=' that is not escaped.
  static size_t FindSeparator(std::string_view s) {
    // A backslash skips the character after it. A trailing backslash just ends the scan, and
    // unescaping reports it later.
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '\\') {
        ++i;
      } else if (s[i] == '=') {
        return i;
      }
    }
    return std::string_view::npos;
  }

  bool Header(std::string_view s) {
    // A lone "[" fails here. "[]" passes and is rejected below as an unknown section with an empty
    // name.
    if (s.size() < 2 || s.back() != ']') return Fail("malformed section header: missing ']'");
    const std::string_view name = TrimBlanks(s.substr(1, s.size() - 2));
    if (ansi::SameText(name, "Router")) {
      // A new [Router] first closes the previous model through FinishModel, then starts one that
      // records its header line.
      if (!FinishModel()) return false;
      out_.emplace_back();
      out_.back().Line = line_;
      section_ = Section::Router;
      return true;
    }
    for (const KeySection& ks : KeySections()) {
      if (!ansi::SameText(name, ks.name)) continue;
      if (out_.empty() || section_ == Section::None) {
        return Fail(std::string("[") + ks.name + "] before the first [Router] section");
      }
      // A key-list section may appear once per model. Its name shares the FieldLines map with the
      // field names.
      if (!MarkSet(ks.name)) return false;
      keys_ = &ks;
      // Duplicate key names are tracked per section, so the same key may appear in different
      // sections.
      key_lines_.clear();
      section_ = Section::Keys;
      return true;
    }
    return Fail("unknown section [" + std::string(name) +
                "] (expected [Router], [Status2Keys], [Status3Keys] or [Status4Keys])");
  }

  // Records that the current model sets name here; false when it did so already.
  bool MarkSet(const std::string& name) {
    auto& lines = out_.back().FieldLines;
    const auto it = lines.find(name);
    if (it != lines.end()) {
      return Fail(name + " given twice for this router (first at line " +
                  std::to_string(it->second) + ")");
    }
    lines.emplace(name, line_);
    return true;
  }

  bool RouterKey(std::string_view name, std::string_view raw_value) {
    const FieldInfo* field = nullptr;
    // The loop does not stop at a match; the names in Fields are distinct, so at most one matches.
    for (const FieldInfo& f : Fields()) {
      if (ansi::SameText(name, f.name)) field = &f;
    }
    if (field == nullptr) return Fail("unknown key \"" + std::string(name) + "\" in [Router]");
    // The duplicate is reported before the value is checked. The recorded line is used later for
    // errors that concern this field.
    if (!MarkSet(field->name)) return false;
    TRouterEntry& entry = out_.back().Entry;
    switch (field->kind) {
      case FieldKind::String:
      case FieldKind::Marker: {
        std::string value;
        std::string why;
        // The parentheses make the concatenation start from a std::string, since field->name is a
        // plain char pointer.
        if (!UnescapeDefinitionValue(raw_value, value, why)) return Fail(field->name + (": " + why));
        if (auto fault = StoredTextFault(field->name, value, field->kind == FieldKind::Marker)) {
          return Fail(*fault);
        }
        entry.*(field->text) = std::move(value);
        return true;
      }
      case FieldKind::Int32: {
        int32_t v = 0;
        if (!ParseNumber(raw_value, v)) {
          return Fail(std::string(field->name) +
                      " must be a whole number from -2147483648 to 2147483647, not \"" +
                      std::string(raw_value) + "\"");
        }
        entry.*(field->int32) = v;
        return true;
      }
      case FieldKind::Byte: {
        int32_t v = 0;
        // The number is parsed as int32 first, so "256" or "-1" gets the byte-range message rather
        // than an overflow.
        if (!ParseNumber(raw_value, v) || v < 0 || v > 255) {
          return Fail(std::string(field->name) + " must be a whole number from 0 to 255, not \"" +
                      std::string(raw_value) + "\"");
        }
        entry.*(field->byte) = static_cast<uint8_t>(v);
        return true;
      }
      case FieldKind::Spare64: {
        // Exactly 16 hex digits of either case are accepted, each pair one byte in order:
        // "01FF..." gives Spare64[0] = 1 and Spare64[1] = 255.
        if (raw_value.size() != 16) return Fail(Spare64Message(raw_value));
        for (size_t i = 0; i < 8; ++i) {
          const int hi = HexDigit(raw_value[2 * i]);
          const int lo = HexDigit(raw_value[2 * i + 1]);
          if (hi < 0 || lo < 0) return Fail(Spare64Message(raw_value));
          entry.Spare64[i] = static_cast<uint8_t>(hi * 16 + lo);
        }
        return true;
      }
    }
    return false;
  }

  static std::string Spare64Message(std::string_view raw_value) {
    return "Spare64 must be 16 hexadecimal digits (8 bytes in file order), not \"" +
           std::string(raw_value) + "\"";
  }

  // A leading '+' is removed by hand, because from_chars does not accept it; a '-' is left to
  // from_chars. Out-of-range text and trailing characters fail, e.g. "+42" gives 42 while "42x",
  // "+" and "" are refused.
  static bool ParseNumber(std::string_view s, int32_t& v) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size();
  }

  bool ListKey(std::string_view raw_name, std::string_view raw_value) {
    std::string name;
    std::string value;
    std::string why;
    // Key names are escaped text like values, so a name may hold '=', blanks at its ends or
    // control bytes.
    if (!UnescapeDefinitionValue(raw_name, name, why)) return Fail("key name: " + why);
    const std::string shown = "key \"" + EscapeDefinitionValue(name, true) + "\"";
    if (!UnescapeDefinitionValue(raw_value, value, why)) return Fail(shown + ": " + why);
    // The line-break rule is never applied to key names, only to markers of a Status2Keys section.
    if (auto fault = StoredTextFault("the name of " + shown, name, false)) return Fail(*fault);
    if (value.empty()) {
      return Fail(shown + " has an empty marker; the program ignores keys without a marker");
    }
    if (auto fault = StoredTextFault("the marker of " + shown, value, keys_->strips_line_breaks)) {
      return Fail(*fault);
    }
    // The case-folded name finds duplicates, so "Foo" after "FOO" is refused. The list stores the
    // first spelling as written.
    const std::string folded = ansi::UpperCase(name);
    const auto it = key_lines_.find(folded);
    if (it != key_lines_.end()) {
      return Fail(shown + " given twice in [" + keys_->name + "] (first at line " +
                  std::to_string(it->second) + "; names are compared without regard to case)");
    }
    key_lines_.emplace(folded, line_);
    (out_.back().Entry.*(keys_->list)).SetValue(name, value);
    return true;
  }

  // FinishModel runs before each new [Router] and after the last line. A missing Name points at
  // the model's header line, and an empty one at the Name line.
  bool FinishModel() {
    if (out_.empty()) return true;
    const TRouterDefinition& def = out_.back();
    const auto it = def.FieldLines.find("Name");
    if (it == def.FieldLines.end()) {
      return Fail(def.Line, "router without Name: every [Router] section needs one");
    }
    if (def.Entry.Name.empty()) return Fail(it->second, "Name is empty");
    return true;
  }

  std::vector<TRouterDefinition>& out_;
  TRouterTextError& error_;
  int line_ = 0;
  Section section_ = Section::None;
  const KeySection* keys_ = nullptr;
  std::map<std::string, int> key_lines_;  // upper-cased key name -> line, current section
};

void PrintKeyValue(std::string& out, std::string_view name, std::string_view escaped_value) {
  out.append(name);
  out += '=';
  out.append(escaped_value);
  out += "\n";
}

}  // namespace

// Only spaces before the first and after the last non-space are escaped. For example "  a b "
// becomes "\s\sa b\s", and an all-space value becomes all \s.
std::string EscapeDefinitionValue(std::string_view value, bool key_name) {
  size_t lead = 0;
  while (lead < value.size() && value[lead] == ' ') ++lead;
  size_t trail = value.size();
  while (trail > lead && value[trail - 1] == ' ') --trail;
  std::string out;
  out.reserve(value.size() + 8);
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    const auto b = static_cast<uint8_t>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == ' ' && (i < lead || i >= trail)) {
      out += "\\s";
    } else if (b < 32 || b == 127 || (key_name && i == 0 && (c == ';' || c == '#' || c == '['))) {
      out += "\\x";
      AppendHexByte(out, b);
    } else if (key_name && c == '=') {
      out += "\\=";
    } else {
      out += c;
    }
  }
  return out;
}

// The result is built in a local string, so out changes only when the whole text unescapes.
bool UnescapeDefinitionValue(std::string_view raw, std::string& out, std::string& error) {
  std::string text;
  text.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      text += raw[i];
      continue;
    }
    if (++i >= raw.size()) {
      error = "a lone backslash at the end (write \\\\ for a backslash)";
      return false;
    }
    switch (raw[i]) {
      case '\\': text += '\\'; break;
      case 'r': text += '\r'; break;
      case 'n': text += '\n'; break;
      case 't': text += '\t'; break;
      case 's': text += ' '; break;
      case '=': text += '='; break;
      case 'x': {
        // \x needs exactly two hex digits of either case and may produce any byte, including 0;
        // for example "\x3B" gives ';'.
        const int hi = i + 1 < raw.size() ? HexDigit(raw[i + 1]) : -1;
        const int lo = i + 2 < raw.size() ? HexDigit(raw[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
          error = "\\x needs two hexadecimal digits";
          return false;
        }
        text += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default:
        error = std::string("unknown escape \\") + raw[i] + " (write \\\\ for a backslash)";
        return false;
    }
  }
  out = std::move(text);
  return true;
}

// Parsing into a local vector keeps out unchanged when the text has a fault.
bool ParseRouterDefinitions(std::string_view text, std::vector<TRouterDefinition>& out,
                            TRouterTextError& error) {
  std::vector<TRouterDefinition> defs;
  Parser parser(defs, error);
  if (!parser.Run(text)) return false;
  out = std::move(defs);
  return true;
}

std::string PrintRouterDefinitions(const std::vector<TRouterEntry>& entries,
                                   const std::vector<std::string>& header) {
  std::string out;
  for (const std::string& line : header) {
    // Header lines have CR and LF removed so each stays one comment line; an empty one becomes a
    // bare ";".
    out += line.empty() ? ";" : "; " + RemoveCrLf(line);
    out += "\n";
  }
  for (const TRouterEntry& e : entries) {
    // Models are separated by a blank line, and there is none before the first model when there is
    // no header.
    if (!out.empty()) out += "\n";
    out += "[Router]\n";
    for (const FieldInfo& f : Fields()) {
      switch (f.kind) {
        case FieldKind::String:
        case FieldKind::Marker: {
          const std::string& v = e.*(f.text);
          // The spare strings carry nothing; leave them out unless they hold something.
          if (v.empty() && (f.text == &TRouterEntry::Spare1 || f.text == &TRouterEntry::Spare2)) {
            break;
          }
          PrintKeyValue(out, f.name, EscapeDefinitionValue(v));
          break;
        }
        case FieldKind::Int32:
          PrintKeyValue(out, f.name, std::to_string(e.*(f.int32)));
          break;
        case FieldKind::Byte:
          // SpareFlag is written only when non-zero, and Spare64 only when some byte is non-zero.
          if (f.byte == &TRouterEntry::SpareFlag && e.SpareFlag == 0) break;
          PrintKeyValue(out, f.name, std::to_string(e.*(f.byte)));
          break;
        case FieldKind::Spare64: {
          if (e.Spare64 == decltype(e.Spare64){}) break;
          std::string hex;
          for (uint8_t b : e.Spare64) AppendHexByte(hex, b);
          PrintKeyValue(out, f.name, hex);
          break;
        }
      }
    }
    // Key sections follow the fields, in KeySections order, and only when their list has entries.
    // Names are escaped as key names so they parse back the same.
    for (const KeySection& ks : KeySections()) {
      const TKeyList& list = e.*(ks.list);
      if (list.Empty()) continue;
      out += "\n[";
      out += ks.name;
      out += "]\n";
      for (const auto& [name, value] : list.Pairs()) {
        PrintKeyValue(out, EscapeDefinitionValue(name, true), EscapeDefinitionValue(value));
      }
    }
  }
  return out;
}

}  // namespace lk
