/*
 * Hex escapes are added before conversion: being ASCII they pass ToUtf8 unchanged, while bytes
 * 0x80 and up become UTF-8 characters.
 */
#include "TerminalText.h"

#include "platform/Ansi.h"

namespace lkctl {

std::string Printable(std::string_view cp1252) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(cp1252.size());
  for (char c : cp1252) {
    const auto b = static_cast<unsigned char>(c);
    // Bytes 0x80 and above are kept here.
    if (b < 0x20 || b == 0x7F) {
      out += "\\x";
      out += hex[b >> 4];
      out += hex[b & 15];
    } else {
      out += c;
    }
  }
  return lk::ansi::ToUtf8(out);
}

}  // namespace lkctl
