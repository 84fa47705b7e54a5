/*
 * Formats byte counts with digit grouping: GroupThousands inserts the separator, FormatSize picks
 * Byte, KByte or MByte by range, and LocaleThousandsSeparator supplies a separator from the C
 * library locale.
 */
#include "desktop/FormatSize.h"

#include <clocale>

#include "platform/Ansi.h"

namespace lk {

std::string GroupThousands(std::int64_t value, std::string_view thousands_separator) {
  // Work on the magnitude as unsigned, so INT64_MIN has one too.
  const bool negative = value < 0;
  std::uint64_t magnitude =
      negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 * thousands_separator.size() + 1);
  if (negative) out += '-';
  for (size_t i = 0; i < digits.size(); ++i) {
    // A separator goes before each digit whose distance from the end is a multiple of three:
    // 1234567 gives 1.234.567 with ".".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += thousands_separator;
    out += digits[i];
  }
  return out;
}

std::string FormatSize(std::int64_t bytes, std::string_view thousands_separator) {
  if (bytes >= 0 && bytes <= 999999) return GroupThousands(bytes, thousands_separator) + " Byte";
  // Division truncates toward zero, so 10000000 gives 9 MByte and small negatives give 0 MByte;
  // 5000000 falls to KByte as 4882.
  if (bytes > 9999999 || bytes < 0)
    return GroupThousands(bytes / 1048576, thousands_separator) + " MByte";
  return GroupThousands(bytes / 1024, thousands_separator) + " KByte";
}

std::string LocaleThousandsSeparator() {
  const std::lconv* conv = std::localeconv();
  // A null pointer or null separator field gives an empty separator, so numbers are printed
  // ungrouped.
  if (!conv || !conv->thousands_sep) return {};
  std::string sep = ansi::FromUtf8(conv->thousands_sep);
  // U+202F (narrow no-break space, French and others) has no Windows-1252 byte.
  if (sep.find('?') != std::string::npos) return "\xA0";
  return sep;
}

}  // namespace lk
