/*
 * Builds and wires the desktop program: it owns the status block, sound player, program launcher,
 * main form and controller, links the controller's callbacks and the form's hooks to each other,
 * and feeds pending command-line commands from the controller's reports. Start restores the window
 * placement before starting the controller and showing the form. Terminate and the destructor both
 * save the placement, and a flag makes only the first call write it. Execute builds the
 * configuration dialog's context from the controller's state and runs the dialog modally, and
 * RunOnlineUpdate keeps the window responsive while the updater runs.
 */
#include "ui/TDesktopApp.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <chrono>
#include <thread>

#include "desktop/AutoStart.h"
#include "desktop/TMyTools.h"
#include "desktop/TRePosApp.h"
#include "desktop/TSharedStatusBlock.h"
#include "desktop/TUpdateLauncher.h"
#include "engine/TLinkKeeper.h"
#include "i18n/MessageCatalogue.h"
#include "i18n/TMyLocalization.h"
#include "notify/TTextflareSendClass.h"
#include "platform/Ansi.h"
#include "platform/CanberraSoundPlayer.h"
#include "platform/ProgramLauncher.h"
#include "platform/Registry.h"
#include "shell/LinkKeeperConfig.h"
#include "shell/TControllerCommandTarget.h"
#include "shell/TMainController.h"
#include "shell/TOnlineUpdate.h"
#include "shell/TPendingCommands.h"
#include "ui/QtDispatcher.h"
#include "ui/TAboutDlg.h"
#include "ui/TCfgDlg.h"
#include "ui/TMainRouterForm.h"
#include "ui/TProvAuthDlg.h"

namespace lk {
namespace {

// An empty file name becomes nullopt, which TCfgDlg takes as "keep the built-in texts".
std::optional<std::string> LanguageFileOf(const TMyLocalization& localization) {
  const std::string& file = localization.CurrentLanguageFile();
  if (file.empty()) return std::nullopt;
  return file;
}

// The work areas of the screens, in Qt's order.
std::vector<TRepMonitor> Monitors() {
  // Uses availableGeometry, so taskbars and panels are left out of each area; the primary screen
  // is marked by pointer comparison.
  std::vector<TRepMonitor> monitors;
  const QScreen* primary = QGuiApplication::primaryScreen();
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect area = screen->availableGeometry();
    monitors.push_back({{area.x(), area.y(), area.width(), area.height()}, screen == primary});
  }
  return monitors;
}

// The place is the frame's corner (what move() takes); the size is the client size
// (what resize() takes): a window that was never shown has no frame yet, so an outer
// size would grow by the frame at every start.
TRepWindow PlacementOf(const QWidget& window) {
  // When the window is neither minimised nor maximised, State keeps TRepWindow's default.
  TRepWindow placement;
  placement.Bounds = {window.x(), window.y(), window.width(), window.height()};
  if (window.isMinimized()) {
    placement.State = TWindowState::wsMinimized;
  } else if (window.isMaximized()) {
    placement.State = TWindowState::wsMaximized;
  }
  return placement;
}

// The provider's login, asked in a dialog made for each question, so it speaks the
// language chosen since start-up.
class ProviderLoginPrompt final : public IProviderLoginPrompt {
 public:
  ProviderLoginPrompt(QWidget* parent, const TMyLocalization& localization)
      : parent_(parent), localization_(localization) {}

  bool Ask(std::string& user, std::string& password, bool& remember) override {
    // The dialog is built on each call so that it reads the language file current at that moment.
    TProvAuthDlg dialog(parent_, LanguageFileOf(localization_));
    return dialog.Ask(user, password, remember);
  }

 private:
  QWidget* parent_;
  const TMyLocalization& localization_;
};

TRePosApp SettingsPlacement(Registry& registry) {
  TRePosApp placement(registry);
  placement.InifileName = kSettingsPath;
  placement.AllowMaximized = false;
  return placement;
}

}  // namespace

