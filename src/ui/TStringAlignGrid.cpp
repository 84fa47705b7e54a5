/*
 * Read-only two-column table that draws its cells itself and can export its contents to a file.
 * Each cell keeps the raw bytes it was given under kTextRole beside the converted display text:
 * Cell and Cells return the bytes, while GridDelegate sends every paint to GridDrawCell, which
 * draws the display text with its "&" markers turned into underlines. The context menu's export
 * action runs ChooseFile, maps the filter to a format and hands Cells() to WriteGridExport. A
 * chooser set with SetFileChooser replaces the save dialog.
 */
#include "ui/TStringAlignGrid.h"

#include <QAction>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <algorithm>

#include "i18n/MsgBox.h"
#include "platform/Ansi.h"
#include "ui/AnsiQt.h"

namespace lk {
namespace {

// Keeping the bytes lets Cell return exactly what SetCell got, without a round trip through
// QString.
constexpr int kTextRole = Qt::UserRole + 1;  // the cell's Windows-1252 bytes

// The grid draws every cell itself; the view's own painting (selection, focus) stays off.
class GridDelegate final : public QStyledItemDelegate {
 public:
  explicit GridDelegate(TStringAlignGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // Only the cell rectangle is taken from the option; its selection and focus state are ignored,
    // so a selected row looks like any other.
    grid_->GridDrawCell(painter, index.column(), index.row(), option.rect);
  }

 private:
  TStringAlignGrid* grid_;
};

}  // namespace

// Walks the text once, copying characters and recording underline positions in the output.
// Example: "a&b&&c" gives Text "ab&c" with Underline {1}, because the first "&" marks "b" at
// output position 1 and "&&" yields one unmarked "&". "x&" gives "x".
TAcceleratorText SplitAccelerator(const QString& text) {
  TAcceleratorText out;
  out.Text.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != u'&') {
      out.Text += text[i];
      continue;
    }
    if (i + 1 >= text.size()) break;  // a trailing "&" marks nothing
    ++i;
    if (text[i] != u'&') out.Underline.push_back(static_cast<int>(out.Text.size()));
    out.Text += text[i];
  }
  return out;
}

const QColor TStringAlignGrid::kLime(0, 255, 0);
const QColor TStringAlignGrid::kSkyBlue(166, 202, 240);
const QString TStringAlignGrid::kExportFilter(
    QStringLiteral("HTML-Dateien (*.htm *.html);;Text-Dateien (*.txt)"));

TStringAlignGrid::TStringAlignGrid(QWidget* parent)
    : QTableWidget(1, 2, parent), text_color_(kLime) {
  setObjectName(QStringLiteral("Grid"));
  horizontalHeader()->hide();
  verticalHeader()->hide();
  // Rows have the fixed height kDefaultRowHeight (18 pixels), and the user cannot resize them.
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
  // A minimum of 0 lets AutoSizeCol shrink a column of empty cells to nothing.
  horizontalHeader()->setMinimumSectionSize(0);
  setColumnWidth(0, 160);
  setColumnWidth(1, 200);
  setShowGrid(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  setMinimumSize(400, 175);

  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(11);
  setFont(f);

  QPalette pal = palette();
  pal.setColor(QPalette::Base, Qt::black);
  pal.setColor(QPalette::Window, Qt::black);
  pal.setColor(QPalette::Text, text_color_);
  setPalette(pal);
  viewport()->setAutoFillBackground(true);

  setItemDelegate(new GridDelegate(this));
  SetCell(0, 0, std::string());
  SetCell(1, 0, std::string());

  popup_ = new QMenu(this);
  popup_->setObjectName(QStringLiteral("GridPopupMenu"));
  export_action_ = popup_->addAction(QStringLiteral("Export als Datei..."));
  export_action_->setObjectName(QStringLiteral("ExportalsDatei1"));
  connect(export_action_, &QAction::triggered, this, &TStringAlignGrid::ExportalsDatei1Click);
  setContextMenuPolicy(Qt::CustomContextMenu);
  // The position arrives in viewport coordinates, hence the mapping through the viewport.
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { popup_->popup(viewport()->mapToGlobal(pos)); });
}

// Out-of-range positions are ignored. A missing item is created enabled and selectable but not
// editable, and the item then gets both the raw bytes and their converted text.
void TStringAlignGrid::SetCell(int column, int row, const std::string& text) {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
  QTableWidgetItem* it = item(row, column);
  if (!it) {
    it = new QTableWidgetItem;
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    setItem(row, column, it);
  }
  it->setData(kTextRole, QByteArray::fromStdString(text));
  it->setText(AnsiToQt(text));
}

std::string TStringAlignGrid::Cell(int column, int row) const {
  const QTableWidgetItem* it = item(row, column);
  // A position with no item, including any position outside the table, gives an empty string.
  return it ? it->data(kTextRole).toByteArray().toStdString() : std::string();
}

// Row-major: cells[r][c] is column c of row r, covering every row and column.
TGridCells TStringAlignGrid::Cells() const {
  TGridCells cells(static_cast<size_t>(rowCount()));
  for (int r = 0; r < rowCount(); ++r) {
    for (int c = 0; c < columnCount(); ++c) cells[r].push_back(Cell(c, r));
  }
  return cells;
}

