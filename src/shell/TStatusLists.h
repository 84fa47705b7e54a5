#pragma once
// The three status lists of the last report (name=value lines, each ended by CR LF) and
// the grid rows built from them.
#include <optional>
#include <string>
#include <vector>

#include "shell/IMainView.h"
#include "types/TKeyList.h"

namespace lk {

class TStatusLists {
 public:
  // A list replaces the text; none empties it.
  void SetStatusList1(const std::optional<std::vector<std::string>>& lines);
  void SetStatusList2(const std::optional<std::vector<std::string>>& lines);
  void SetStatusList3(const std::optional<std::vector<std::string>>& lines);
  void Clear();

  const std::string& StatusText1() const { return text_[0]; }
  const std::string& StatusText2() const { return text_[1]; }
  const std::string& StatusText3() const { return text_[2]; }

  // The grid: one row per line of the three texts in order, the name followed by ":"
  // and the value of the first line of that name, or "---" while offline. A grid keeps
  // at least one row.
  std::vector<TGridRow> GridRows(bool online) const;

  // The grid after a reset: one empty row.
  static std::vector<TGridRow> EmptyGrid();
  // The engine's value list as name=value lines.
  static std::vector<std::string> Lines(const TKeyList& list);
  // Lines as one text, each line ended by CR LF.
  static std::string Text(const std::vector<std::string>& lines);

 private:
  std::string text_[3];
};

}  // namespace lk
