#pragma once
// The main window's two-column status grid: black, owner-drawn, read-only, with a pop-up
// menu that exports it as an HTML table or tab-separated text.
#include <QColor>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/GridExport.h"
#include "shell/IMainView.h"

class QAction;
class QMenu;

namespace lk {

// A cell text as drawn: "&" marks the next character for underlining and is not drawn,
// "&&" draws one "&". Underline holds the positions in Text that are underlined.
struct TAcceleratorText {
  QString Text;
  std::vector<int> Underline;
};
TAcceleratorText SplitAccelerator(const QString& text);

// The export's file choice: the name and the filter (1 = HTML, 2 = text).
struct TGridExportChoice {
  QString FileName;
  int FilterIndex = 1;
};

class TStringAlignGrid : public QTableWidget {
  Q_OBJECT
 public:
  static constexpr int kDefaultRowHeight = 18;
  static const QColor kLime;     // red 0, green 255, blue 0
  static const QColor kSkyBlue;  // red 166, green 202, blue 240
  static const QString kExportFilter;

  // Returns the chosen file, or nothing when the user cancelled.
  using FileChooser = std::function<std::optional<TGridExportChoice>()>;

  explicit TStringAlignGrid(QWidget* parent = nullptr);

  // Replaces the rows (name, value); no rows leave one empty row.
  void SetRows(const std::vector<TGridRow>& rows);
  // Cell texts are Windows-1252 and kept as given, for the export.
  void SetCell(int column, int row, const std::string& text);
  std::string Cell(int column, int row) const;
  TGridCells Cells() const;

  // Fits a column to its widest text (measured without interpreting "&") plus 4 pixels;
  // a column of empty cells gets width 0.
  void AutoSizeCol(int column);

  void SetTextColor(const QColor& color);
  QColor TextColor() const { return text_color_; }
  QColor BackgroundColor() const { return Qt::black; }

  // Replaces the save dialog (tests).
  void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

  QMenu* GridPopupMenu() const { return popup_; }
  QAction* ExportalsDatei1() const { return export_action_; }

  // Owner drawing of one cell.
  void GridDrawCell(QPainter* painter, int column, int row, const QRect& rect) const;

 public slots:
  // Asks for a file and writes the grid to it; a write failure is shown as an error box.
  void ExportalsDatei1Click();

 private:
  std::optional<TGridExportChoice> ChooseFile();

  QColor text_color_;
  QMenu* popup_ = nullptr;
  QAction* export_action_ = nullptr;
  FileChooser chooser_;
};

}  // namespace lk
