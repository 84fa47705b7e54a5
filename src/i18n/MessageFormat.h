#pragma once
// Fills the catalogue's format texts. They come from message files, so they are never
// handed to printf: "%s" and "%d" take the next argument, "%N:s" / "%N:d" the N-th
// (0-based), "%%" is a percent sign; anything else stays as written, and a missing
// argument gives the empty text.
#include <initializer_list>
#include <string>
#include <vector>

namespace lk {

std::string FormatMessageText(const std::string& format, const std::vector<std::string>& args);

inline std::string FormatMessageText(const std::string& format,
                                     std::initializer_list<std::string> args) {
  return FormatMessageText(format, std::vector<std::string>(args));
}

}  // namespace lk
