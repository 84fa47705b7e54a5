#pragma once
// The five colour schemes of the program (setting ProgramStyle): a style sheet for the
// menus, tool bars, panels, status bars, tab sets and pagers, and the grid's text colour,
// which the two text panels of the main window take as well.
#include <QColor>
#include <QString>
#include <initializer_list>

class QWidget;

namespace lk {

enum class TColorSchemeKind {
  Office2003Blue,    // ProgramStyle 0
  Office2003Silver,  // 1
  Office2007Luna,    // 3: tab sets and pagers keep their current look
  Office2007Silver,  // 4
  WindowsXP,         // any other value
};

struct TColorScheme {
  TColorSchemeKind Kind = TColorSchemeKind::Office2003Blue;
  QString StyleSheet;
  QColor GridTextColor;
};

class ColorSchemes {
 public:
  static constexpr QColor SkyBlue{166, 202, 240};
  static constexpr QColor Lime{0, 255, 0};

  static TColorSchemeKind KindOf(int program_style);
  static TColorScheme For(int program_style);
  static QColor GridTextColor(int program_style) { return For(program_style).GridTextColor; }

  // Applies the scheme's style sheet to every given top-level widget (the window and its
  // free-standing menus); null entries are skipped.
  static TColorScheme ApplyStyle(int program_style, std::initializer_list<QWidget*> widgets);
};

}  // namespace lk