// At least one row is kept. Example: three rows set the count to 3 and fill both cells of each; an
// empty vector leaves one row whose two cells are emptied. Every remaining cell is rewritten, so
// no old text survives.
void TStringAlignGrid::SetRows(const std::vector<TGridRow>& rows) {
  const int count = std::max<int>(1, static_cast<int>(rows.size()));
  if (rowCount() != count) setRowCount(count);
  for (int r = 0; r < count; ++r) {
    const bool has = r < static_cast<int>(rows.size());
    SetCell(0, r, has ? rows[r].Name : std::string());
    SetCell(1, r, has ? rows[r].Value : std::string());
  }
  viewport()->update();
}

void TStringAlignGrid::AutoSizeCol(int column) {
  if (column < 0 || column >= columnCount()) return;
  const QFontMetrics fm(font());
  int width = 0;
  for (int r = 0; r < rowCount(); ++r) {
    const QTableWidgetItem* it = item(r, column);
    const QString text = it ? it->text() : QString();
    // The display text is measured as stored, "&" characters included; a widest advance of 100
    // pixels gives a width of 104.
    if (!text.isEmpty()) width = std::max(width, fm.horizontalAdvance(text) + 4);
  }
  setColumnWidth(column, width);
}

void TStringAlignGrid::SetTextColor(const QColor& color) {
  text_color_ = color;
  QPalette pal = palette();
  pal.setColor(QPalette::Text, color);
  setPalette(pal);
  viewport()->update();
}

void TStringAlignGrid::GridDrawCell(QPainter* painter, int column, int row,
                                    const QRect& rect) const {
  const QTableWidgetItem* it = item(row, column);
  const TAcceleratorText shown = SplitAccelerator(it ? it->text() : QString());
  // The cell rectangle is inset by 2 pixels on every side, so a 160 by 18 cell is drawn in 156 by
  // 14. A cell 4 pixels wide or less, such as one in a zero-width column, is not drawn at all.
  const QRect r = rect.adjusted(2, 2, -2, -2);
  if (!r.isValid()) return;
  painter->save();
  painter->fillRect(r, BackgroundColor());
  painter->setClipRect(r);
  painter->setFont(font());
  painter->setPen(text_color_);
  painter->drawText(r, Qt::AlignLeft | Qt::AlignTop, shown.Text);
  const QFontMetrics fm(font());
  // Each marked character gets a line at least one pixel thick at the font's underline position
  // below the baseline. The line starts after the width of the text before the character and is as
  // wide as the character; the clip keeps it inside the cell.
  const int y = r.top() + fm.ascent() + fm.underlinePos();
  const int thickness = std::max(1, fm.lineWidth());
  for (int pos : shown.Underline) {
    const int x = r.left() + fm.horizontalAdvance(shown.Text.left(pos));
    const int w = fm.horizontalAdvance(shown.Text.at(pos));
    painter->fillRect(QRect(x, y, w, thickness), text_color_);
  }
  painter->restore();
}

std::optional<TGridExportChoice> TStringAlignGrid::ChooseFile() {
  if (chooser_) return chooser_();
  QFileDialog dialog(this);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(kExportFilter);
  dialog.setDefaultSuffix(QStringLiteral("htm"));
  // With the text filter a name typed without extension becomes .txt in the dialog too,
  // so its overwrite question is about the file that gets written.
  connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
    const bool text = dialog.nameFilters().indexOf(filter) == 1;
    dialog.setDefaultSuffix(text ? QStringLiteral("txt") : QStringLiteral("htm"));
  });
  dialog.selectFile(QString());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  TGridExportChoice choice;
  choice.FileName = dialog.selectedFiles().first();
  choice.FilterIndex =
      static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
  return choice;
}

void TStringAlignGrid::ExportalsDatei1Click() {
  const std::optional<TGridExportChoice> choice = ChooseFile();
  if (!choice || choice->FileName.isEmpty()) return;
  // Only 2 selects text; 1, 0 or any other value writes HTML.
  const TGridExportFormat format =
      choice->FilterIndex == 2 ? TGridExportFormat::gefText : TGridExportFormat::gefHtml;
  // File names are UTF-8 on this system; only the extension rule looks at them.
  const std::string name = ExportFileName(choice->FileName.toStdString(), format);
  const QColor bg = BackgroundColor();
  // Packs the background as 0xRRGGBB: black gives 0x000000, and kSkyBlue (166, 202, 240) would
  // give 0xA6CAF0.
  const std::uint32_t rgb = (static_cast<std::uint32_t>(bg.red()) << 16) |
                            (static_cast<std::uint32_t>(bg.green()) << 8) |
                            static_cast<std::uint32_t>(bg.blue());
  std::string error;
  if (!WriteGridExport(std::filesystem::path(name), Cells(), format, rgb, &error)) {
    // The name and the error text are turned from UTF-8 into ANSI for the message box.
    MsgBox("Die Datei \"" + ansi::FromUtf8(name) +
               "\" kann nicht geschrieben werden: " + ansi::FromUtf8(error),
           std::string(), TMsgKind::mkError, mbOK);
  }
}

}  // namespace lk
