#pragma once
// What the main-window controller needs of its window. The desktop program implements it
// with widgets, lkctl serve with a console; tests record the calls.
#include <string>
#include <vector>

namespace lk {

// The commands that exist both as a tool-bar button and as a tray-menu item; a menu item
// always takes the enabled state of its button.
enum class TMainCommand { Connect, Disconnect, UserDef1, UserDef2, UserDef3 };

// One row of the status grid: name (with its ":") and value, as shown.
struct TGridRow {
  std::string Name;
  std::string Value;
  bool operator==(const TGridRow&) const = default;
};

// The view outlives the controller: the controller's destructor still calls it.
class IMainView {
 public:
  virtual ~IMainView() = default;

  // Texts are Windows-1252 bytes.
  virtual void SetStateText(const std::string& text) = 0;  // OnOfflineLabel
  virtual void SetIPText(const std::string& text) = 0;     // CurrIPLabel
  virtual void SetCommandEnabled(TMainCommand command, bool enabled) = 0;
  virtual bool CommandEnabled(TMainCommand command) const = 0;
  virtual void SetTrayToolTip(const std::string& text) = 0;
  virtual void SetTrayAnimation(bool on) = 0;
  // ServerLabel.
  virtual void SetServerLabel(bool visible, const std::string& text) = 0;
  // The tray menu's manual dynamic-DNS update item.
  virtual void SetManualUpdateEnabled(bool enabled) = 0;
  // Replaces the grid's rows (at least one row) and fits the value column.
  virtual void ShowGrid(const std::vector<TGridRow>& rows) = 0;
  // Fits the value column to its widest text.
  virtual void FitGridColumn() = 0;
  // One trace line (line breaks already removed).
  virtual void AddTraceLine(const std::string& line) = 0;
  // The debug trace window: shown or hidden, and whether the user may close it.
  virtual void SetTraceWindow(bool shown, bool closable) = 0;
  virtual bool TraceWindowVisible() const = 0;
  // Ends the program (after the close was granted).
  virtual void Quit() = 0;

  // Added for the controller; the defaults do nothing.
  // The current language changed (at start-up once it is chosen, and after the
  // configuration dialog switched it): translate the window and the trace window and set
  // the caption "LinkKeeper" again. The message catalogue is already loaded.
  virtual void ApplyLanguage() {}
  // Around the error box of a failed dynamic-DNS update: show the task-bar entry first,
  // then hide it again if the window is hidden.
  virtual void BringToFront() {}
  virtual void HideTaskbarButtonIfHidden() {}
};

}  // namespace lk
