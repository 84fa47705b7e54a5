/*
 * Turns a stored program style number into a colour scheme: the number picks a kind, the kind
 * picks one of five fixed palettes, and the palette's colours are filled into one Qt style sheet
 * template. ApplyStyle then sets the same sheet text on each widget it is given. The returned
 * scheme also carries the grid text colour, which the sheet itself uses as the text colour of the
 * two black status labels.
 */
#include "ui/ColorSchemes.h"

#include <QWidget>

namespace lk {
namespace {

// Colours are CSS-style strings passed to Qt's style sheet parser unchanged, so a hex code and a
// palette() reference both work.
struct TPalette {
  const char* window;       // window background (the colour of the "Router:" label)
  const char* bar_top;      // tool bar gradient
  const char* bar_bottom;
  const char* bar_border;
  const char* hot_top;      // hovered button
  const char* hot_bottom;
  const char* hot_border;
  const char* menu_bar;     // the menu's icon bar: the root item's colour, both gradient ends
  const char* menu_hot;
  const char* tab;          // tab sets and pagers; nullptr keeps their look
  const char* tab_selected;
};

// Initializers are positional: the nth string fills the nth field, so the eleventh value is
// tab_selected.
constexpr TPalette kOffice2003Blue{"#c3daf9", "#ddecfe", "#81a9e2", "#3b619c", "#fff5cc",
                                   "#ffd58a", "#000080", "#c4dbf9", "#ffeec2", "#c3daf9",
                                   "#fcfcfe"};
constexpr TPalette kOffice2003Silver{"#e2e2ec", "#f3f3f7", "#99a8c2", "#7c7c94", "#fff5cc",
                                     "#ffd58a", "#4b4b6f", "#e6e6ee", "#ffeec2", "#e2e2ec",
                                     "#fafafc"};
// This is the only palette with null tab colours, so its sheet gets no tab rules.
constexpr TPalette kOffice2007Luna{"#bfdbff", "#e3efff", "#afd2ff", "#6593cf", "#fff8d9",
                                   "#ffd767", "#c2a25c", "#e9eef7", "#ffe7a2", nullptr,
                                   nullptr};
constexpr TPalette kOffice2007Silver{"#dde1e6", "#f2f4f6", "#c7cbd1", "#9199a4", "#fff8d9",
                                     "#ffd767", "#c2a25c", "#eeeff1", "#ffe7a2", "#dde1e6",
                                     "#fbfbfc"};
// Windows XP look; menus as in Office XP; the window in the system's button face.
constexpr TPalette kWindowsXP{"palette(button)", "#fefefb", "#e3e1d5", "#a7a6aa", "#c1d2ee",
                              "#c1d2ee", "#316ac5", "#f1efe2", "#c1d2ee", "palette(button)",
                              "#fcfcfe"};

// The switch has no default, so WindowsXP and any value outside the enumeration both reach the
// return below.
const TPalette& PaletteOf(TColorSchemeKind kind) {
  switch (kind) {
    case TColorSchemeKind::Office2003Blue: return kOffice2003Blue;
    case TColorSchemeKind::Office2003Silver: return kOffice2003Silver;
    case TColorSchemeKind::Office2007Luna: return kOffice2007Luna;
    case TColorSchemeKind::Office2007Silver: return kOffice2007Silver;
    case TColorSchemeKind::WindowsXP: break;
  }
  return kWindowsXP;
}

QString StyleSheetOf(const TPalette& p, const QColor& text) {
  // The text colour enters the sheet as its #rrggbb name.
  const QString grid_text = text.name();
  QString sheet = QStringLiteral(
      "QMainWindow, #Panel2 { background: %1; }\n"
      "QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2, stop:1 %3);"
      " border: none; border-bottom: 1px solid %4; spacing: 1px; }\n"
      // Tool-bar separators are drawn flat, without a line colour.
      "QToolBar::separator { background: transparent; width: 6px; }\n"
      "QToolButton { background: transparent; border: 1px solid transparent; border-radius: 2px;"
      " padding: 2px; }\n"
      "QToolButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %5,"
      " stop:1 %6); border: 1px solid %7; }\n"
      "QToolButton:pressed { background: %6; border: 1px solid %7; }\n"
      "#Panel3 { background: transparent; }\n"
      "#Panel3 QLabel { background: transparent; }\n"
      // More specific than the rule above, so the two text panels stay black.
      "#Panel3 QLabel#OnOfflineLabel, #Panel3 QLabel#CurrIPLabel { background: black;"
      " color: %10; border: none; padding: 0; }\n"
      "QMenu { background: white; border: 1px solid %4;"
      // The icon bar takes the root item's colour for both gradient ends.
      " }\nQMenu::icon { background: %8; }\n"
      "QMenu::item { padding: 3px 20px 3px 26px; }\n"
      "QMenu::item:selected { background: %9; color: black; border: 1px solid %7; }\n"
      "QMenu::item:disabled { color: #8d8d8d; }\n"
      "QMenu::separator { height: 1px; background: %4; margin: 2px 4px 2px 26px; }\n"
      "QStatusBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2, stop:1 %3); }\n");
  // The nine-argument arg fills %1 to %9 wherever they occur (%4 appears three times). The single
  // arg that follows then fills the lowest placeholder left, %10, with the text colour.
  sheet = sheet.arg(QString::fromLatin1(p.window), QString::fromLatin1(p.bar_top),
                    QString::fromLatin1(p.bar_bottom), QString::fromLatin1(p.bar_border),
                    QString::fromLatin1(p.hot_top), QString::fromLatin1(p.hot_bottom),
                    QString::fromLatin1(p.hot_border), QString::fromLatin1(p.menu_bar),
                    QString::fromLatin1(p.menu_hot))
              .arg(grid_text);
  // Tab rules are appended only when the palette names a tab colour; their border reuses the tool
  // bar's border colour.
  if (p.tab) {
    sheet += QStringLiteral(
                 "QTabWidget::pane { border: 1px solid %1; background: %2; }\n"
                 "QTabBar::tab { background: %2; border: 1px solid %1; padding: 3px 8px; }\n"
                 "QTabBar::tab:selected { background: %3; }\n")
                 .arg(QString::fromLatin1(p.bar_border), QString::fromLatin1(p.tab),
                      QString::fromLatin1(p.tab_selected));
  }
  return sheet;
}

}  // namespace

// Style 2 has no case of its own, so 2, negative numbers and anything above 4 all give WindowsXP;
// for example, 3 gives Office2007Luna.
TColorSchemeKind ColorSchemes::KindOf(int program_style) {
  switch (program_style) {
    case 0: return TColorSchemeKind::Office2003Blue;
    case 1: return TColorSchemeKind::Office2003Silver;
    case 3: return TColorSchemeKind::Office2007Luna;
    case 4: return TColorSchemeKind::Office2007Silver;
    default: return TColorSchemeKind::WindowsXP;
  }
}

TColorScheme ColorSchemes::For(int program_style) {
  TColorScheme scheme;
  scheme.Kind = KindOf(program_style);
  // Only the two blue schemes get SkyBlue; both silver schemes and WindowsXP get Lime.
  scheme.GridTextColor = scheme.Kind == TColorSchemeKind::Office2003Blue ||
                                 scheme.Kind == TColorSchemeKind::Office2007Luna
                             ? SkyBlue
                             : Lime;
  scheme.StyleSheet = StyleSheetOf(PaletteOf(scheme.Kind), scheme.GridTextColor);
  return scheme;
}

// Builds the scheme once and sets the same sheet text on every widget, skipping null entries in
// the list; the caller gets the scheme back for its GridTextColor.
TColorScheme ColorSchemes::ApplyStyle(int program_style, std::initializer_list<QWidget*> widgets) {
  TColorScheme scheme = For(program_style);
  for (QWidget* w : widgets) {
    if (w) w->setStyleSheet(scheme.StyleSheet);
  }
  return scheme;
}

}  // namespace lk
