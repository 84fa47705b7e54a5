/*
 * A shared fixture runs the real main-window controller against recording fakes for the view,
 * sound, launcher and configuration dialog, plus a FakeRouter that serves the status page and the
 * command pages. SetUp writes a two-language catalogue into a temporary application folder and
 * sets the router's default pages. Each test then calls Start, which writes Routers.dat with two
 * router models and builds the controller with hooks that load the given configuration and record
 * every save in saved_. ctl_ is declared last, so it is destroyed before the fakes and the
 * dispatcher it refers to.
 */
#pragma once
// A main-window controller against a recording view, fake sound player, launcher and
// configuration dialog, with its router engine pointed at a FakeRouter. The test thread
// is the UI thread; it pumps the dispatcher only where a test waits for a worker.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/RoutersDatWriter.h"
#include "engine/TLinkKeeper.h"
#include "fakes/FakeRouter.h"
#include "i18n/MessageCatalogue.h"
#include "lan/LanExchange.h"
#include "lan/TLKServer.h"
#include "platform/IProgramLauncher.h"
#include "platform/ISoundPlayer.h"
#include "platform/LoopDispatcher.h"
#include "shell/ICfgDialog.h"
#include "shell/IMainView.h"
#include "shell/TMainController.h"
#include "support/RecordingPresenter.h"
#include "support/TempDir.h"

namespace lk::test {

// This is the upper bound for every wait on the dispatcher or the fake router, so a stuck worker
// fails the test instead of hanging it.
inline constexpr std::chrono::seconds kWait{20};

class RecordingView final : public IMainView {
 public:
  void SetStateText(const std::string& text) override { state = text; }
  void SetIPText(const std::string& text) override { ip = text; }
  void SetCommandEnabled(TMainCommand command, bool enabled) override {
    commands[command] = enabled;
  }
  bool CommandEnabled(TMainCommand command) const override {
    // A command that was never set reads as disabled.
    const auto it = commands.find(command);
    return it != commands.end() && it->second;
  }
  void SetTrayToolTip(const std::string& text) override { tool_tip = text; }
  void SetTrayAnimation(bool on) override { animation = on; }
  void SetServerLabel(bool visible, const std::string& text) override {
    server_label_visible = visible;
    server_label = text;
  }
  void SetManualUpdateEnabled(bool enabled) override { manual_update = enabled; }
  void ShowGrid(const std::vector<TGridRow>& rows) override { grid = rows; }
  void FitGridColumn() override { ++fits; }
  void AddTraceLine(const std::string& line) override { traces.push_back(line); }
  void SetTraceWindow(bool shown, bool closable) override {
    trace_shown = shown;
    trace_closable = closable;
  }
  // This reads trace_shown, so a test can set that field directly to make the controller see the
  // window as shown or hidden.
  bool TraceWindowVisible() const override { return trace_shown; }
  void Quit() override { ++quits; }
  void ApplyLanguage() override { ++languages_applied; }

  // Flags of the five commands in the order Connect, Disconnect, UserDef1..3.
  std::vector<bool> Commands() const {
    return {CommandEnabled(TMainCommand::Connect), CommandEnabled(TMainCommand::Disconnect),
            CommandEnabled(TMainCommand::UserDef1), CommandEnabled(TMainCommand::UserDef2),
            CommandEnabled(TMainCommand::UserDef3)};
  }
  bool Traced(const std::string& part) const {
    // Matches when part occurs anywhere inside any recorded line.
    for (const auto& line : traces) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

  std::string state = "????";
  std::string ip = "????";
  std::map<TMainCommand, bool> commands;
  std::string tool_tip;
  bool animation = false;
  bool server_label_visible = false;
  std::string server_label;
  bool manual_update = false;
  std::vector<TGridRow> grid;
  int fits = 0;
  std::vector<std::string> traces;
  bool trace_shown = false;
  // Starts as true, matching the hidden window at its initial state.
  bool trace_closable = true;
  int quits = 0;
  int languages_applied = 0;
};

class FakeSoundPlayer final : public ISoundPlayer {
 public:
  void PlayFile(const std::string& file_name) override { files.push_back(file_name); }
  void PlayEvent(const std::string& event_id) override { events.push_back(event_id); }
  std::vector<std::string> files;
  std::vector<std::string> events;
};

class FakeLauncher final : public IProgramLauncher {
 public:
  bool Open(const std::string& path_or_url) override {
    // Always reports success, so the controller never takes a failure path for opening.
    opened.push_back(path_or_url);
    return true;
  }
  std::vector<std::string> opened;
};

// Answers with a prepared result (nullopt: Cancel) and remembers what it was shown.
class FakeCfgDialog final : public ICfgDialog {
 public:
  bool Execute(const TLinkKeeperCfg& current, bool auto_start, TCfgDialogResult& result) override {
    // The configuration and autostart flag are recorded on every run, Cancel included. On Cancel,
    // result is left untouched.
    ++runs;
    shown = current;
    shown_auto_start = auto_start;
    if (!answer) return false;
    result = *answer;
    return true;
  }
  std::optional<TCfgDialogResult> answer;
  int runs = 0;
  TLinkKeeperCfg shown;
  bool shown_auto_start = false;
};

class ControllerTest : public ::testing::Test {
 public:
  // This is the first model in Routers.dat, so a controller that picks it reports RouterIndex 0.
  static constexpr const char* kRouter = "Test Router";
  static constexpr const char* kOtherRouter = "Other Router";

 protected:
  void SetUp() override {
    WriteLanguages();
    // The default status page holds the offline marker, so polling reports offline until a test
    // replaces the page; every other path answers the "done" page.
    router_.SetPage("status1.htm", "<html>Offline</html>");
    router_.SetDefaultResponse(FakeResponse::Page("<html>done</html>"));
  }

