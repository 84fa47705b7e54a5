/*
 * Keeps the three status texts as CR LF-ended name=value lines and builds grid rows from them.
 * GridRows splits each line at its first "=" and looks up each name among the lines that have a
 * separator, ignoring case, in the way a string list's Values[] does.
 */
#include "shell/TStatusLists.h"

#include "lan/LanProtocol.h"
#include "platform/Ansi.h"

namespace lk {
namespace {

std::string TextOf(const std::optional<std::vector<std::string>>& lines) {
  return lines ? TStatusLists::Text(*lines) : std::string();
}

struct NameValue {
  bool has_separator = false;
  std::string name;
  std::string value;
};

NameValue Split(const std::string& line) {
  const size_t eq = line.find('=');
  // A line without "=" gets an empty name and no separator; a split at the first "=" turns "a=b=c"
  // into name "a" and value "b=c".
  if (eq == std::string::npos) return {};
  return {true, line.substr(0, eq), line.substr(eq + 1)};
}

}  // namespace

void TStatusLists::SetStatusList1(const std::optional<std::vector<std::string>>& lines) {
  text_[0] = TextOf(lines);
}
void TStatusLists::SetStatusList2(const std::optional<std::vector<std::string>>& lines) {
  text_[1] = TextOf(lines);
}
void TStatusLists::SetStatusList3(const std::optional<std::vector<std::string>>& lines) {
  text_[2] = TextOf(lines);
}

void TStatusLists::Clear() {
  for (std::string& text : text_) text.clear();
}

std::vector<TGridRow> TStatusLists::GridRows(bool online) const {
  std::vector<NameValue> lines;
  for (const std::string& text : text_) {
    for (const std::string& line : lan::StatusTextLines(text)) lines.push_back(Split(line));
  }
  // When all three texts are empty there are no lines, and the grid still keeps one empty row.
  if (lines.empty()) return EmptyGrid();
  std::vector<TGridRow> rows;
  rows.reserve(lines.size());
  for (const NameValue& line : lines) {
    // A line without "=" has no name to be found by, like a string list's Values[].
    std::string value;
    // With repeated names, every row of that name shows the first value: for "IP=1" and then
    // "ip=2", both rows show "1".
    for (const NameValue& other : lines) {
      if (other.has_separator && ansi::SameText(other.name, line.name)) {
        value = other.value;
        break;
      }
    }
    // A line without "=" becomes the row ":" with an empty value, or "---" while offline.
    rows.push_back(TGridRow{line.name + ":", online ? value : "---"});
  }
  return rows;
}

std::vector<TGridRow> TStatusLists::EmptyGrid() { return {TGridRow{}}; }

std::vector<std::string> TStatusLists::Lines(const TKeyList& list) {
  std::vector<std::string> lines;
  lines.reserve(list.Count());
  for (const auto& [name, value] : list.Pairs()) lines.push_back(name + "=" + value);
  return lines;
}

std::string TStatusLists::Text(const std::vector<std::string>& lines) {
  std::string text;
  // The last line is also ended by CR LF, and an empty list gives an empty text.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace lk
