#pragma once
// The window texts of a language file: finding a window's section and its caption,
// splitting property lines and applying the text escapes. No widgets here: the form
// translator in src/ui applies the result.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lk {

// A language file is outside input; larger files count as unreadable.
inline constexpr size_t kMaxLanguageFileSize = 4 * 1024 * 1024;

// One "component.path=text" line of a section.
struct TPropertyLine {
  std::string Component;  // before the first "."
  std::string Path;       // between the first "." and the first "="
  std::string Text;       // after the first "=", raw
};

// What a language file says about one window.
struct TFormSection {
  bool Found = false;
  std::string Name;                    // the name whose header was found (a "_n" suffix cut off)
  std::optional<std::string> Caption;  // verbatim, from name + ".Caption=" after the header
  std::vector<TPropertyLine> Lines;    // the section's property lines, in file order
};

// Reads the whole file (path in Windows-1252). False when it cannot be read or is larger
// than kMaxLanguageFileSize; text is then empty.
bool ReadLanguageFile(const std::string& path, std::string& text);

// Finds the section of form_name in text. A name with a "_" that has no section of its
// own (a second instance of a window) uses the section of the name before its last "_".
TFormSection FindFormSection(std::string_view text, const std::string& form_name);

// Splits a line at its first "=" and the left side at its first "."; nullopt for a line
// without "=".
std::optional<TPropertyLine> ParsePropertyLine(std::string_view line);

// The escapes of window texts: "\n" becomes CR LF, then leading blanks and control
// characters go, then a pair of surrounding double quotes goes (a lone one leaves the
// text empty). Trailing blanks stay.
std::string EscapeWindowText(std::string_view text);

// The pieces of an escaped multi-item text: split at line breaks and at "\n" or "\t"
// written as two characters.
std::vector<std::string> SplitItemText(std::string_view escaped);

// Splits raw at every occurrence of separator (the two-character "\n" or "\t").
std::vector<std::string> SplitAt(std::string_view raw, std::string_view separator);

}  // namespace lk
