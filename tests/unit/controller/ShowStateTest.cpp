// State reports: display and command rules in direct and client mode, errors, sounds and
// the program start on a change of state, publishing a new IP, the hooks of a report.
#include <gtest/gtest.h>

#include "ControllerFixture.h"
#include "lan/LanExchange.h"
#include "lan/LanProtocol.h"
#include "lan/TLKClient.h"
#include "lan/TLKServer.h"
#include "notify/TIPPublisherClass.h"
#include "shell/ProgramStart.h"

namespace lk::test {
namespace {

// One row of the display table. Its name also becomes the test's suffix through the name generator
// passed at the instantiation below.
struct DisplayCase {
  const char* name;
  bool client_mode;
  bool online;
  std::string state, ip, tool_tip;
  bool animation;
  std::vector<bool> commands;  // Connect, Disconnect, UserDef1..3
};

class DisplayTest : public ControllerTest, public ::testing::WithParamInterface<DisplayCase> {};

// The mode is set in the config before Start. The client's flags are set only after Start, once
// ctl_ and its client exist, and they stand for what the serving PC reported.
TEST_P(DisplayTest, ReportSetsLabelsTrayAndCommands) {
  const DisplayCase& c = GetParam();
  TLinkKeeperCfg cfg = Cfg();
  cfg.IsClient = c.client_mode;
  Start(cfg);
  if (c.client_mode) {
    // What the serving PC reported last: it offers the opposite of the test model.
    TLKClient& client = *ctl_->Client();
    client.CanGoOnline = false;
    client.CanGoOffline = true;
    client.CanUserDef1 = false;
    client.CanUserDef2 = true;
    client.CanUserDef3 = false;
  }
  // An online report carries an address and an offline report an empty IP. The same condition then
  // picks the expected CurrentIP.
  ctl_->ShowState(c.online, c.online ? "192.0.2.10" : "");
  EXPECT_EQ(view_.state, c.state);
  EXPECT_EQ(view_.ip, c.ip);
  EXPECT_EQ(view_.tool_tip, c.tool_tip);
  EXPECT_EQ(view_.animation, c.animation);
  EXPECT_EQ(view_.Commands(), c.commands);
  EXPECT_EQ(ctl_->Online(), c.online);
  EXPECT_EQ(ctl_->CurrentIP(), c.online ? "192.0.2.10" : "");
}

// In direct mode the commands follow the model: Connect when offline; Disconnect and UserDef1 when
// online. In client mode they follow the client's flags instead. Online gives {false, true, false,
// true, false} because only CanGoOffline and CanGoOnline... rather CanGoOffline and CanUserDef2
// are true. Offline gives all false because CanGoOnline is false, and Disconnect and the
// user-defined actions are never enabled while offline.
INSTANTIATE_TEST_SUITE_P(Modes, DisplayTest,
                         ::testing::Values(
                             // The model offers connect, disconnect and user-defined action 1.
                             DisplayCase{"DirectOnline",
                                         false,
                                         true,
                                         "ON",
                                         "192.0.2.10",
                                         "online at 192.0.2.10",
                                         true,
                                         {false, true, true, false, false}},
                             DisplayCase{"DirectOffline",
                                         false,
                                         false,
                                         "OFF",
                                         "---.---.---.---",
                                         "offline",
                                         false,
                                         {true, false, false, false, false}},
                             // The serving PC's flags count, not the local engine's.
                             DisplayCase{"ClientOnline",
                                         true,
                                         true,
                                         "ON",
                                         "192.0.2.10",
                                         "online at 192.0.2.10",
                                         true,
                                         {false, true, false, true, false}},
                             DisplayCase{"ClientOffline",
                                         true,
                                         false,
                                         "OFF",
                                         "---.---.---.---",
                                         "offline",
                                         false,
                                         {false, false, false, false, false}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ShowError follows a real report with grid content. The ASSERT proves the grid held a row first,
// so the later reset to one empty row is observable. Each "name=value" line becomes a "name:" /
// value row.
TEST_F(ControllerTest, ErrorShowsTheOfflineDisplayAndResetsGridAndTexts) {
  Start(Cfg());
  ctl_->ShowState(true, "192.0.2.10");
  ctl_->SetStatusList1(std::vector<std::string>{"Speed=100"});
  ctl_->RefreshGrid();
  ASSERT_EQ(view_.grid, (std::vector<TGridRow>{{"Speed:", "100"}}));

  // Besides the offline display, the error clears status text 1 and CurrentIP. So a later server
  // snapshot or grid refresh cannot reuse the values from before the error.
  ctl_->ShowError(0);
  EXPECT_EQ(view_.state, "OFF");
  EXPECT_EQ(view_.ip, "---.---.---.---");
  EXPECT_FALSE(view_.animation);
  // The offline rules enable the connect command again.
  EXPECT_EQ(view_.Commands(), (std::vector<bool>{true, false, false, false, false}));
  EXPECT_EQ(view_.grid, (std::vector<TGridRow>{{"", ""}}));
  EXPECT_EQ(ctl_->StatusLists().StatusText1(), "");
  EXPECT_EQ(ctl_->CurrentIP(), "");
}

// A client error with a message traces four lines. In the second call the message is empty, and
// both the error line and the error-code line are left out; only the command and response-code
// lines remain.
TEST_F(ControllerTest, ClientErrorTracesItsDetailsAndDisconnectTracesTheLoss) {
  Start(Cfg());
  ctl_->ShowClientError("connection refused", 0, 264, 0);
  EXPECT_EQ(view_.traces, (std::vector<std::string>{"error: connection refused", "error code: 0",
                                                    "last command: 264", "last response code: 0"}));
  // Clearing the traces means the next expectation sees only the second call's lines.
  view_.traces.clear();
  ctl_->ShowClientError("", 0, 274, 3);
  EXPECT_EQ(view_.traces, (std::vector<std::string>{"last command: 274", "last response code: 3"}));
  // The display is put online first, so the switch to OFF on disconnect is visible.
  ctl_->ShowState(true, "192.0.2.10");
  ctl_->ClientDisconnected();
  EXPECT_TRUE(view_.Traced("Disconnected from Server"));
  EXPECT_EQ(view_.state, "OFF");
}

// Line breaks are removed without putting anything in their place. "x\r\n Port" becomes "x Port"
// through the blank that was already there, and the final "\n" simply vanishes.
TEST_F(ControllerTest, TraceTextsLoseTheirLineBreaks) {
  Start(Cfg());
  ctl_->AddTrace("Status1: x\r\n Port: 80\n");
  EXPECT_EQ(view_.traces.back(), "Status1: x Port: 80");
}

// Sounds and the program start follow changes of state only.
struct ChangeCase {
  const char* name;
  // The reports are (online, IP) pairs fed to ShowState in order. The sounds and started lists are
  // the expected files and command lines, also in order.
  std::vector<std::pair<bool, std::string>> reports;
  std::vector<std::string> sounds;
  std::vector<std::string> started;
};

class StateChangeTest : public ControllerTest, public ::testing::WithParamInterface<ChangeCase> {};

// Both sound names and a program with a mixed-case %Ip% placeholder are set, so every change shows
// up in sound_.files or launcher_.opened with the IP filled in.
TEST_P(StateChangeTest, SoundAndProgramOnlyOnAChange) {
  const ChangeCase& c = GetParam();
  TLinkKeeperCfg cfg = Cfg();
  cfg.OnlineSoundFileName = "on.wav";
  cfg.OfflineSoundFileName = "off.wav";
  cfg.ProgramFileName = "/opt/notify --ip=%Ip%";
  Start(cfg);
  for (const auto& [online, ip] : c.reports) ctl_->ShowState(online, ip);
  EXPECT_EQ(sound_.files, c.sounds);
  EXPECT_EQ(launcher_.opened, c.started);
}

// The state before the first report counts as offline, so a first offline report is silent. Trace
// of OfflineInBetween: on plays on.wav and starts the program with .1. Off plays off.wav. A second
// off does nothing. On with an IPv6 address plays on.wav and starts the program with that address.
// A new IP while already online starts nothing.
INSTANTIATE_TEST_SUITE_P(
    Sequences, StateChangeTest,
    ::testing::Values(
        ChangeCase{
            "FirstOnlineCounts", {{true, "192.0.2.1"}}, {"on.wav"}, {"/opt/notify --ip=192.0.2.1"}},
        ChangeCase{"FirstOfflineDoesNot", {{false, ""}}, {}, {}},
        ChangeCase{"OnlineAgainWithNewIPDoesNot",
                   {{true, "192.0.2.1"}, {true, "192.0.2.2"}, {true, "192.0.2.2"}},
                   {"on.wav"},
                   {"/opt/notify --ip=192.0.2.1"}},
        ChangeCase{"OfflineInBetween",
                   {{true, "192.0.2.1"}, {false, ""}, {false, ""}, {true, "2001:db8::5"}},
                   {"on.wav", "off.wav", "on.wav"},
                   {"/opt/notify --ip=192.0.2.1", "/opt/notify --ip=2001:db8::5"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Cfg() is used unchanged here. The empty results show that its sound and program names lead to
// neither a sound nor a start, even across an online/offline change.
TEST_F(ControllerTest, EmptySoundAndProgramNamesDoNothing) {
  Start(Cfg());
  ctl_->ShowState(true, "192.0.2.1");
  ctl_->ShowState(false, "");
  EXPECT_TRUE(sound_.files.empty());
  EXPECT_TRUE(launcher_.opened.empty());
}

// An IP text that begins with an address but carries more words is refused as a whole. Nothing is
// launched, and a trace names the refusal. PrintToString lists all traces if the check fails.
TEST_F(ControllerTest, ProgramIsNotStartedWithAnIPThatIsNoAddress) {
  TLinkKeeperCfg cfg = Cfg();
  cfg.ProgramFileName = "/opt/notify %IP%";
  Start(cfg);
  ctl_->ShowState(true, "1.2.3.4 --delete-all");
  EXPECT_TRUE(launcher_.opened.empty());
  EXPECT_TRUE(view_.Traced("Program not started")) << ::testing::PrintToString(view_.traces);
}

struct StartCase {
  std::string program, ip;
  bool start;
  std::string target;
};

class ProgramStartTest : public ::testing::TestWithParam<StartCase> {};

// PrepareProgramStart is tested on its own, without a controller. Its Reason is empty exactly when
// Start is true, as the last expectation requires for every row.
TEST_P(ProgramStartTest, PlaceholderTakesOnlyAnAddress) {
  const StartCase& c = GetParam();
  const TProgramStart r = PrepareProgramStart(c.program, c.ip);
  EXPECT_EQ(r.Start, c.start);
  EXPECT_EQ(r.Target, c.target);
  EXPECT_EQ(r.Reason.empty(), c.start);
}

// The placeholder matches in any letter case and every occurrence is replaced. The IP is refused
// on a trailing separator and command, a trailing line break, a leading blank, emptiness, an octet
// of 256, or an embedded NUL (the 11-byte string keeps the bytes after it). Such a refusal gives
// an empty Target.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramStartTest,
    ::testing::Values(StartCase{"/bin/x %IP% %ip%", "192.0.2.1", true,
                                "/bin/x 192.0.2.1 192.0.2.1"},
                      StartCase{"http://%iP%/", "2001:db8::1", true, "http://2001:db8::1/"},
                      StartCase{"/bin/x %IP%", "192.0.2.1;reboot", false, ""},
                      StartCase{"/bin/x %IP%", "192.0.2.1\n", false, ""},
                      StartCase{"/bin/x %IP%", " 192.0.2.1", false, ""},
                      StartCase{"/bin/x %IP%", "", false, ""},
                      StartCase{"/bin/x %IP%", "256.1.1.1", false, ""},
                      StartCase{"/bin/x %IP%", std::string("192.0.2.1\0x", 11), false, ""},
                      // Without the placeholder the IP goes nowhere.
                      StartCase{"/bin/x", "not an address", true, "/bin/x"}));

// Only complete addresses pass. An IPv4-mapped IPv6 form is accepted. A three-part dotted form, an
// IPv6 address with a zone suffix, and a host name are refused.
TEST(IPAddressTextTest, AcceptsExactlyAddresses) {
  EXPECT_TRUE(IsIPAddressText("10.0.0.1"));
  EXPECT_TRUE(IsIPAddressText("::ffff:10.0.0.1"));
  EXPECT_FALSE(IsIPAddressText("10.0.0"));
  EXPECT_FALSE(IsIPAddressText("fe80::1%eth0"));
  EXPECT_FALSE(IsIPAddressText("example.org"));
}

// Publishing a new IP.
struct PublishCase {
  // last_uploaded seeds cfg.LastUploadedIP before Start. saves is the expected number of config
  // saves and sms_queued the expected number of queued messages.
  const char* name;
  bool dyndns, sms;
  std::string last_uploaded;
  std::vector<std::string> reports;  // online reports, in order
  std::string uploaded;              // LastUploadedIP afterwards
  size_t saves;
  unsigned sms_queued;
  std::string published;  // PublishedIP afterwards
};

class PublishTest : public ControllerTest, public ::testing::WithParamInterface<PublishCase> {};

TEST_P(PublishTest, NewIPIsPublishedOnce) {
  // Both services get full settings, and only the case's flags decide which of them are active.
  const PublishCase& c = GetParam();
  TLinkKeeperCfg cfg = Cfg();
  cfg.LastUploadedIP = c.last_uploaded;
  cfg.DynDNS.Active = c.dyndns;
  cfg.DynDNS.Username = "user";
  cfg.DynDNS.Password = "pw";
  cfg.DynDNS.Hostnames = {"home.example.org"};
  cfg.SMS.SendSMS = c.sms;
  cfg.SMS.Username = "u";
  cfg.SMS.Password = "p";
  cfg.SMS.SMSTo = "01701234567";
  cfg.SMS.SMSText = "IP %IP%";
  Start(cfg);
  // Every report is online, so only the sequence of IPs decides what gets published.
  for (const std::string& ip : c.reports) ctl_->ShowState(true, ip);
  EXPECT_EQ(ctl_->Config().LastUploadedIP, c.uploaded);
  EXPECT_EQ(saved_.size(), c.saves);
  // saved_.back() may only be read when something was saved.
  if (!saved_.empty()) {
    EXPECT_EQ(saved_.back().LastUploadedIP, c.uploaded);
  }
  EXPECT_EQ(ctl_->Publisher()->SmsQueued(), c.sms_queued);
  // A DynDNS update thread is expected only when DynDNS is active and a new IP was actually saved.
  EXPECT_EQ(ctl_->Publisher()->Thread() != nullptr, c.dyndns && c.saves > 0);
  EXPECT_EQ(ctl_->PublishedIP(), c.published);
}

// In NeitherActive nothing is saved and PublishedIP stays empty. In SmsNewIP the same IP is
// reported twice, giving one save and one SMS. In DynDnsTwoIPs each distinct IP is saved, two
// saves in all, ending at .2. In EqualsLastUploaded the IP matches the stored one, so there is no
// save and no SMS, yet PublishedIP is still set.
INSTANTIATE_TEST_SUITE_P(
    Rules, PublishTest,
    ::testing::Values(PublishCase{"NeitherActive", false, false, "", {"192.0.2.1"}, "", 0, 0, ""},
                      PublishCase{"SmsNewIP",
                                  false,
                                  true,
                                  "",
                                  {"192.0.2.1", "192.0.2.1"},
                                  "192.0.2.1",
                                  1,
                                  1,
                                  "192.0.2.1"},
                      PublishCase{"DynDnsTwoIPs",
                                  true,
                                  false,
                                  "",
                                  {"192.0.2.1", "192.0.2.2"},
                                  "192.0.2.2",
                                  2,
                                  0,
                                  "192.0.2.2"},
                      // Handed over in an earlier run: not again, but remembered for this run.
                      PublishCase{"EqualsLastUploaded",
                                  true,
                                  true,
                                  "192.0.2.1",
                                  {"192.0.2.1"},
                                  "192.0.2.1",
                                  0,
                                  0,
                                  "192.0.2.1"}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty IP is ignored even with SMS active: the config is not saved and no message is queued.
TEST_F(ControllerTest, PublishIPIgnoresAnEmptyIP) {
  TLinkKeeperCfg cfg = Cfg();
  cfg.SMS.SendSMS = true;
  Start(cfg);
  ctl_->PublishIP("");
  EXPECT_TRUE(saved_.empty());
  EXPECT_EQ(ctl_->Publisher()->SmsQueued(), 0u);
}

// The DynDNS update URL points at the fake router. The tray menu does not offer a manual update
// while offline, nor right after the report that published the IP.
TEST_F(ControllerTest, ManualUpdateIsOfferedUntilTheIPWasPublished) {
  TLinkKeeperCfg cfg = Cfg();
  cfg.DynDNS = {true, 0, false, "user", "pw", {"home.example.org"}, "", router_.Url("nic/update")};
  Start(cfg);
  ctl_->TrayMenuOpening();
  EXPECT_FALSE(view_.manual_update);  // offline
  ctl_->ShowState(true, "192.0.2.1");
  ctl_->TrayMenuOpening();
  EXPECT_FALSE(view_.manual_update);  // just published
}

// Each report runs three hooks in a fixed order: pending commands, status writing with the
// fixture's router name, then clearing of the flags. std::to_string turns the bool into "1" or
// "0". The empty offline IP leaves two blanks in "status 0  Test Router".
TEST_F(ControllerTest, ReportRunsTheHooksInOrderWithTheRouterName) {
  Start(Cfg());
  std::vector<std::string> calls;
  ctl_->OnPendingCommands = [&](bool online) {
    calls.push_back(online ? "pending on" : "pending off");
  };
  ctl_->OnWriteStatus = [&](bool online, const std::string& ip, const std::string& router) {
    calls.push_back("status " + std::to_string(online) + " " + ip + " " + router);
  };
  ctl_->OnClearPendingFlags = [&] { calls.push_back("clear"); };
  ctl_->ShowState(true, "192.0.2.1");
  ctl_->ShowState(false, "");
  EXPECT_EQ(calls,
            (std::vector<std::string>{"pending on", "status 1 192.0.2.1 Test Router", "clear",
                                      "pending off", "status 0  Test Router", "clear"}));
}

// The held status page keeps the poll from finishing, so only the explicit ShowState and status
// lists shape the snapshot. The server's status label shows zero clients right after Start.
TEST_F(ControllerTest, ServerAnswersFromTheSnapshotOfTheLastReport) {
  // No poll report may come in while the test pumps.
  router_.SetPage("status1.htm", FakeResponse::Page("<html>Offline</html>").Held());
  TLinkKeeperCfg cfg = Cfg();
  cfg.IsServer = true;
  Start(cfg);
  ASSERT_TRUE(ctl_->Server()->Active());
  EXPECT_TRUE(view_.server_label_visible);
  EXPECT_EQ(view_.server_label, "clients: 0");
  ctl_->ShowState(true, "192.0.2.1");
  ctl_->SetStatusList1(std::vector<std::string>{"Speed=100"});
  ctl_->SetStatusList3(std::vector<std::string>{"Uptime=5"});
  ctl_->RefreshGrid();
  // The server answers cmdGetAllInfos with a status block that DecodeStatusBlock turns back into
  // TAllRouterInfos. The test checks this before comparing fields.
  const auto r = AskServer(lan::cmdGetAllInfos);
  ASSERT_TRUE(r.Ok) << r.ErrorText;
  const auto infos = lan::DecodeStatusBlock(r.Payload);
  ASSERT_TRUE(infos);
  TAllRouterInfos expected;
  expected.RouterName = kRouter;
  expected.IP = "192.0.2.1";
  expected.Online = true;
  expected.StatusText1 = "Speed=100\r\n";
  expected.StatusText3 = "Uptime=5\r\n";
  // The snapshot carries the model's abilities: CanGoOnline stays true while online, even though
  // the display disables Connect then. Status texts end each line with CRLF.
  expected.CanGoOnline = true;
  expected.CanGoOffline = true;
  expected.CanUserDef1 = true;
  EXPECT_EQ(*infos, expected);
}

// A real TLKServer on port 0 takes a free port, and the client is pointed at LocalPort(). Its
// status has two "Speed" lines, and the grid shows the first value, 100, for both, since duplicate
// names show the first value.
TEST_F(ControllerTest, ClientModeShowsTheServingPCsStatusAndSendsCommandsToIt) {
  LoopDispatcher& ui = ui_;
  TLKServer server(ui);
  server.SetPort(0);
  std::vector<uint32_t> actions;
  server.OnAction = [&](uint32_t command) { actions.push_back(command); };
  TAllRouterInfos status;
  status.RouterName = "Far Router";
  status.IP = "198.51.100.7";
  status.Online = true;
  status.StatusText1 = "Speed=100\r\nSpeed=5\r\n";
  status.CanGoOffline = true;
  status.CanUserDef3 = true;
  server.SetStatus(status);
  server.SetActive(true);
  ASSERT_TRUE(server.Active());

  TLinkKeeperCfg cfg = Cfg();
  cfg.IsClient = true;
  cfg.ClientPort = server.LocalPort();
  std::vector<std::string> written;
  Start(cfg);
  ctl_->OnWriteStatus = [&](bool, const std::string&, const std::string& router) {
    written.push_back(router);
  };
  ASSERT_TRUE(PumpUntil([&] { return view_.grid.size() == 2; }));
  // In client mode the local engine stays inactive. Display, commands and router name all come
  // from the server's status.
  EXPECT_FALSE(ctl_->Engine()->Active());
  EXPECT_EQ(view_.ip, "198.51.100.7");
  EXPECT_EQ(view_.Commands(), (std::vector<bool>{false, true, false, false, true}));
  EXPECT_EQ(view_.grid, (std::vector<TGridRow>{{"Speed:", "100"}, {"Speed:", "100"}}));
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written.back(), "Far Router");
  ctl_->DisconnectBtnClick();
  EXPECT_EQ(view_.state, "OFF");  // at once, without waiting for the router
  ctl_->UserDefBtnClick(3);       // disabled now: nothing sent
  ctl_->ConnectBtnClick();
  // Waiting for two actions and then comparing the whole list proves that the disabled UserDef3
  // click sent nothing between the offline and online commands.
  ASSERT_TRUE(PumpUntil([&] { return actions.size() >= 2; }));
  EXPECT_EQ(actions, (std::vector<uint32_t>{lan::cmdGoOffline, lan::cmdGoOnline}));
  // The controller is released while the server is still active, and the server is stopped after
  // it.
  ctl_.reset();
  server.SetActive(false);
}

}  // namespace
}  // namespace lk::test
