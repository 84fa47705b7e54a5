#pragma once
// Texts on their way to a terminal: Windows-1252 to UTF-8, control characters shown
// escaped (\xNN), so one value stays one line and cannot steer the terminal.
#include <string>
#include <string_view>

namespace lkctl {

std::string Printable(std::string_view cp1252);

}  // namespace lkctl
