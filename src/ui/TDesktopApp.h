#pragma once
// The desktop program put together: the main window, the controller behind it, the
// sound player, the program launcher and the dialogs the controller opens. main() only
// makes the QApplication, the dispatcher and this.
#include <memory>

#include "shell/ICfgDialog.h"

namespace lk {

class CanberraSoundPlayer;
class ProgramLauncher;
class QtDispatcher;
class TMainController;
class TMainRouterForm;
class TProvAuthDlg;

class TDesktopApp final : public ICfgDialog {
 public:
  explicit TDesktopApp(QtDispatcher& ui);
  // The controller goes first (it still talks to the window), the window after it.
  ~TDesktopApp() override;
  TDesktopApp(const TDesktopApp&) = delete;
  TDesktopApp& operator=(const TDesktopApp&) = delete;

  // Loads the settings, starts polling or serving, shows the tray icon.
  void Start();
  // A stop signal: ends the program without the close question (a visible trace window
  // does not hold up a logout).
  void Terminate();
  // Whether Terminate ran (a signal may come while start-up still shows a message box).
  bool Terminated() const { return terminated_; }

  TMainRouterForm& Form() { return *form_; }
  TMainController& Controller() { return *controller_; }

  // The configuration dialog, made with the engine's router list each time it opens.
  bool Execute(const TLinkKeeperCfg& current, bool auto_start, TCfgDialogResult& result) override;

 private:
  void ShowAbout();
  void FirstShow();

  bool terminated_ = false;
  std::unique_ptr<CanberraSoundPlayer> sound_;
  std::unique_ptr<ProgramLauncher> launcher_;
  std::unique_ptr<TMainRouterForm> form_;
  std::unique_ptr<TProvAuthDlg> provider_prompt_;
  std::unique_ptr<TMainController> controller_;
};

}  // namespace lk
