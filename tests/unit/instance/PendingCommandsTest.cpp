/*
 * Checks TPendingCommands. It keeps the parsed command line and acts on the first state report. It
 * presses only enabled buttons through IPendingCommandTarget and waits through an injected delay
 * between a disconnect and a connect. A press of exit for "/Q" follows only after another command
 * was handled. FakeWindow turns presses, the exit and each delay into strings, so each case
 * compares the exact order. The delay callback can feed a second report into the same object
 * during the wait, as when the state changes mid-handling.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "desktop/TCommandLineOptions.h"
#include "shell/TPendingCommands.h"

namespace lk {
namespace {

using Events = std::vector<std::string>;

// The main window as the pending commands see it: buttons enabled for the reported state,
// presses and the exit recorded.
class FakeWindow final : public IPendingCommandTarget {
 public:
  // Buttons as the controller sets them for a state; userDefOffered says whether the
  // router definition has the user-defined actions (enabled only while online).
  void ShowState(bool online, bool userDefOffered = true) {
    // Exactly one of connect and disconnect is enabled for a state. The user-defined buttons are
    // added only while online and offered.
    enabled.clear();
    enabled.insert(online ? TPendingButton::pbDisconnect : TPendingButton::pbConnect);
    if (online && userDefOffered) {
      enabled.insert(TPendingButton::pbUserDef1);
      enabled.insert(TPendingButton::pbUserDef2);
      enabled.insert(TPendingButton::pbUserDef3);
    }
  }

  bool ButtonEnabled(TPendingButton button) const override { return enabled.count(button) != 0; }
  void PressButton(TPendingButton button) override {
    // Indexes by the button's value, so it relies on the buttons running 0 to 4 in this order.
    static const char* names[] = {"connect", "disconnect", "userdef1", "userdef2", "userdef3"};
    events.push_back(names[static_cast<int>(button)]);
  }
  void PressExit() override { events.push_back("exit"); }

  std::set<TPendingButton> enabled;
  Events events;
};

struct ReportCase {
  const char* name;
  std::vector<std::string> args;
  bool online;
  Events expected;
  // A report that arrives while the handling waits between disconnect and connect.
  std::optional<bool> reportDuringDelay = std::nullopt;
  // False models a router definition without user-defined actions.
  bool userDefOffered = true;
};

class FirstReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(FirstReport, PressesTheButtonsOfTheCommandLine) {
  const ReportCase& c = GetParam();
  FakeWindow window;
  // The delay lambda needs the object and the object needs the lambda, so the pointer is filled in
  // right after construction. The delay runs only inside AtReport, after that.
  TPendingCommands* self = nullptr;
  auto delay = [&](std::chrono::milliseconds ms) {
    window.events.push_back("delay " + std::to_string(ms.count()));
    if (c.reportDuringDelay) {
      window.ShowState(*c.reportDuringDelay, c.userDefOffered);
      self->AtReport(*c.reportDuringDelay);
    }
  };
  TPendingCommands pending(window, delay, TCommandLineOptions::Parse(c.args));
  self = &pending;

  // The state is shown before the report, so ButtonEnabled answers for the reported state.
  window.ShowState(c.online, c.userDefOffered);
  pending.AtReport(c.online);
  EXPECT_EQ(window.events, c.expected);

  // Every command is used up by the first report; "/Q" stays.
  EXPECT_FALSE(pending.Pending());
  // Parsed again only to compare the quit flag, which the handling leaves set.
  EXPECT_EQ(pending.Flags().CmdLineQuit, TCommandLineOptions::Parse(c.args).CmdLineQuit);
  window.events.clear();
  // Two more reports, one per state, must press nothing.
  for (bool online : {true, false}) {
    window.ShowState(online, c.userDefOffered);
    pending.AtReport(online);
  }
  EXPECT_TRUE(window.events.empty());
}

// Example: {"/D","/C"} online presses disconnect, then waits 500 ms. If an offline report arrives
// in the wait, connect is enabled and pressed. Without one, connect stays disabled and nothing
// more happens. "/Q" alone exits in neither state, and user-defined actions run first, in 1 to 3
// order.
INSTANTIATE_TEST_SUITE_P(
    Combinations, FirstReport,
    ::testing::Values(
        ReportCase{"NoOptions", {}, true, {}}, ReportCase{"QuitAloneOnline", {"/Q"}, true, {}},
        ReportCase{"QuitAloneOffline", {"/Q"}, false, {}},
        ReportCase{"ConnectWhileOffline", {"/C"}, false, {"connect"}},
        ReportCase{"ConnectQuitWhileOffline", {"/C", "/Q"}, false, {"connect", "exit"}},
        ReportCase{"ConnectWhileOnlineSendsNothing", {"/C"}, true, {}},
        ReportCase{"ConnectQuitWhileOnlineEnds", {"/CONNECT", "/QUIT"}, true, {"exit"}},
        ReportCase{"DisconnectWhileOnline", {"/D"}, true, {"disconnect"}},
        ReportCase{"DisconnectQuitWhileOnline", {"/D", "/Q"}, true, {"disconnect", "exit"}},
        ReportCase{"DisconnectWhileOfflineSendsNothing", {"/D"}, false, {}},
        ReportCase{"DisconnectQuitWhileOfflineEnds", {"/D", "/Q"}, false, {"exit"}},
        ReportCase{
            "ReconnectWithoutReportInTheWait", {"/D", "/C"}, true, {"disconnect", "delay 500"}},
        ReportCase{"ReconnectQuitWithoutReportEndsAfterTheWait",
                   {"/D", "/C", "/Q"},
                   true,
                   {"disconnect", "delay 500", "exit"}},
        ReportCase{"ReconnectWithOfflineReportInTheWait",
                   {"/D", "/C"},
                   true,
                   {"disconnect", "delay 500", "connect"},
                   false},
        ReportCase{"ReconnectQuitWithOfflineReportInTheWait",
                   {"/D", "/C", "/Q"},
                   true,
                   {"disconnect", "delay 500", "connect", "exit"},
                   false},
        ReportCase{"ReconnectWithOnlineReportInTheWait",
                   {"/D", "/C", "/Q"},
                   true,
                   {"disconnect", "delay 500", "exit"},
                   true},
        ReportCase{"ConnectDisconnectWhileOffline", {"/C", "/D"}, false, {"connect"}},
        // Both rules want to end: one close request.
        ReportCase{
            "ConnectDisconnectQuitWhileOffline", {"/C", "/D", "/Q"}, false, {"connect", "exit"}},
        ReportCase{"UserDefWhileOnline", {"/U1"}, true, {"userdef1"}},
        ReportCase{"UserDefQuitWhileOnline", {"/USERDEF2", "/Q"}, true, {"userdef2", "exit"}},
        ReportCase{"AllUserDefsQuitEndsOnce",
                   {"/U3", "/U1", "/U2", "/Q"},
                   true,
                   {"userdef1", "userdef2", "userdef3", "exit"}},
        ReportCase{"UserDefWhileOfflineIsDropped", {"/U1", "/Q"}, false, {}},
        ReportCase{"UserDefNotOfferedIsDropped", {"/U2", "/Q"}, true, {}, std::nullopt, false},
        ReportCase{"UserDefBeforeDisconnectEndsOnce",
                   {"/D", "/U3", "/Q"},
                   true,
                   {"userdef3", "disconnect", "exit"}},
        ReportCase{"UserDefWithConnectWhileOnlineEndsOnce",
                   {"/C", "/U1", "/Q"},
                   true,
                   {"userdef1", "exit"}},
        ReportCase{"UserDefWithReconnect",
                   {"/U1", "/D", "/C", "/Q"},
                   true,
                   {"userdef1", "disconnect", "delay 500", "connect", "exit"},
                   false},
        ReportCase{"UserDefWithConnectWhileOffline", {"/U1", "/C"}, false, {"connect"}}),
    [](const auto& info) { return std::string(info.param.name); });

// After Clear only the quit flag remains, and a later offline report presses nothing, not even
// exit.
TEST(PendingCommands, ClearDropsAllButQuit) {
  FakeWindow window;
  // No delay is given because no disconnect is ever pressed here.
  TPendingCommands pending(window, nullptr,
                           TCommandLineOptions::Parse({"/C", "/D", "/U1", "/U2", "/U3", "/Q"}));
  EXPECT_TRUE(pending.Pending());
  pending.Clear();
  EXPECT_FALSE(pending.Pending());
  EXPECT_TRUE(pending.Flags().CmdLineQuit);
  window.ShowState(false);
  pending.AtReport(false);
  EXPECT_TRUE(window.events.empty());
}

TEST(PendingCommands, ConnectWithoutConnectButtonWhileOfflineIsDropped) {
  FakeWindow window;
  TPendingCommands pending(window, nullptr, TCommandLineOptions::Parse({"/C", "/Q"}));
  // With connect disabled while offline, "/C" is used up without a press, and "/Q" then closes
  // nothing.
  window.enabled.clear();  // a router definition without a connect request
  pending.AtReport(false);
  EXPECT_TRUE(window.events.empty());
  EXPECT_FALSE(pending.Pending());
}

}  // namespace
}  // namespace lk
