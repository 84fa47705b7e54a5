#pragma once
// Byte counts as the About box shows them: "999.999 Byte", "976 KByte", "4.096 MByte".
#include <cstdint>
#include <string>
#include <string_view>

namespace lk {

// Up to 999999 in bytes, up to 9999999 in KByte (v div 1024), above (and negative) in
// MByte (v div 1048576); the number grouped in threes with thousands_separator.
std::string FormatSize(std::int64_t bytes, std::string_view thousands_separator);

// Digits of value with thousands_separator between every three from the right; a minus
// sign stays in front.
std::string GroupThousands(std::int64_t value, std::string_view thousands_separator);

// The thousands separator of the C library's current locale as Windows-1252 text (empty
// in the "C" locale). A separator the code page cannot hold becomes a no-break space.
std::string LocaleThousandsSeparator();

}  // namespace lk
