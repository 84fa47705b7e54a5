#pragma once
// The desktop program put together: the main window, the controller behind it, the
// sound player, the program launcher, the dialogs the controller opens, and the desktop
// pieces around them (command-line commands, the shared status block, the window
// placement, the online update). main() only makes the QApplication, the dispatcher,
// the single-instance check and this.
#include <filesystem>
#include <memory>

#include "desktop/TCommandLineOptions.h"
#include "platform/Paths.h"
#include "shell/ICfgDialog.h"

namespace lk {

class CanberraSoundPlayer;
class IProviderLoginPrompt;
class ProgramLauncher;
class QtDispatcher;
class TControllerCommandTarget;
class TMainController;
class TMainRouterForm;
class TPendingCommands;
class TSharedStatusBlock;

class TDesktopApp final : public ICfgDialog {
 public:
  // options: the command line's commands, carried out at the first status report.
  // app_dir holds Routers.dat, the language files and the updater.
  explicit TDesktopApp(QtDispatcher& ui, const TCommandLineOptions& options = {},
                       std::filesystem::path app_dir = paths::AppDir());
  // The window placement is saved, then the controller goes (it still talks to the
  // window), the window after it.
  ~TDesktopApp() override;
  TDesktopApp(const TDesktopApp&) = delete;
  TDesktopApp& operator=(const TDesktopApp&) = delete;

  // Before any window exists: the message catalogue in the first language of the index,
  // so the second-start message can be shown before the user's language is known.
  static void LoadStartupMessages(const std::filesystem::path& app_dir = paths::AppDir());

  // Places the hidden window where it was, loads the settings, starts polling or
  // serving, shows the tray icon.
  void Start();
  // A stop signal: ends the program without the close question (a visible trace window
  // does not hold up a logout).
  void Terminate();
  // Whether Terminate ran (a signal may come while start-up still shows a message box).
  bool Terminated() const { return terminated_; }

  // Shows the window and brings it to the front, also out of the tray (a second start
  // asks for this).
  void RestoreWindow();
  // Runs the external updater with the window disabled meanwhile.
  void RunOnlineUpdate();

  TMainRouterForm& Form() { return *form_; }
  TMainController& Controller() { return *controller_; }
  const TPendingCommands& PendingCommands() const { return *pending_; }

  // The configuration dialog, made with the engine's router list each time it opens.
  bool Execute(const TLinkKeeperCfg& current, bool auto_start, TCfgDialogResult& result) override;

 private:
  void ShowAbout();
  void FirstShow();
  void RestorePosition();
  void SavePosition();

  std::filesystem::path app_dir_;
  bool terminated_ = false;
  bool position_saved_ = false;
  // First: the block exists (zero-filled) before anything can report.
  std::unique_ptr<TSharedStatusBlock> status_block_;
  std::unique_ptr<CanberraSoundPlayer> sound_;
  std::unique_ptr<ProgramLauncher> launcher_;
  std::unique_ptr<TMainRouterForm> form_;
  // Made after the controller: it asks in the controller's current language.
  std::unique_ptr<IProviderLoginPrompt> provider_prompt_;
  std::unique_ptr<TControllerCommandTarget> command_target_;
  std::unique_ptr<TPendingCommands> pending_;
  std::unique_ptr<TMainController> controller_;
};

}  // namespace lk
