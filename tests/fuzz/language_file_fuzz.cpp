// Feeds one input as a language file: the section search for a few window names, the
// line splitting and the text escapes.
#include <cstdint>
#include <string>

#include "i18n/LanguageFile.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"CfgDlg", "CfgDlg_1", "AboutDlg", "_", ""}) {
    const lk::TFormSection section = lk::FindFormSection(text, name);
    if (!section.Found) {
      Check(section.Lines.empty() && !section.Caption);
      continue;
    }
    if (section.Caption) Check(section.Caption->size() <= text.size());
    for (const lk::TPropertyLine& line : section.Lines) {
      Check(line.Component.find('=') == std::string::npos);
      Check(line.Path.find('=') == std::string::npos);
      // "\n" (two bytes) becomes CR LF (two bytes): never longer.
      Check(lk::EscapeWindowText(line.Text).size() <= line.Text.size());
      size_t total = 0;
      for (const std::string& piece : lk::SplitItemText(lk::EscapeWindowText(line.Text))) {
        total += piece.size();
      }
      Check(total <= line.Text.size());
      Check(!lk::SplitAt(line.Text, "\\t").empty());
    }
  }
  return 0;
}
