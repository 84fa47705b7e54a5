/*
 * Coordinates the main window. It loads the configuration, builds the router engine, the command
 * worker, the LAN client and server and the IP publisher, and wires their callbacks back into
 * itself. Router reports and client reports both end in ShowState, which updates the view, enables
 * commands, publishes a new IP, plays sounds, starts the configured program and feeds the LAN
 * server. Button commands go to the serving PC in client mode and otherwise to the command worker.
 * Optional hooks such as LoadSettings, SaveSettings and Now replace store and clock access when
 * set. Start must come before the other calls; Shutdown, also run by the destructor, drains the
 * worker before anything is destroyed.
 */
#include "shell/TMainController.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/TLinkKeeper.h"
#include "engine/TextUtils.h"
#include "i18n/MessageCatalogue.h"
#include "i18n/MessageFormat.h"
#include "i18n/MsgBox.h"
#include "lan/LanProtocol.h"
#include "lan/TLKClient.h"
#include "lan/TLKClientThread.h"
#include "lan/TLKServer.h"
#include "notify/TIPPublisherClass.h"
#include "platform/Ansi.h"
#include "platform/IProgramLauncher.h"
#include "platform/ISoundPlayer.h"
#include "platform/Registry.h"
#include "shell/DayNumber.h"
#include "shell/ICfgDialog.h"
#include "shell/LinkKeeperConfig.h"
#include "shell/ProgramStart.h"
#include "shell/SecretKeys.h"
#include "shell/TCommandWorker.h"
#include "shell/TTheRegIniFile.h"

