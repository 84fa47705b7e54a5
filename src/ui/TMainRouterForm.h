#pragma once
// The main window: tool bar with the command buttons and the state panel, the status grid,
// and the notification-area icon with its menu. It lives in the tray: created hidden,
// shown from the tray, hidden again by closing or minimising. What the buttons do is the
// controller's business; the window reports the user's actions through Hooks.
#include <QMainWindow>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "shell/IMainView.h"

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;

namespace lk {

class IProgramLauncher;
class ISoundPlayer;
class TMyLocalization;
class TStringAlignGrid;
class TTraceWindow;
class TrayIconControl;

class TMainRouterForm final : public QMainWindow, public IMainView {
  Q_OBJECT
 public:
  static constexpr int ClientWidth = 490;
  static constexpr int ClientHeight = 347;
  static constexpr int ToolBarHeight = 30;
  static constexpr int GridLeft = 8;
  static constexpr int GridTop = 8;

  // What the user asked for; unset hooks do nothing.
  struct THooks {
    std::function<void()> Exit;           // ExitBtn, "Beenden"
    std::function<void()> Config;         // CfgBtn, "Konfiguration..."
    std::function<void(TMainCommand)> Command;
    std::function<void()> ManualUpdate;   // "DynDNS.org Update manuell durchführen"
    std::function<void()> About;          // AboutBtn, "Über..."
    std::function<void()> FirstShow;      // the window became visible for the first time
    std::function<void()> TrayMenuPopup;  // the tray menu is about to open
  };

  // tray_available tells whether a notification area exists (default: ask Qt each time).
  explicit TMainRouterForm(std::function<bool()> tray_available = {}, QWidget* parent = nullptr);
  ~TMainRouterForm() override;

  THooks Hooks;
  void SetSoundPlayer(ISoundPlayer* player) { sound_ = player; }
  void SetProgramLauncher(IProgramLauncher* launcher) { launcher_ = launcher; }
  void SetLocalization(const TMyLocalization* localization) { localization_ = localization; }

  // Shows the tray icon; without a notification area the window is shown instead, since
  // the user would have no way to reach it.
  void Activate();
  // The colour scheme of ProgramStyle.
  void ApplyStyle(int program_style);
  int ProgramStyle() const { return program_style_; }

  // IMainView
  void SetStateText(const std::string& text) override;
  void SetIPText(const std::string& text) override;
  void SetCommandEnabled(TMainCommand command, bool enabled) override;
  bool CommandEnabled(TMainCommand command) const override;
  void SetTrayToolTip(const std::string& text) override;
  void SetTrayAnimation(bool on) override;
  void SetServerLabel(bool visible, const std::string& text) override;
  void SetManualUpdateEnabled(bool enabled) override;
  void ShowGrid(const std::vector<TGridRow>& rows) override;
  void FitGridColumn() override;
  void AddTraceLine(const std::string& line) override;
  void SetTraceWindow(bool shown, bool closable) override;
  bool TraceWindowVisible() const override;
  void Quit() override;
  // Translates the window and the trace window into the current language.
  void ApplyLanguage() override;

  // The window's own handlers.
  void FormResize();
  void TrayIconClick();
  void PopupShowitClick() { TrayIconClick(); }
  void PopupMinimizeClick() { HideToTray(); }
  void HelpBtnClick();
  void AboutBtnClick();
  // Minimise and close: into the tray (or, without a tray, minimised).
  void HideToTray();
  void RestoreWindow();
  // Visible and not minimised.
  bool IsShown() const;
  bool TrayAvailable() const;

  // The controls, named as in the program's language files.
  QToolBar* ToolBar = nullptr;
  QToolButton* ExitBtn = nullptr;
  QToolButton* CfgBtn = nullptr;
  QWidget* Panel3 = nullptr;
  QLabel* RouterCaption = nullptr;  // "Router:"
  QLabel* OnOfflineLabel = nullptr;
  QLabel* IPCaption = nullptr;      // "IP:"
  QLabel* CurrIPLabel = nullptr;
  QToolButton* ConnectBtn = nullptr;
  QToolButton* DisconnectBtn = nullptr;
  std::array<QToolButton*, 3> UserDefBtn{};
  QToolButton* HelpBtn = nullptr;
  QToolButton* AboutBtn = nullptr;
  QWidget* Panel2 = nullptr;
  TStringAlignGrid* Grid = nullptr;
  QLabel* ServerLabel = nullptr;
  TrayIconControl* TrayIcon = nullptr;
  QMenu* TrayPopupMenu = nullptr;
  QAction* PopupShowit = nullptr;
  QAction* PopupMinimize = nullptr;
  QAction* Konfiguration1 = nullptr;
  QAction* mnuConnect = nullptr;
  QAction* mnuDisconnect = nullptr;
  std::array<QAction*, 3> mnuUserDef{};
  QAction* DynDNSorgUpdatemanuelldurchfhren1 = nullptr;
  QAction* ber1 = nullptr;
  QAction* Beenden1 = nullptr;
  TTraceWindow* TraceWindow = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildToolBar();
  void BuildPanels();
  void BuildTray();
  QToolButton* AddButton(const char* name, const char* icon, const QString& hint);
  QToolButton* ButtonOf(TMainCommand command) const;
  QAction* MenuItemOf(TMainCommand command) const;
  void RunCommand(TMainCommand command);
  void UpdateTrayMenu();
  void PlayMinimizeSound();

  std::function<bool()> tray_available_;
  ISoundPlayer* sound_ = nullptr;
  IProgramLauncher* launcher_ = nullptr;
  const TMyLocalization* localization_ = nullptr;
  int program_style_ = 0;
  bool first_show_done_ = false;
  bool quitting_ = false;
};

}  // namespace lk
