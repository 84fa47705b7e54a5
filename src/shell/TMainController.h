#pragma once
// The logic of the main window: owns the configuration, the router engine, the LAN
// client and server and the IP publisher, receives every status report and drives the
// view (labels, commands, tray, grid, trace). Shared by the desktop window and the
// headless "lkctl serve". Everything here runs on the UI thread.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "i18n/TMyLocalization.h"
#include "shell/IMainView.h"
#include "shell/TDrainingDispatcher.h"
#include "shell/TStatusLists.h"
#include "types/TLinkKeeperCfg.h"

namespace lk {

class ICfgDialog;
class IProgramLauncher;
class IProviderLoginPrompt;
class ISoundPlayer;
class TCommandWorker;
class TIPPublisherClass;
class TLinkKeeper;
class TLKClient;
class TLKServer;
class UiDispatcher;

class TMainController {
 public:
  // sound, launcher and cfg_dialog may be null (nothing played, started or shown).
  // app_dir holds Routers.dat and the language index LinkKeeper.lng.
  TMainController(IMainView& view, UiDispatcher& ui, ISoundPlayer* sound,
                  IProgramLauncher* launcher, ICfgDialog* cfg_dialog,
                  std::filesystem::path app_dir);
  // Shutdown(), then the engine, publisher, client and server go.
  ~TMainController();
  TMainController(const TMainController&) = delete;
  TMainController& operator=(const TMainController&) = delete;

  // --- Set before Start. Unset hooks are skipped (the settings ones use the store).
  // Reads the configuration; default: the registry store with the user's secret keys.
  std::function<TLinkKeeperCfg()> LoadSettings;
  // Writes the whole configuration; default: the registry store.
  std::function<void(TLinkKeeperCfg&)> SaveSettings;
  // Writes only the provider login pair; default: the registry store.
  std::function<void(TLinkKeeperCfg&, const std::string& user, const std::string& password)>
      SaveProviderSettings;
  // Start with the desktop: asked when the dialog opens, set after OK.
  std::function<bool()> IsAutoStartEnabled;
  std::function<void(bool)> SetAutoStart;
  // Runs the online update (its launcher updates LastUpdate itself); without it the
  // 30-day question is never asked.
  std::function<void()> OnRunOnlineUpdate;
  // Command-line commands waiting for a status report, with the reported state.
  std::function<void(bool online)> OnPendingCommands;
  // The status block for other local programs, written at every report.
  std::function<void(bool online, const std::string& ip, const std::string& router_name)>
      OnWriteStatus;
  std::function<void()> OnClearPendingFlags;
  // The current date as a day number (tests fix it).
  std::function<double()> Now;
  // Asks for the provider login when a router request needs it.
  IProviderLoginPrompt* ProviderPrompt = nullptr;
  // Router request time limits (tests shorten them).
  void SetRequestTimeouts(std::chrono::milliseconds connect, std::chrono::seconds stall);

  // Start-up: configuration, language, engine, LAN client and server, publisher, trace;
  // then polling or serving by the mode. Opens the configuration dialog at once when
  // direct mode has no usable router.
  void Start();
  // The first time the window is shown: the update question when it is due.
  void FirstShow();
  // The close request: refused (with a message) while the trace window is visible,
  // otherwise client, server and engine are switched off.
  bool CloseQuery();
  // Switches everything off and waits for a router command still running (its hand-overs
  // are served meanwhile), so a command asked for just before quitting is still sent.
  // Also run by the destructor; once is enough.
  void Shutdown();

  // --- Reports (the engine's and the client's callbacks end here).
  void ShowState(bool online, const std::string& ip);
  void SetStatusList1(const std::optional<std::vector<std::string>>& lines);
  void SetStatusList2(const std::optional<std::vector<std::string>>& lines);
  void SetStatusList3(const std::optional<std::vector<std::string>>& lines);
  void RefreshGrid();
  void ShowError(int32_t code);
  void ShowClientError(const std::string& error_text, int32_t error_code, uint32_t last_command,
                       uint32_t last_response_code);
  void ClientDisconnected();
  void AddTrace(const std::string& text);
  void UpdateClientsLabel();

  // --- Commands (buttons, tray menu, the LAN server's clients, the command line).
  bool CommandEnabled(TMainCommand command) const;
  void ConnectBtnClick();
  void DisconnectBtnClick();
  void UserDefBtnClick(int n);  // n = 1..3; only while its button is enabled
  // The handler of a command's button (and of its tray-menu item).
  void RunCommand(TMainCommand command);
  void ExitBtnClick();
  void CfgBtnClick();
  // The tray menu opens: the manual dynamic-DNS item is offered when it would do something.
  void TrayMenuOpening();
  void ManualDynDnsUpdate();

  // --- Operations for the dialogs and the later start-up pieces.
  void PublishIP(const std::string& ip);
  void SaveConfig();
  void SaveProviderLogin(const std::string& user, const std::string& password);

  TLinkKeeperCfg& Config() { return config_; }
  const TLinkKeeperCfg& Config() const { return config_; }
  bool Online() const { return online_; }
  const std::string& CurrentIP() const { return current_ip_; }
  const std::string& PublishedIP() const { return published_ip_; }
  const TStatusLists& StatusLists() const { return lists_; }
  TMyLocalization& Localization() { return localization_; }
  // Null before Start.
  TLinkKeeper* Engine() const { return engine_.get(); }
  TLKClient* Client() const { return client_.get(); }
  TLKServer* Server() const { return server_.get(); }
  TIPPublisherClass* Publisher() const { return publisher_.get(); }
  // Router commands queued or running (direct mode).
  size_t CommandsOutstanding() const;
  // Replaces the dialog (the desktop program makes it once the engine exists).
  void SetCfgDialog(ICfgDialog* dialog) { cfg_dialog_ = dialog; }

 private:
  void SetCommand(TMainCommand command, bool enabled);
  void SetUserDefButtons(bool on1, bool on2, bool on3);
  void ChooseLanguage(const std::string& language);
  void ApplyEngineSettings();
  // The publisher works with its own copy of the dynamic-DNS, SMS and proxy settings.
  void HandSettingsToPublisher();
  void StartProgram(const std::string& ip);
  void FeedServer();
  void RunOnWorker(bool (TLinkKeeper::*command)());
  std::string ClientsLabelText() const;
  std::string CurrentRouterName() const;
  // Wraps a handler so it does nothing once the controller is gone (posted work).
  template <class F>
  auto Guarded(F f);

  IMainView& view_;
  ISoundPlayer* sound_;
  IProgramLauncher* launcher_;
  ICfgDialog* cfg_dialog_;
  std::filesystem::path app_dir_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::optional<std::pair<std::chrono::milliseconds, std::chrono::seconds>> timeouts_;
  bool shut_down_ = false;

  TLinkKeeperCfg config_;
  bool online_ = false;
  std::string current_ip_;
  std::string published_ip_;
  TStatusLists lists_;
  TMyLocalization localization_;

  // Before the components: they hand their work to the UI thread through it.
  TDrainingDispatcher ui_;
  std::unique_ptr<TLinkKeeper> engine_;
  std::unique_ptr<TLKClient> client_;
  std::unique_ptr<TLKServer> server_;
  std::unique_ptr<TIPPublisherClass> publisher_;
  std::unique_ptr<TCommandWorker> worker_;
};

}  // namespace lk