TDesktopApp::TDesktopApp(QtDispatcher& ui, const TCommandLineOptions& options,
                         std::filesystem::path app_dir)
    : app_dir_(std::move(app_dir)),
      status_block_(std::make_unique<TSharedStatusBlock>()),
      sound_(std::make_unique<CanberraSoundPlayer>()),
      launcher_(std::make_unique<ProgramLauncher>()),
      form_(std::make_unique<TMainRouterForm>()) {
  // The controller gets the form, the dispatcher, the sound player, the launcher and this object.
  // The provider prompt must come after the controller because it holds a reference to the
  // controller's localization.
  controller_ =
      std::make_unique<TMainController>(*form_, ui, sound_.get(), launcher_.get(), this, app_dir_);
  provider_prompt_ =
      std::make_unique<ProviderLoginPrompt>(form_.get(), controller_->Localization());
  controller_->ProviderPrompt = provider_prompt_.get();
  controller_->IsAutoStartEnabled = [] { return IsAutoStartEnabled(); };
  controller_->SetAutoStart = [](bool on) { SetAutoStart(on); };
  controller_->OnWriteStatus = [this](bool online, const std::string& ip,
                                      const std::string& router_name) {
    status_block_->WriteStatus(online, ip, router_name);
  };

  // The wait between "/D" and "/C" keeps the window and the reports going.
  MyTools().SetProcessEvents([] {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  command_target_ = std::make_unique<TControllerCommandTarget>(*controller_);
  // TPendingCommands waits through MyTools().Delay, so its waits also run the process-events hook
  // set above.
  pending_ = std::make_unique<TPendingCommands>(
      *command_target_,
      [](std::chrono::milliseconds wait) { MyTools().Delay(static_cast<uint32_t>(wait.count())); },
      options);
  // Each report's online state lets pending commands run when the report arrives, and the
  // controller can also discard them.
  controller_->OnPendingCommands = [this](bool online) { pending_->AtReport(online); };
  controller_->OnClearPendingFlags = [this] { pending_->Clear(); };

  // Without the updater neither the 30-day question nor the dialog's button appears.
  if (TUpdateLauncher::UpdaterAvailable(app_dir_)) {
    controller_->OnRunOnlineUpdate = [this] { RunOnlineUpdate(); };
  }

  form_->SetSoundPlayer(sound_.get());
  form_->SetProgramLauncher(launcher_.get());
  form_->SetLocalization(&controller_->Localization());

  TMainRouterForm::THooks& hooks = form_->Hooks;
  hooks.Exit = [this] { controller_->ExitBtnClick(); };
  hooks.Config = [this] { controller_->CfgBtnClick(); };
  hooks.Command = [this](TMainCommand command) { controller_->RunCommand(command); };
  hooks.ManualUpdate = [this] { controller_->ManualDynDnsUpdate(); };
  hooks.TrayMenuPopup = [this] { controller_->TrayMenuOpening(); };
  hooks.About = [this] { ShowAbout(); };
  hooks.FirstShow = [this] { FirstShow(); };
}

// SavePosition does nothing here if Terminate already saved the placement.
TDesktopApp::~TDesktopApp() {
  // While the engine still runs, as at every end of the program.
  SavePosition();
  controller_.reset();
  pending_.reset();
  command_target_.reset();
  provider_prompt_.reset();
  form_.reset();
}

// Uses a throwaway localization, because no controller exists yet, and picks the first language in
// the file. If the file lists none, no language is set before LoadMessages runs.
void TDesktopApp::LoadStartupMessages(const std::filesystem::path& app_dir) {
  TMyLocalization localization;
  localization.SetLanguageFile(ansi::FromPath(app_dir / "LinkKeeper.lng"));
  const auto& languages = localization.AvailLanguages();
  if (!languages.empty()) localization.SetCurrentLanguage(languages.front().Name);
  LoadMessages();
}

// The placement is restored first so that the form appears at its saved place when Activate shows
// it.
void TDesktopApp::Start() {
  RestorePosition();
  controller_->Start();
  form_->Activate();
}

void TDesktopApp::Terminate() {
  // Set first so that a running update's keep_ui_alive reports false from its next call on.
  terminated_ = true;
  SavePosition();
  controller_->Shutdown();
  form_->Quit();
}

void TDesktopApp::RestoreWindow() {
  // The tray icon's click: shows a hidden or minimised window, raises a shown one.
  form_->TrayIconClick();
}

void TDesktopApp::RunOnlineUpdate() {
  // Pumps events for at most 50 ms per call and returns whether the program is still meant to run.
  const auto keep_ui_alive = [this] {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return !terminated_;
  };
  // Capturing keep_ui_alive by reference is sound only because update.Run() finishes inside this
  // function.
  TOnlineUpdate update(*controller_,
                       [&keep_ui_alive](const std::string& language, const TProxySettings& proxy) {
                         return TUpdateLauncher::Run(language, proxy, keep_ui_alive);
                       });
  // Every OnBusy(true) must be followed by OnBusy(false), because override cursors stack and the
  // form stays disabled until then.
  update.OnBusy = [this](bool busy) {
    form_->setEnabled(!busy);
    if (busy) {
      QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    } else {
      QApplication::restoreOverrideCursor();
    }
  };
  update.Run();
}

void TDesktopApp::RestorePosition() {
  Registry registry(Registry::DefaultFile());
  TRePosApp placement = SettingsPlacement(registry);
  // The form's current placement is passed as the value to fall back on when nothing usable is
  // stored.
  const TRepWindow placed =
      placement.RestorePosition(false, false, nullptr, PlacementOf(*form_), Monitors());
  form_->move(placed.Bounds.Left, placed.Bounds.Top);
  form_->resize(placed.Bounds.Width, placed.Bounds.Height);
  // Maximising after move and resize makes the restored bounds the normal geometry behind the
  // maximised window.
  if (placed.State == TWindowState::wsMaximized) {
    form_->setWindowState(form_->windowState() | Qt::WindowMaximized);
  }
}

void TDesktopApp::SavePosition() {
  if (position_saved_) return;
  position_saved_ = true;
  Registry registry(Registry::DefaultFile());
  TRePosApp placement = SettingsPlacement(registry);
  placement.SavePosition(false, PlacementOf(*form_), Monitors());
}

void TDesktopApp::FirstShow() {
  form_->ApplyStyle(controller_->Config().ProgramStyle);
  controller_->FirstShow();
}

void TDesktopApp::ShowAbout() {
  TAboutDlg about(form_.get(), LanguageFileOf(controller_->Localization()), launcher_.get());
  about.exec();
}

bool TDesktopApp::Execute(const TLinkKeeperCfg& current, bool auto_start,
                          TCfgDialogResult& result) {
  TCfgDlgContext context;
  TMyLocalization& localization = controller_->Localization();
  // With no engine, Routers stays null and the dialog leaves out what depends on the router list.
  if (const TLinkKeeper* engine = controller_->Engine()) context.Routers = &engine->Routers();
  context.Languages = localization.LanguageNames();
  context.CurrentLanguage = localization.CurrentLanguage();
  context.LanguageFile = LanguageFileOf(localization);
  // The test SMS runs on a worker that may outlive the dialog: it keeps copies only.
  context.SendTestSms = [proxy = current.Proxy](const TTextflareSettings& settings,
                                                const std::string& text) {
    TTextflareSendClass sender;
    return sender.SendSms(settings, text, proxy);
  };
  context.Sound = sound_.get();
  context.Launcher = launcher_.get();
  context.UpdaterAvailable = [dir = app_dir_] { return TUpdateLauncher::UpdaterAvailable(dir); };
  context.RunOnlineUpdate = [this] { RunOnlineUpdate(); };
  // A hidden main window is no good owner: the dialog then stands on its own.
  TCfgDlg dialog(std::move(context), form_->isVisible() ? form_.get() : nullptr);
  return dialog.Execute(current, auto_start, result);
}

}  // namespace lk
