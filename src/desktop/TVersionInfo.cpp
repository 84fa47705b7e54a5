/*
 * Holds the program's file version text, taken either from the generated build header or from the
 * caller, and formats a four-part version for display.
 */
#include "desktop/TVersionInfo.h"

#include <array>
#include <charconv>

#include "desktop/TMyTools.h"
#include "lk_version.h"

namespace lk {

TVersionInfo::TVersionInfo() : file_version_(build::kFileVersion) {}

TVersionInfo::TVersionInfo(std::string file_version) : file_version_(std::move(file_version)) {}

std::string FormatVersionText(std::string_view file_version) {
  std::array<std::int64_t, 4> parts{};
  std::string_view rest = file_version;
  for (size_t i = 0; i < parts.size(); ++i) {
    // The last part runs to the end of the text, while earlier parts stop at the next dot; a
    // missing dot rejects the whole text, so "2.0.0" comes back unchanged.
    const size_t dot = i + 1 < parts.size() ? rest.find('.') : rest.size();
    if (dot == std::string_view::npos) return std::string(file_version);
    const std::string_view digits = rest.substr(0, dot);
    // Nine digits at most: no overflow, and no sign or blank slips through from_chars.
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
      return std::string(file_version);
    std::from_chars(digits.data(), digits.data() + digits.size(), parts[i]);
    // For the last part, dot equals rest.size(), so there is no dot left to skip.
    rest.remove_prefix(dot == rest.size() ? dot : dot + 1);
  }
  const std::string major_minor = std::to_string(parts[0]) + "." + TMyTools::PadTwo(parts[1]);
  return major_minor + " [" + major_minor + "." + std::to_string(parts[2]) + "." +
         TMyTools::PadFour(parts[3]) + "]";
}

}  // namespace lk