namespace lk {
namespace {

// Shown in the IP field whenever the state is offline.
constexpr const char* kNoIP = "---.---.---.---";
constexpr const char* kProductName = "LinkKeeper";
// The interval field's bounds, in seconds.
constexpr double kMinIntervalSeconds = 1;
// Since the dialog's seconds are clamped to these bounds, the stored interval lies between 1000
// and 600000 milliseconds.
constexpr double kMaxIntervalSeconds = 600;

TLinkKeeperCfg LoadFromStore() {
  Registry registry(Registry::DefaultFile());
  TTheRegIniFile store(registry);
  return LoadConfig(store, SecretKeys::Load(), NowAsDayNumber());
}

void SaveToStore(TLinkKeeperCfg& cfg) {
  Registry registry(Registry::DefaultFile());
  TTheRegIniFile store(registry);
  lk::SaveConfig(store, SecretKeys::Load(), cfg);
}

void SaveProviderToStore(TLinkKeeperCfg& cfg, const std::string& user,
                         const std::string& password) {
  Registry registry(Registry::DefaultFile());
  TTheRegIniFile store(registry);
  lk::SaveProviderLogin(store, SecretKeys::Load(), cfg, user, password);
}

std::string Trimmed(const std::string& text) { return std::string(TrimText(text)); }

}  // namespace

// Wraps a callback so that it runs only while the controller's alive flag is true. Locking the
// weak pointer keeps the flag alive during the check, so work posted to the UI thread after
// destruction does nothing.
template <class F>
auto TMainController::Guarded(F f) {
  return [alive = std::weak_ptr<bool>(alive_), f = std::move(f)](auto&&... args) {
    const auto flag = alive.lock();
    if (flag && *flag) f(std::forward<decltype(args)>(args)...);
  };
}

TMainController::TMainController(IMainView& view, UiDispatcher& ui, ISoundPlayer* sound,
                                 IProgramLauncher* launcher, ICfgDialog* cfg_dialog,
                                 std::filesystem::path app_dir)
    : view_(view),
      sound_(sound),
      launcher_(launcher),
      cfg_dialog_(cfg_dialog),
      app_dir_(std::move(app_dir)),
      ui_(ui) {}

TMainController::~TMainController() {
  // Shutdown comes first so the worker's queue has run empty. The worker is then destroyed before
  // the engine, because its queued commands hold a raw engine pointer.
  Shutdown();
  worker_.reset();
  engine_.reset();
  publisher_.reset();
  client_.reset();
  server_.reset();
  *alive_ = false;
}

void TMainController::SetRequestTimeouts(std::chrono::milliseconds connect,
                                         std::chrono::seconds stall) {
  // Kept so that an engine created later in Start receives the same timeouts.
  timeouts_ = std::make_pair(connect, stall);
  if (engine_) engine_->SetRequestTimeouts(connect, stall);
}

// --- Start-up and end

void TMainController::Start() {
  view_.SetServerLabel(false, ClientsLabelText());
  // The LoadSettings hook, when set, replaces the store.
  config_ = LoadSettings ? LoadSettings() : LoadFromStore();
  ChooseLanguage(config_.Language);
  online_ = false;
  published_ip_.clear();

  // The engine is given ui_, the draining dispatcher, so its hand-overs can still be served during
  // Shutdown.
  engine_ = std::make_unique<TLinkKeeper>(app_dir_, &ui_);
  if (timeouts_) engine_->SetRequestTimeouts(timeouts_->first, timeouts_->second);
  engine_->OnStatus1 = [this](void*, bool online, const std::string& ip, bool) {
    ShowState(online, ip);
  };
  engine_->OnStatus2 = [this](void*, const TKeyList& l) { SetStatusList1(TStatusLists::Lines(l)); };
  engine_->OnStatus3 = [this](void*, const TKeyList& l) { SetStatusList2(TStatusLists::Lines(l)); };
  engine_->OnStatus4 = [this](void*, const TKeyList& l) { SetStatusList3(TStatusLists::Lines(l)); };
  engine_->OnCycleDone = [this](void*) { RefreshGrid(); };
  engine_->OnError = [this](void*, int32_t, int32_t) { ShowError(0); };
  engine_->ProviderUserName = config_.ProviderLoginUserName;
  engine_->ProviderPassword = config_.ProviderLoginPassword;
  engine_->ProviderPrompt = ProviderPrompt;
  engine_->OnSaveProviderLogin = [this] {
    SaveProviderLogin(engine_->ProviderUserName, engine_->ProviderPassword);
  };
  // Each finished command, and the worker's end, wakes the dispatcher so DrainUntil looks at
  // Finished() again.
  worker_ = std::make_unique<TCommandWorker>([this] { ui_.Wake(); });

  client_ = std::make_unique<TLKClient>(ui_);
  server_ = std::make_unique<TLKServer>(ui_);
  server_->SetPort(config_.ServerPort);
  server_->OnClientConnected = [this](TLKServer&) { UpdateClientsLabel(); };
  server_->OnClientDisconnected = [this](TLKServer&) { UpdateClientsLabel(); };
  // Posted to the UI thread: may arrive after the controller is gone.
  server_->OnAction = Guarded([this](uint32_t command) {
    switch (command) {
      case lan::cmdGoOnline:
        ConnectBtnClick();
        break;
      case lan::cmdGoOffline:
        DisconnectBtnClick();
        break;
      case lan::cmdUserDef1:
        UserDefBtnClick(1);
        break;
      case lan::cmdUserDef2:
        UserDefBtnClick(2);
        break;
      case lan::cmdUserDef3:
        UserDefBtnClick(3);
        break;
      default:
        break;
    }
  });
  client_->OnStateChange = [this](bool online, int, const std::string& ip) {
    ShowState(online, ip);
  };
  // A negative stored interval is sent as 0.
  client_->SetInterval(static_cast<uint32_t>(std::max(config_.RefreshInterval, 0)));
  client_->OnCommandFailed = [this](TLKClientThread& thread, uint32_t command, uint32_t status) {
    ShowClientError(thread.ErrorText, thread.ErrorCode, command, status);
  };
  client_->OnStatusList1 = [this](const std::vector<std::string>& l) { SetStatusList1(l); };
  client_->OnStatusList2 = [this](const std::vector<std::string>& l) { SetStatusList2(l); };
  client_->OnStatusList3 = [this](const std::vector<std::string>& l) { SetStatusList3(l); };
  client_->OnStatusComplete = [this] { RefreshGrid(); };
  client_->SetPort(config_.ClientPort);
  client_->SetHost(config_.LANComputerName);
  client_->OnDisconnected = [this] { ClientDisconnected(); };
  client_->OnTrace = [this](const std::string& text) { AddTrace(text); };

  publisher_ = std::make_unique<TIPPublisherClass>(ui_);
  HandSettingsToPublisher();
  publisher_->OnTrace = Guarded([this](const std::string& text) { AddTrace(text); });
  publisher_->OnBringToFront = Guarded([this] { view_.BringToFront(); });
  publisher_->OnHideTaskbarButtonIfHidden = Guarded([this] { view_.HideTaskbarButtonIfHidden(); });

  // Router settings are applied while the engine is inactive. It is switched on below only when a
  // router name is set and the PC is not in client mode.
  ApplyEngineSettings();

  engine_->OnTrace = [this](void*, const std::string& text) { AddTrace(text); };
  engine_->TraceEnabled = config_.TraceModus;
  if (config_.TraceModus) view_.SetTraceWindow(true, false);

  engine_->SetActive(!config_.RouterName.empty() && !config_.IsClient);
  // A first start (or a router model that is gone) asks for the router at once.
  if (!engine_->Active() && !config_.IsClient) CfgBtnClick();

  server_->SetActive(config_.IsServer);
  // A configuration marked as both client and server runs as a server only.
  client_->SetActive(config_.IsClient && !config_.IsServer);
  view_.SetServerLabel(server_->Active(), ClientsLabelText());
  // Client mode asks the serving PC for its state at once instead of waiting one interval.
  if (config_.IsClient) client_->PollNow();
}

void TMainController::FirstShow() {
  if (!OnRunOnlineUpdate) return;
  const double now = Now ? Now() : NowAsDayNumber();
  // Days since the last update, cut to whole days. Example: LastUpdate 100.0 and now 130.9 give
  // 30, so no hint; now 131.0 gives 31, and the hint appears.
  if (std::trunc(now - config_.LastUpdate) <= 30) return;
  const int answer =
      MsgBox(Messages().rsOnlineUpdateHint, kProductName, TMsgKind::mkConfirmation, mbYesNo);
  if (answer == idYes) {
    OnRunOnlineUpdate();
  } else {
    // Declining restarts the count from now and stores it.
    config_.LastUpdate = now;
    SaveConfig();
  }
}

bool TMainController::CloseQuery() {
  // Closing is refused while the trace window is open. Otherwise the client, server and engine are
  // switched off and closing goes on.
  if (view_.TraceWindowVisible()) {
    MsgBox(Messages().rsDeactivateDebugWindow, "", TMsgKind::mkError, mbOK);
    return false;
  }
  if (client_) client_->SetActive(false);
  if (server_) server_->SetActive(false);
  if (engine_) engine_->SetActive(false);
  return true;
}

void TMainController::Shutdown() {
  // Runs once; the destructor calls it again, possibly after it has already run.
  if (shut_down_) return;
  shut_down_ = true;
  if (client_) client_->SetActive(false);
  if (server_) server_->SetActive(false);
  view_.SetTraceWindow(view_.TraceWindowVisible(), true);
  if (engine_) engine_->SetActive(false);
  if (worker_) {
    // The command worker may wait for the UI thread (a trace line, the provider prompt):
    // serve it here until its queue ran empty.
    TCommandWorker* worker = worker_.get();
    worker->Finish();
    // Runs on the UI thread: the worker's hand-overs are served here until its queue is empty, and
    // then the worker thread is joined.
    ui_.DrainUntil(worker->ThreadId(), [worker] { return worker->Finished(); });
    worker->Join();
  } else {
    // With no worker, done() is already true, so the dispatcher is closed at once.
    ui_.DrainUntil(std::thread::id(), [] { return true; });
  }
}

// --- Reports

void TMainController::ShowState(bool online, const std::string& ip) {
  // The previous state lets the sounds and the program start fire only on a change, not on every
  // report.
  const bool was_online = online_;
  online_ = online;
  const TMessageTexts& m = Messages();
  // Client mode also needs a client object; without one, the engine's flags are used.
  const bool client_mode = config_.IsClient && client_;
  if (online) {
    view_.SetStateText(m.rsOnline);
    view_.SetTrayAnimation(true);
    view_.SetTrayToolTip(FormatMessageText(m.rsRouterIsOnline, {ip}));
    view_.SetIPText(ip);
    SetCommand(TMainCommand::Connect, false);
    if (client_mode) {
      SetCommand(TMainCommand::Disconnect, client_->CanGoOffline);
      SetUserDefButtons(client_->CanUserDef1, client_->CanUserDef2, client_->CanUserDef3);
    } else if (engine_) {
      SetCommand(TMainCommand::Disconnect, engine_->CanGoOffline());
      SetUserDefButtons(engine_->CanUserDef1(), engine_->CanUserDef2(), engine_->CanUserDef3());
    }
    current_ip_ = ip;
    // Only a new IP is published, and only when DynDNS or SMS is enabled. PublishIP then also
    // skips the IP last uploaded.
    if (ip != published_ip_ && (config_.DynDNS.Active || config_.SMS.SendSMS)) {
      PublishIP(ip);
      published_ip_ = ip;
    }
    if (!was_online && !config_.OnlineSoundFileName.empty() && sound_) {
      sound_->PlayFile(config_.OnlineSoundFileName);
    }
    // The program starts only on the change from offline to online; the IP check is done in
    // PrepareProgramStart.
    if (!was_online && !config_.ProgramFileName.empty()) StartProgram(ip);
    if (OnPendingCommands) OnPendingCommands(true);
  } else {
    view_.SetStateText(m.rsOffline);
    view_.SetIPText(kNoIP);
    view_.SetTrayAnimation(false);
    view_.SetTrayToolTip(m.rsRouterIsOffline);
    if (client_mode) {
      SetCommand(TMainCommand::Connect, client_->CanGoOnline);
    } else {
      SetCommand(TMainCommand::Connect, engine_ && engine_->CanGoOnline());
    }
    SetCommand(TMainCommand::Disconnect, false);
    SetUserDefButtons(false, false, false);
    current_ip_.clear();
    if (was_online && !config_.OfflineSoundFileName.empty() && sound_) {
      sound_->PlayFile(config_.OfflineSoundFileName);
    }
    if (OnPendingCommands) OnPendingCommands(false);
  }
  // The hooks run first, and FeedServer then passes the new state on to LAN clients.
  if (OnWriteStatus) OnWriteStatus(online, ip, CurrentRouterName());
  if (OnClearPendingFlags) OnClearPendingFlags();
  view_.FitGridColumn();
  FeedServer();
}

void TMainController::SetStatusList1(const std::optional<std::vector<std::string>>& lines) {
  lists_.SetStatusList1(lines);
  // No first list means no data, so the grid is cleared to its empty form.
  if (!lines) view_.ShowGrid(TStatusLists::EmptyGrid());
}

void TMainController::SetStatusList2(const std::optional<std::vector<std::string>>& lines) {
  lists_.SetStatusList2(lines);
}

void TMainController::SetStatusList3(const std::optional<std::vector<std::string>>& lines) {
  lists_.SetStatusList3(lines);
}

void TMainController::RefreshGrid() {
  view_.ShowGrid(lists_.GridRows(online_));
  FeedServer();
}

void TMainController::ShowError(int32_t) {
  // Every command is disabled first. The ShowState call below then re-enables Connect when the
  // engine allows going online.
  for (TMainCommand c : {TMainCommand::Connect, TMainCommand::Disconnect, TMainCommand::UserDef1,
                         TMainCommand::UserDef2, TMainCommand::UserDef3}) {
    SetCommand(c, false);
  }
  current_ip_.clear();
  lists_.Clear();
  SetStatusList1(std::nullopt);
  RefreshGrid();
  ShowState(false, "");
  view_.SetTrayAnimation(false);
  view_.FitGridColumn();
}

void TMainController::ShowClientError(const std::string& error_text, int32_t error_code,
                                      uint32_t last_command, uint32_t last_response_code) {
  ShowError(0);
  // The error text and code are traced only when there is a text; the last command and response
  // code always are.
  if (!error_text.empty()) {
    AddTrace("error: " + error_text);
    AddTrace("error code: " + std::to_string(error_code));
  }
  AddTrace("last command: " + std::to_string(last_command));
  AddTrace("last response code: " + std::to_string(last_response_code));
  ShowState(false, "");
}

void TMainController::ClientDisconnected() {
  AddTrace("Disconnected from Server");
  ShowError(0);
  SetStatusList1(std::nullopt);
  RefreshGrid();
}

void TMainController::AddTrace(const std::string& text) {
  // Line breaks are removed so each entry stays a single trace line.
  view_.AddTraceLine(RemoveLineBreaks(text));
}

void TMainController::UpdateClientsLabel() {
  view_.SetServerLabel(server_ && server_->Active(), ClientsLabelText());
}

// --- Commands

bool TMainController::CommandEnabled(TMainCommand command) const {
  return view_.CommandEnabled(command);
}

void TMainController::ConnectBtnClick() {
  if (config_.IsClient) {
    if (client_) client_->SendCommand(lan::cmdGoOnline);
  } else {
    RunOnWorker(&TLinkKeeper::GoOnline);
  }
  // Connect and the user buttons stay disabled until the next state report sets them again.
  SetCommand(TMainCommand::Connect, false);
  SetUserDefButtons(false, false, false);
}

void TMainController::DisconnectBtnClick() {
  if (config_.IsClient) {
    if (client_) client_->SendCommand(lan::cmdGoOffline);
  } else {
    RunOnWorker(&TLinkKeeper::GoOffline);
  }
  SetCommand(TMainCommand::Disconnect, false);
  if (config_.IsClient || !engine_) {
    SetUserDefButtons(false, false, false);
  } else {
    SetUserDefButtons(engine_->CanUserDef1(), engine_->CanUserDef2(), engine_->CanUserDef3());
  }
  // The window shows offline at once, without waiting for the router's report, and the offline
  // sound plays if it was online.
  ShowState(false, "");
}

void TMainController::RunCommand(TMainCommand command) {
  switch (command) {
    case TMainCommand::Connect:
      ConnectBtnClick();
      break;
    case TMainCommand::Disconnect:
      DisconnectBtnClick();
      break;
    case TMainCommand::UserDef1:
      UserDefBtnClick(1);
      break;
    case TMainCommand::UserDef2:
      UserDefBtnClick(2);
      break;
    case TMainCommand::UserDef3:
      UserDefBtnClick(3);
      break;
  }
}

void TMainController::UserDefBtnClick(int n) {
  static constexpr TMainCommand kButtons[] = {TMainCommand::UserDef1, TMainCommand::UserDef2,
                                              TMainCommand::UserDef3};
  static constexpr uint32_t kCodes[] = {lan::cmdUserDef1, lan::cmdUserDef2, lan::cmdUserDef3};
  static constexpr bool (TLinkKeeper::*kFunctions[])() = {&TLinkKeeper::UserDefFunction1,
                                                          &TLinkKeeper::UserDefFunction2,
                                                          &TLinkKeeper::UserDefFunction3};
  // The enabled check also covers requests from the LAN server and pending commands, which do not
  // pass through the view's buttons. An n outside 1 to 3 does nothing.
  if (n < 1 || n > 3 || !CommandEnabled(kButtons[n - 1])) return;
  if (config_.IsClient) {
    if (client_) client_->SendCommand(kCodes[n - 1]);
  } else {
    RunOnWorker(kFunctions[n - 1]);
  }
}

void TMainController::ExitBtnClick() {
  if (CloseQuery()) view_.Quit();
}

void TMainController::TrayMenuOpening() {
  // Offered only when online, with DynDNS on, and when the current IP is not the published one.
  view_.SetManualUpdateEnabled(online_ && config_.DynDNS.Active && published_ip_ != current_ip_);
}

void TMainController::ManualDynDnsUpdate() {
  if (!publisher_) return;
  // The publisher holds the settings of the last automatic publish; the dialog may have
  // changed them since (that is what offers this item).
  HandSettingsToPublisher();
  publisher_->Publish(current_ip_, true, true);
}

void TMainController::CfgBtnClick() {
  if (!cfg_dialog_ || !engine_) return;
  // The dialog edits a copy; config_ changes only when the dialog is accepted.
  TLinkKeeperCfg shown = config_;
  shown.Language = localization_.CurrentLanguage();
  const bool auto_start = IsAutoStartEnabled ? IsAutoStartEnabled() : false;
  const std::string old_router = config_.RouterName;
  const bool old_dyndns = config_.DynDNS.Active;
  TCfgDialogResult result;
  if (!cfg_dialog_->Execute(shown, auto_start, result)) return;
  const TLinkKeeperCfg& in = result.Cfg;
  TLinkKeeperCfg& c = config_;

  c.RouterName = in.RouterName;
  // A changed language reloads the texts and redraws the current state in it.
  if (in.Language != localization_.CurrentLanguage()) {
    localization_.SetCurrentLanguage(in.Language);
    LoadMessages();
    view_.ApplyLanguage();
    ShowState(online_, current_ip_);
  }
  c.Language = in.Language;
  c.RouterIP = in.RouterIP;
  c.Username = in.Username;
  c.RouterPassword = in.RouterPassword;
  // Example: 0.25 s is clamped to 1 and stored as 1000 ms; 2.5 s becomes 2500 ms; 900 s is clamped
  // to 600 and stored as 600000 ms.
  const double seconds =
      std::clamp(result.RefreshSeconds, kMinIntervalSeconds, kMaxIntervalSeconds);
  c.RefreshInterval = static_cast<int32_t>(std::lround(seconds * 1000));
  // Turning tracing off closes an open trace window.
  if (!in.TraceModus && c.TraceModus) view_.SetTraceWindow(false, true);
  c.TraceModus = in.TraceModus;
  c.OnlineSoundFileName = in.OnlineSoundFileName;
  c.OfflineSoundFileName = in.OfflineSoundFileName;
  c.ProgramFileName = in.ProgramFileName;

  const bool dyndns_switched = in.DynDNS.Active != old_dyndns;
  c.DynDNS.Active = in.DynDNS.Active;
  c.DynDNS.AccountType = in.DynDNS.AccountType;
  c.DynDNS.Wildcards = in.DynDNS.Wildcards;
  c.DynDNS.Username = in.DynDNS.Username;
  c.DynDNS.Password = in.DynDNS.Password;
  c.DynDNS.Hostnames = in.DynDNS.Hostnames;
  c.DynDNS.MX = in.DynDNS.MX;
  // DynDNS stays on only with a user name, a password and at least one host name.
  if (c.DynDNS.Username.empty() || c.DynDNS.Password.empty() || c.DynDNS.Hostnames.empty()) {
    c.DynDNS.Active = false;
  }

  c.SMS.SendSMS = in.SMS.SendSMS;
  c.SMS.SMSTo = in.SMS.SMSTo;
  // The SMS fields are trimmed, and any empty one switches sending off.
  c.SMS.Username = Trimmed(in.SMS.Username);
  c.SMS.Password = Trimmed(in.SMS.Password);
  c.SMS.SMSText = Trimmed(in.SMS.SMSText);
  if (c.SMS.SMSTo.empty() || c.SMS.Username.empty() || c.SMS.Password.empty() ||
      c.SMS.SMSText.empty()) {
    c.SMS.SendSMS = false;
  }

  c.IsClient = in.IsClient;
  // Client mode wins: the PC is never client and server at once.
  c.IsServer = in.IsServer && !c.IsClient;
  c.LANComputerName = in.LANComputerName;

  // The settings are saved first. Switching DynDNS while online then publishes the current IP at
  // once.
  SaveConfig();
  if (dyndns_switched && online_) PublishIP(current_ip_);
  if (c.TraceModus) view_.SetTraceWindow(true, false);
  engine_->TraceEnabled = c.TraceModus;
  if (SetAutoStart) SetAutoStart(result.AutoStart);

  ApplyEngineSettings();
  // The engine runs only with a router chosen and outside client mode. When neither holds, the
  // user is told that no router is selected.
  engine_->SetActive(!c.RouterName.empty() && !c.IsClient);
  if (c.RouterName.empty() && !c.IsClient) {
    MsgBox(Messages().rsNoRouterSelected, "", TMsgKind::mkError, mbOK);
  }

  server_->SetActive(c.IsServer);
  client_->SetHost(c.LANComputerName);
  client_->SetActive(c.IsClient && !c.IsServer);
  client_->SetInterval(static_cast<uint32_t>(std::max(c.RefreshInterval, 0)));
  view_.SetServerLabel(server_->Active(), ClientsLabelText());
  if (c.IsClient) client_->PollNow();

  // A new router, or a switch of DynDNS, clears the published IP. The next online report then
  // publishes again, unless the IP matches LastUploadedIP.
  if (!c.RouterName.empty() && (c.RouterName != old_router || c.DynDNS.Active != old_dyndns)) {
    published_ip_.clear();
  }
}

// --- Operations

void TMainController::PublishIP(const std::string& ip) {
  // An empty IP, the published one or the last uploaded one does nothing. LastUploadedIP is
  // recorded and saved whether or not a publisher exists.
  if (ip.empty() || ip == published_ip_ || ip == config_.LastUploadedIP) return;
  config_.LastUploadedIP = ip;
  if (publisher_) {
    HandSettingsToPublisher();
    publisher_->Publish(ip, false, false);
  }
  SaveConfig();
}

void TMainController::HandSettingsToPublisher() {
  // Before each publish, the publisher gets copies of the current DynDNS, SMS and proxy settings.
  publisher_->DynDNS = config_.DynDNS;
  publisher_->SMS = config_.SMS;
  publisher_->Proxy = config_.Proxy;
}

void TMainController::SaveConfig() {
  // The SaveSettings hook replaces the store when set.
  if (SaveSettings) {
    SaveSettings(config_);
  } else {
    SaveToStore(config_);
  }
}

void TMainController::SaveProviderLogin(const std::string& user, const std::string& password) {
  if (SaveProviderSettings) {
    SaveProviderSettings(config_, user, password);
  } else {
    SaveProviderToStore(config_, user, password);
  }
}

// Returns zero before Start, when no worker exists yet.
size_t TMainController::CommandsOutstanding() const { return worker_ ? worker_->Outstanding() : 0; }

// --- Helpers

void TMainController::SetCommand(TMainCommand command, bool enabled) {
  view_.SetCommandEnabled(command, enabled);
}

void TMainController::SetUserDefButtons(bool on1, bool on2, bool on3) {
  SetCommand(TMainCommand::UserDef1, on1);
  SetCommand(TMainCommand::UserDef2, on2);
  SetCommand(TMainCommand::UserDef3, on3);
}

void TMainController::ChooseLanguage(const std::string& language) {
  localization_.SetLanguageFile(ansi::FromPath(app_dir_ / "LinkKeeper.lng"));
  const auto& languages = localization_.AvailLanguages();
  // The stored language is kept if the language file offers it; otherwise the first one listed is
  // used. With none listed, the current language stays.
  if (localization_.IndexOfLanguage(language) >= 0) {
    localization_.SetCurrentLanguage(language);
  } else if (!languages.empty()) {
    localization_.SetCurrentLanguage(languages.front().Name);
  }
  LoadMessages();
  view_.ApplyLanguage();
}

void TMainController::ApplyEngineSettings() {
  // The engine is switched off before its settings change; callers switch it on again when wanted.
  engine_->SetActive(false);
  engine_->SetInterval(config_.RefreshInterval);
  engine_->SetUserName(config_.Username);
  engine_->SetPassword(config_.RouterPassword);
  engine_->SetRouterIP(config_.RouterIP);
  // The router is chosen by its position in the engine's router list.
  engine_->SetRouterIndex(engine_->Routers().IndexOf(config_.RouterName));
}

void TMainController::StartProgram(const std::string& ip) {
  const TProgramStart start = PrepareProgramStart(config_.ProgramFileName, ip);
  if (!start.Start) {
    // A refused start is only traced, together with its reason.
    AddTrace(start.Reason);
    return;
  }
  // Whether it started is not reported, as with any shell open.
  if (launcher_) launcher_->Open(start.Target);
}

void TMainController::FeedServer() {
  if (!server_) return;
  // A snapshot for the LAN clients; the can-flags are filled from the engine only when it exists.
  TAllRouterInfos status;
  status.RouterName = config_.RouterName;
  status.IP = current_ip_;
  status.Online = online_;
  status.StatusText1 = lists_.StatusText1();
  status.StatusText2 = lists_.StatusText2();
  status.StatusText3 = lists_.StatusText3();
  if (engine_) {
    status.CanGoOnline = engine_->CanGoOnline();
    status.CanGoOffline = engine_->CanGoOffline();
    status.CanUserDef1 = engine_->CanUserDef1();
    status.CanUserDef2 = engine_->CanUserDef2();
    status.CanUserDef3 = engine_->CanUserDef3();
  }
  server_->SetStatus(status);
}

void TMainController::RunOnWorker(bool (TLinkKeeper::*command)()) {
  if (!worker_ || !engine_) return;
  // The raw pointer stays valid because the destructor destroys the worker before the engine. The
  // command's bool result is discarded.
  TLinkKeeper* engine = engine_.get();
  // The result shows in the engine's own trace lines; nothing else depends on it.
  worker_->Queue([engine, command] { (engine->*command)(); });
}

std::string TMainController::ClientsLabelText() const {
  // Counts zero clients when there is no server.
  const int count = server_ ? server_->ClientCount() : 0;
  return FormatMessageText(Messages().rsClientsConnected, {std::to_string(count)});
}

std::string TMainController::CurrentRouterName() const {
  // In client mode the router name comes from the serving PC.
  if (config_.IsClient && client_) return client_->RouterName;
  return config_.RouterName;
}

}  // namespace lk