  // Offers connect, disconnect and the first user-defined action only.
  TRouterEntry Model(const std::string& name = kRouter) const {
    TRouterEntry e;
    e.Name = name;
    e.BasicAuth = 1;
    // The fake router's port, so every request from the engine reaches it.
    e.Port = router_.Port();
    e.Status1Page = "status1.htm";
    e.OfflineMarker = "Offline";
    e.IPStartMarker = "WAN-IP:";
    e.IPEndMarker = "<";
    e.GoOnlineRequest = "connect.cgi";
    e.GoOfflineRequest = "disconnect.cgi";
    e.UserDef1Request = "ud1.cgi";
    // The tests expect a request of "none" to leave UserDef2 disabled and send nothing, and
    // UserDef3 is left unset.
    e.UserDef2Request = "none";
    return e;
  }

  // A direct-mode configuration for the test router.
  TLinkKeeperCfg Cfg() const {
    TLinkKeeperCfg c;
    c.Language = "Test";
    c.RouterName = kRouter;
    c.RouterIP = "127.0.0.1";
    c.Username = "admin";
    c.RouterPassword = "s3cret";
    c.RefreshInterval = 30000;
    c.ServerPort = 0;
    c.ClientPort = 0;
    c.LANComputerName = "127.0.0.1";
    // The DynDNS and SMS URLs point at the fake router, so any publish lands there too.
    c.DynDNS.UpdateURL = router_.Url("nic/update");
    c.SMS.GatewayURL = router_.Url("");
    // The update question tests add days to this value to form their Now.
    c.LastUpdate = 45000;
    return c;
  }

  void Start(const TLinkKeeperCfg& cfg, bool with_dialog = true) {
    std::string bytes;
    std::string error;
    // Routers.dat is rewritten on each call with kRouter followed by kOtherRouter. A failed write
    // stops the test and prints the error.
    ASSERT_TRUE(WriteRoutersDat({Model(), Model(kOtherRouter)}, 259, bytes, error)) << error;
    app_.write("Routers.dat", bytes);
    ctl_ = std::make_unique<TMainController>(view_, ui_, &sound_, &launcher_,
                                             with_dialog ? &dialog_ : nullptr, app_.path());
    ctl_->LoadSettings = [cfg] { return cfg; };
    // Each save pushes a copy, so later changes to the configuration do not alter what a test
    // inspects.
    ctl_->SaveSettings = [this](TLinkKeeperCfg& c) { saved_.push_back(c); };
    ctl_->SaveProviderSettings = [](TLinkKeeperCfg&, const std::string&, const std::string&) {};
    // Short request timeouts keep a failing router exchange from outlasting kWait.
    ctl_->SetRequestTimeouts(std::chrono::milliseconds(2000), std::chrono::seconds(3));
    ctl_->Start();
  }

  // Runs the UI dispatcher until done returns true or kWait elapses, and returns false on a
  // timeout.
  bool PumpUntil(const std::function<bool()>& done) { return ui_.runUntil(done, kWait); }

  size_t RequestsTo(const std::string& path) const { return router_.RequestsTo(path).size(); }

  // One LAN request to the controller's server, from another thread: the server hands
  // its client events to the UI thread, which keeps pumping meanwhile.
  lan::TExchangeResult AskServer(uint32_t command) {
    const uint16_t port = ctl_->Server()->LocalPort();
    auto reply = std::async(std::launch::async, [port, command] {
      return lan::LanExchange("127.0.0.1", port, command, std::chrono::seconds(10));
    });
    // Pumping is needed here, because the server handles its client's events on this thread and
    // the reply cannot complete while the test blocks.
    PumpUntil([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return reply.get();
  }

  ScopedXdgHome xdg_;
  RecordingPresenter boxes_;
  TempDir app_;
  FakeRouter router_;
  LoopDispatcher ui_;
  RecordingView view_;
  FakeSoundPlayer sound_;
  FakeLauncher launcher_;
  FakeCfgDialog dialog_;
  // One entry per SaveSettings call, in call order.
  std::vector<TLinkKeeperCfg> saved_;
  // Last: shut down before everything it uses.
  std::unique_ptr<TMainController> ctl_;

 private:
  // Two languages with recognisable texts; every other catalogue name reads as itself.
  void WriteLanguages() const {
    app_.write("LinkKeeper.lng",
               "[Languages]\nLang1=Test\nLang2=Other\n\n"
               "[Test]\nlangfile=Test.lang\nmsgfile=Test.msg\n\n"
               "[Other]\nlangfile=Other.lang\nmsgfile=Other.msg\n");
    // Five names get short recognisable texts in Test.msg. Every other name is written as itself,
    // so "rsNoRouterSelected" reads "rsNoRouterSelected".
    const std::map<std::string, std::string> test{
        {"rsOnline", "ON"},
        {"rsOffline", "OFF"},
        {"rsRouterIsOnline", "online at %s"},
        {"rsRouterIsOffline", "offline"},
        {"rsClientsConnected", "clients: %d"},
    };
    std::string msg_test;
    std::string msg_other;
    for (const std::string& name : MessageNames()) {
      const auto it = test.find(name);
      const std::string text = it == test.end() ? name : it->second;
      msg_test += name + "=" + text + "\n";
      // Other.msg uses "AN" for rsOnline and otherwise prefixes the Test text, so rsOffline reads
      // "other OFF" there.
      msg_other += name + "=" + (name == "rsOnline" ? std::string("AN") : "other " + text) + "\n";
    }
    app_.write("Test.msg", msg_test);
    app_.write("Other.msg", msg_other);
    app_.write("Test.lang", "");
    app_.write("Other.lang", "");
  }
};

}  // namespace lk::test
