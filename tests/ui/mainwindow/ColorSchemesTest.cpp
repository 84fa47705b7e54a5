// The colour schemes by ProgramStyle: which look, which grid text colour.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>

#include "ui/ColorSchemes.h"

namespace lk {
namespace {

// A ProgramStyle number, the look it should map to and the grid text colour it should carry.
struct SchemeCase {
  int style;
  TColorSchemeKind kind;
  QColor text;
};

class ColorSchemeByStyle : public ::testing::TestWithParam<SchemeCase> {};

TEST_P(ColorSchemeByStyle, PicksTheLookAndTheGridTextColour) {
  const SchemeCase& c = GetParam();
  // QColor::name() gives "#rrggbb", so the check below finds that colour in the style sheet text.
  const TColorScheme scheme = ColorSchemes::For(c.style);
  EXPECT_EQ(scheme.Kind, c.kind);
  EXPECT_EQ(scheme.GridTextColor, c.text);
  // The text panels are styled with the grid's colour.
  EXPECT_TRUE(scheme.StyleSheet.contains(c.text.name())) << scheme.StyleSheet.toStdString();
}

// Styles 0 and 3 use light blue and the others green; 5, 255 and -1 fall back to WindowsXP.
INSTANTIATE_TEST_SUITE_P(
    Styles, ColorSchemeByStyle,
    ::testing::Values(SchemeCase{0, TColorSchemeKind::Office2003Blue, QColor(166, 202, 240)},
                      SchemeCase{1, TColorSchemeKind::Office2003Silver, QColor(0, 255, 0)},
                      SchemeCase{2, TColorSchemeKind::WindowsXP, QColor(0, 255, 0)},
                      SchemeCase{3, TColorSchemeKind::Office2007Luna, QColor(166, 202, 240)},
                      SchemeCase{4, TColorSchemeKind::Office2007Silver, QColor(0, 255, 0)},
                      SchemeCase{5, TColorSchemeKind::WindowsXP, QColor(0, 255, 0)},
                      SchemeCase{255, TColorSchemeKind::WindowsXP, QColor(0, 255, 0)},
                      SchemeCase{-1, TColorSchemeKind::WindowsXP, QColor(0, 255, 0)}),
    [](const auto& info) {
      // Test names may not contain '-', so -1 is shown as 999; the index keeps each name unique.
      return "Style" + std::to_string(info.index) + "_" + std::to_string(info.param.style < 0
                                                                              ? 999
                                                                              : info.param.style);
    });

// Every pair of the five sheets is compared; Luna (3) has no QTabBar rule while the blue one (0)
// has.
TEST(ColorSchemes, FiveDistinctSheetsAndLunaKeepsTheTabLook) {
  std::vector<QString> sheets;
  for (int style : {0, 1, 2, 3, 4}) sheets.push_back(ColorSchemes::For(style).StyleSheet);
  for (size_t i = 0; i < sheets.size(); ++i)
    for (size_t j = i + 1; j < sheets.size(); ++j) EXPECT_NE(sheets[i], sheets[j]) << i << j;
  EXPECT_FALSE(sheets[3].contains("QTabBar"));
  EXPECT_TRUE(sheets[0].contains("QTabBar"));
}

TEST(ColorSchemes, ApplyStyleColoursTheTextPanelsWithTheGridColour) {
  QMainWindow window;
  auto* status_panel = new QWidget(&window);
  status_panel->setObjectName("Panel3");
  auto* panel = new QLabel("????", status_panel);
  panel->setObjectName("CurrIPLabel");
  // ApplyStyle takes a list of windows, and a null entry in it is accepted; the label is reached
  // through the "Panel3" and "CurrIPLabel" names as in the main window.
  ColorSchemes::ApplyStyle(3, {&window, nullptr});
  panel->ensurePolished();
  EXPECT_EQ(panel->palette().color(QPalette::WindowText), QColor(166, 202, 240));
  ColorSchemes::ApplyStyle(1, {&window});
  // Setting an empty sheet makes the label polish again, so the window's new sheet takes effect.
  panel->setStyleSheet({});  // re-polish
  panel->ensurePolished();
  EXPECT_EQ(panel->palette().color(QPalette::WindowText), QColor(0, 255, 0));
}

}  // namespace
}  // namespace lk
