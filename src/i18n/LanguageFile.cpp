/*
 * Reads a language file up to a size bound and pulls out one form's section from it. A section
 * runs from its "[name]" header line to "[end_name]", or to the end of the file when there is no
 * end line. If the full form name has no header, the name is tried again cut at its last
 * underscore. Each line in the section that has an '=' becomes a property line, and the caption
 * line is looked for separately. The escape helpers turn a literal backslash-n into CRLF for
 * window texts and item lists.
 */
#include "i18n/LanguageFile.h"

#include "platform/Ansi.h"
#include "platform/TextLines.h"

namespace lk {
namespace {

// Compares whole lines, ignoring case, so a header with spaces around it is not found; returns -1
// when no line matches.
int FindHeader(const std::vector<std::string>& lines, const std::string& name) {
  const std::string header = "[" + name + "]";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (ansi::SameText(lines[i], header)) return static_cast<int>(i);
  }
  return -1;
}

// Searching resumes after each replacement, so inserted text is never scanned again; the match is
// case-sensitive.
std::string ReplaceAll(std::string_view text, std::string_view what, std::string_view with) {
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, start)) {
    out.append(text.substr(start, at - start));
    out.append(with);
    start = at + what.size();
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace

bool ReadLanguageFile(const std::string& path, std::string& text) {
  text.clear();
  // An empty path fails at once and leaves text empty.
  if (path.empty()) return false;
  return ReadFileBounded(path, kMaxLanguageFileSize, text);
}

TFormSection FindFormSection(std::string_view text, const std::string& form_name) {
  TFormSection section;
  const std::vector<std::string> lines = SplitTextLines(text);
  std::string name = form_name;
  int header = FindHeader(lines, name);
  // Only one cut is tried: "Main_Dlg_2" falls back to "Main_Dlg", never to "Main".
  if (header < 0) {
    const size_t underscore = name.rfind('_');
    if (underscore == std::string::npos) return section;
    name.resize(underscore);
    header = FindHeader(lines, name);
    if (header < 0) return section;
  }
  section.Found = true;
  section.Name = name;

  const size_t first = static_cast<size_t>(header) + 1;
  size_t end = lines.size();
  const std::string end_line = "[end_" + name + "]";
  for (size_t i = first; i < lines.size(); ++i) {
    if (ansi::SameText(lines[i], end_line)) {
      end = i;
      break;
    }
  }

  // The caption line may stand anywhere after the header, even behind the end line.
  const std::string caption_key = name + ".Caption=";
  // Starts at the header itself and compares case-sensitively; the first matching line wins.
  for (size_t i = static_cast<size_t>(header); i < lines.size(); ++i) {
    if (lines[i].compare(0, caption_key.size(), caption_key) == 0) {
      section.Caption = lines[i].substr(caption_key.size());
      break;
    }
  }

  // Lines without '=' are skipped, so blank lines and comments add nothing.
  for (size_t i = first; i < end; ++i) {
    if (auto line = ParsePropertyLine(lines[i])) section.Lines.push_back(std::move(*line));
  }
  return section;
}

// Splits at the first '=' and, on the left, at the first dot: "Btn.Font.Size=9" gives Component
// "Btn", Path "Font.Size", Text "9"; "Title=Hi" leaves Path empty.
std::optional<TPropertyLine> ParsePropertyLine(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view left = line.substr(0, equals);
  TPropertyLine out;
  const size_t dot = left.find('.');
  if (dot == std::string_view::npos) {
    out.Component = std::string(left);
  } else {
    out.Component = std::string(left.substr(0, dot));
    out.Path = std::string(left.substr(dot + 1));
  }
  out.Text = std::string(line.substr(equals + 1));
  return out;
}

// CRLF is inserted before the leading bytes up to space are dropped, so a leading escape vanishes
// too. Quotes are removed only when both ends are quotes, and trailing blanks are kept: ' "a\nb"'
// gives "a", CRLF, "b", but '"ab" ' keeps its quotes.
std::string EscapeWindowText(std::string_view text) {
  std::string out = ReplaceAll(text, "\\n", "\r\n");
  size_t lead = 0;
  while (lead < out.size() && static_cast<unsigned char>(out[lead]) <= ' ') ++lead;
  out.erase(0, lead);
  if (!out.empty() && out.front() == '"' && out.back() == '"') {
    out = out.size() == 1 ? std::string() : out.substr(1, out.size() - 2);
  }
  return out;
}

// Both the \n and \t escapes become line breaks, so each one starts a new item.
std::vector<std::string> SplitItemText(std::string_view escaped) {
  std::string text = ReplaceAll(escaped, "\\n", "\r\n");
  text = ReplaceAll(text, "\\t", "\r\n");
  return SplitTextLines(text);
}

// Unlike SplitString, the piece after the last separator is always kept: "a,b," gives "a", "b" and
// "". An empty raw gives one empty piece.
std::vector<std::string> SplitAt(std::string_view raw, std::string_view separator) {
  std::vector<std::string> pieces;
  if (separator.empty()) {
    pieces.emplace_back(raw);
    return pieces;
  }
  size_t start = 0;
  for (size_t at = raw.find(separator); at != std::string_view::npos;
       at = raw.find(separator, start)) {
    pieces.emplace_back(raw.substr(start, at - start));
    start = at + separator.size();
  }
  pieces.emplace_back(raw.substr(start));
  return pieces;
}

}  // namespace lk
