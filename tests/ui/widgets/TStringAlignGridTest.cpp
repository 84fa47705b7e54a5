/*
 * Tests the accelerator split and the TStringAlignGrid widget: its initial look, row replacement,
 * column sizing, cell drawing and export from its pop-up menu. SplitAccelerator turns "&" markers
 * into shown text plus underline positions, and the drawing test checks that GridDrawCell applies
 * the same split. The export tests install a file chooser that counts its calls and returns
 * choice_, whose second field picks the filter (1 writes HTML, 2 writes text). Errors are checked
 * through the RecordingPresenter's recorded boxes.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <filesystem>

#include "shell/GridExport.h"
#include "support/RecordingPresenter.h"
#include "support/TempDir.h"
#include "ui/TStringAlignGrid.h"

namespace lk {
namespace {

// One case: the raw text with "&" markers, the text as shown, and the indexes into the shown text
// of the characters to underline.
struct AccelCase {
  QString raw;
  QString shown;
  std::vector<int> underline;
};

class SplitAcceleratorTest : public ::testing::TestWithParam<AccelCase> {};

TEST_P(SplitAcceleratorTest, SplitsDisplayTextAndUnderline) {
  const TAcceleratorText got = SplitAccelerator(GetParam().raw);
  EXPECT_EQ(got.Text.toStdString(), GetParam().shown.toStdString());
  EXPECT_EQ(got.Underline, GetParam().underline);
}

// Traces: "Tom&Jerry" drops the "&" and underlines index 3, the "J". "A&&B" is an escaped "&" with
// no underline. "&&&x" gives "&" and then a marked "x" at index 1. A trailing or lone "&" is
// dropped without an underline, and each of several markers adds its own index.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitAcceleratorTest,
    ::testing::Values(AccelCase{"plain", "plain", {}}, AccelCase{"Tom&Jerry", "TomJerry", {3}},
                      AccelCase{"A&&B", "A&B", {}}, AccelCase{"&&&x", "&x", {1}},
                      AccelCase{"&a&b", "ab", {0, 1}}, AccelCase{"end&", "end", {}},
                      AccelCase{"&", "", {}}, AccelCase{"", "", {}}));

class GridTest : public ::testing::Test {
 protected:
  // The third row holds the single byte 0xE4 rather than UTF-8. This checks that the bytes are
  // kept and that HTML export turns them into an entity.
  const std::vector<TGridRow> three_ = {
      {"Downstream:", "16000 kbit/s"}, {"Upstream:", "1024 kbit/s"}, {"Ger\xE4t:", "<Box>"}};
  TStringAlignGrid grid_;
};

TEST_F(GridTest, StartsAsTheBlackReadOnlyTwoColumnGrid) {
  EXPECT_EQ(grid_.objectName(), "Grid");
  // A new grid already has one row, not zero.
  EXPECT_EQ(grid_.rowCount(), 1);
  EXPECT_EQ(grid_.columnCount(), 2);
  EXPECT_EQ(grid_.rowHeight(0), TStringAlignGrid::kDefaultRowHeight);
  EXPECT_FALSE(grid_.showGrid());
  EXPECT_EQ(grid_.editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(grid_.selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(grid_.palette().color(QPalette::Base), QColor(Qt::black));
  EXPECT_EQ(grid_.font().pixelSize(), 11);
  EXPECT_EQ(grid_.minimumSize(), QSize(400, 175));
  grid_.SetTextColor(TStringAlignGrid::kSkyBlue);
  // kSkyBlue is the colour (166, 202, 240).
  EXPECT_EQ(grid_.TextColor(), QColor(166, 202, 240));
}

TEST_F(GridTest, SetRowsReplacesRowsAndKeepsAtLeastOne) {
  grid_.SetRows(three_);
  ASSERT_EQ(grid_.rowCount(), 3);
  // Cell takes the column first and then the row, so Cell(0,2) is row 2, column 0, while item(row,
  // col) is the other way round. The item shows the decoded character, but Cell returns the stored
  // bytes.
  EXPECT_EQ(grid_.Cell(0, 2), "Ger\xE4t:");  // bytes kept as given
  EXPECT_EQ(grid_.item(2, 0)->text(), QString::fromUtf8("Ger\u00e4t:"));
  EXPECT_EQ(grid_.Cell(1, 1), "1024 kbit/s");
  EXPECT_EQ(grid_.rowHeight(2), TStringAlignGrid::kDefaultRowHeight);

  // An empty list leaves one blank, non-editable row instead of an empty grid.
  grid_.SetRows({});
  ASSERT_EQ(grid_.rowCount(), 1);
  EXPECT_EQ(grid_.Cells(), (TGridCells{{"", ""}}));
  EXPECT_FALSE(grid_.item(0, 0)->flags() & Qt::ItemIsEditable);
}

TEST_F(GridTest, AutoSizeColFitsTheWidestTextWithoutInterpretingAmpersands) {
  grid_.SetRows({{"", "a"}, {"", "R&D department"}, {"", "x"}});
  const QFontMetrics fm(grid_.font());
  grid_.AutoSizeCol(1);
  // The width is the advance of the literal text, with "&" measured as a glyph, plus 4 pixels.
  // Column 0 holds only empty texts and gets width 0, so no padding is added there.
  EXPECT_EQ(grid_.columnWidth(1), fm.horizontalAdvance("R&D department") + 4);
  grid_.AutoSizeCol(0);
  EXPECT_EQ(grid_.columnWidth(0), 0);
}

TEST_F(GridTest, DrawsTextInTheShrunkCellAndUnderlinesTheMarkedCharacter) {
  const QRect cell(0, 0, 60, 18);
  auto render = [&](const std::string& text) {
    grid_.SetCell(0, 0, text);
    QImage img(cell.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The 60x18 cell is drawn shrunk by 2 pixels on each side. Pixels (0,0) and (1,10) stay white,
    // and the inside from x 2..57 and y 2..15 is filled black, which is why the scans use those
    // bounds.
    grid_.GridDrawCell(&p, 0, 0, cell);
    return img;
  };
  const QImage plain = render("WW");
  // The 2-pixel border stays untouched, the inside is the black background.
  EXPECT_EQ(plain.pixelColor(0, 0), QColor(Qt::white));
  EXPECT_EQ(plain.pixelColor(1, 10), QColor(Qt::white));
  EXPECT_EQ(plain.pixelColor(57, 15), QColor(Qt::black));
  bool has_text = false;
  for (int y = 2; y < 16 && !has_text; ++y) {
    for (int x = 2; x < 58 && !has_text; ++x) has_text = plain.pixelColor(x, y) != Qt::black;
  }
  EXPECT_TRUE(has_text);
  // "&" is not drawn: the letters stay where they were and only an underline is added
  // below the baseline of the first one.
  const QImage marked = render("&WW");
  // The top border plus the font ascent gives the baseline row. Any pixel that changes at or below
  // it counts as the underline, and any change above it means the letters moved.
  const int baseline = 2 + QFontMetrics(grid_.font()).ascent();
  bool same_letters = true;
  bool underline_added = false;
  for (int y = 0; y < cell.height(); ++y) {
    for (int x = 0; x < cell.width(); ++x) {
      if (marked.pixel(x, y) == plain.pixel(x, y)) continue;
      if (y < baseline)
        same_letters = false;
      else
        underline_added = true;
    }
  }
  EXPECT_TRUE(same_letters);
  EXPECT_TRUE(underline_added);
  // "&&" draws one "&", so the text reaches further right than "WW".
  auto right_ink = [&](const QImage& img) {
    int right = -1;
    for (int y = 2; y < 16; ++y) {
      for (int x = 2; x < 58; ++x) {
        if (img.pixelColor(x, y) != Qt::black) right = std::max(right, x);
      }
    }
    return right;
  };
  // "W&&W" is drawn as "W&W", which is wider than "WW". A single marker adds no width, so "&WW"
  // ends at the same pixel as "WW".
  EXPECT_GT(right_ink(render("W&&W")), right_ink(plain));
  EXPECT_EQ(right_ink(marked), right_ink(plain));
}

class GridExportTest : public GridTest {
 protected:
  void SetUp() override {
    grid_.SetRows(three_);
    // Returning an empty optional stands for a cancelled dialog. asked_ shows that each export
    // asks exactly once.
    grid_.SetFileChooser([this]() -> std::optional<TGridExportChoice> {
      ++asked_;
      return choice_;
    });
  }
  test::TempDir dir_;
  test::RecordingPresenter presenter_;
  std::optional<TGridExportChoice> choice_;
  int asked_ = 0;
};

TEST_F(GridExportTest, HtmlFilterWritesTheTableToTheChosenName) {
  const auto file = dir_ / "status.htm";
  choice_ = TGridExportChoice{QString::fromStdString(file.string()), 1};
  // Triggering the menu action checks that it is wired to the same export as ExportalsDatei1Click.
  grid_.ExportalsDatei1()->trigger();  // the pop-up menu's item
  EXPECT_EQ(asked_, 1);
  const std::string html = test::TempDir::read(file);
  // The file must match GridToHtml of the grid's cells with 0x000000 byte for byte. The byte 0xE4
  // becomes "&auml;" and the angle brackets are escaped.
  EXPECT_EQ(html, GridToHtml(grid_.Cells(), 0x000000));
  EXPECT_NE(html.find("Ger&auml;t:"), std::string::npos);
  EXPECT_NE(html.find("&lt;Box&gt;"), std::string::npos);
  EXPECT_TRUE(presenter_.boxes.empty());
}

TEST_F(GridExportTest, TextFilterForcesTxtExtension) {
  // Filter 2 replaces the chosen ".htm" with ".txt". Each row is written as its cells, each
  // followed by a tab, then CRLF, with the 0xE4 byte unchanged.
  choice_ = TGridExportChoice{QString::fromStdString((dir_ / "status.htm").string()), 2};
  grid_.ExportalsDatei1Click();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "status.htm"));
  EXPECT_EQ(test::TempDir::read(dir_ / "status.txt"),
            "Downstream:\t16000 kbit/s\t\r\nUpstream:\t1024 kbit/s\t\r\nGer\xE4t:\t<Box>\t\r\n");
}

TEST_F(GridExportTest, CancelWritesNothing) {
  choice_.reset();
  grid_.ExportalsDatei1Click();
  EXPECT_EQ(asked_, 1);
  // Cancelling leaves the folder empty and shows no box.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
  EXPECT_TRUE(presenter_.boxes.empty());
}

TEST_F(GridExportTest, WriteFailureIsShownAsAnError) {
  // The parent folder does not exist, so the write fails and one error box with an OK button names
  // the file.
  choice_ = TGridExportChoice{QString::fromStdString((dir_ / "no" / "such.htm").string()), 1};
  grid_.ExportalsDatei1Click();
  ASSERT_EQ(presenter_.boxes.size(), 1u);
  EXPECT_EQ(presenter_.boxes[0].kind, TMsgKind::mkError);
  EXPECT_EQ(presenter_.boxes[0].buttons, static_cast<unsigned>(mbOK));
  EXPECT_NE(presenter_.boxes[0].text.find("such.htm"), std::string::npos);
}

TEST_F(GridExportTest, PopupMenuHoldsTheExportItem) {
  ASSERT_NE(grid_.GridPopupMenu(), nullptr);
  EXPECT_EQ(grid_.GridPopupMenu()->objectName(), "GridPopupMenu");
  EXPECT_EQ(grid_.findChild<QAction*>("ExportalsDatei1"), grid_.ExportalsDatei1());
  EXPECT_EQ(grid_.ExportalsDatei1()->text(), "Export als Datei...");
  EXPECT_TRUE(grid_.GridPopupMenu()->actions().contains(grid_.ExportalsDatei1()));
}

}  // namespace
}  // namespace lk
