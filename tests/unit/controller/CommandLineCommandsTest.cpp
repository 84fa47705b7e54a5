// The command line's commands at the first status report, as the desktop program wires
// them: the real controller polling a fake router, TPendingCommands pressing the buttons
// through TControllerCommandTarget, and the status block written at every report.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ControllerFixture.h"
#include "desktop/TCommandLineOptions.h"
#include "desktop/TMyTools.h"
#include "desktop/TSharedStatusBlock.h"
#include "shell/TControllerCommandTarget.h"
#include "shell/TPendingCommands.h"

namespace lk::test {
namespace {

constexpr const char* kOnlinePage = "<html>WAN-IP:192.0.2.7</html>";
constexpr const char* kOnlineIP = "192.0.2.7";

// Records what the pending commands press, then presses it on the controller.
class RecordingTarget final : public IPendingCommandTarget {
 public:
  explicit RecordingTarget(IPendingCommandTarget& real) : real_(real) {}
  bool ButtonEnabled(TPendingButton button) const override { return real_.ButtonEnabled(button); }
  void PressButton(TPendingButton button) override {
    static const char* const kNames[] = {"connect", "disconnect", "userdef1", "userdef2",
                                         "userdef3"};
    presses.push_back(kNames[static_cast<int>(button)]);
    real_.PressButton(button);
  }
  void PressExit() override {
    presses.push_back("exit");
    real_.PressExit();
  }
  std::vector<std::string> presses;

 private:
  IPendingCommandTarget& real_;
};

class CommandLineTest : public ControllerTest {
 protected:
  void TearDown() override {
    // The controller's hooks point at the members below.
    ctl_.reset();
    MyTools().SetProcessEvents({});
  }

  // Starts the controller with the command line wired in as the desktop program does it.
  void StartWith(const std::vector<std::string>& args, bool router_online) {
    if (router_online) router_.SetPage("status1.htm", kOnlinePage);
    Start(Cfg());
    ASSERT_TRUE(ctl_->Engine()->Active());
    MyTools().SetProcessEvents([this] {
      ui_.processPending();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    target_ = std::make_unique<TControllerCommandTarget>(*ctl_);
    recorder_ = std::make_unique<RecordingTarget>(*target_);
    pending_ = std::make_unique<TPendingCommands>(
        *recorder_,
        [](std::chrono::milliseconds wait) {
          MyTools().Delay(static_cast<uint32_t>(wait.count()));
        },
        TCommandLineOptions::Parse(args));
    ctl_->OnPendingCommands = [this](bool online) {
      ++reports_;
      pending_->AtReport(online);
    };
    ctl_->OnClearPendingFlags = [this] { pending_->Clear(); };
  }

  // The first report, then the end of the program: the shutdown sends what was pressed.
  void RunFirstReport() {
    ASSERT_TRUE(PumpUntil([this] { return reports_ > 0; }));
    ctl_->Shutdown();
  }

  std::unique_ptr<TControllerCommandTarget> target_;
  std::unique_ptr<RecordingTarget> recorder_;
  std::unique_ptr<TPendingCommands> pending_;
  int reports_ = 0;
};

struct CommandCase {
  const char* name;
  std::vector<std::string> args;
  bool router_online;
  std::vector<std::string> presses;
  std::vector<std::string> requests;  // command pages the router received
  int quits;
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class CommandLineCaseTest : public CommandLineTest,
                            public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandLineCaseTest, FirstReportPressesTheButtonsAndSendsTheirRequests) {
  const CommandCase& c = GetParam();
  StartWith(c.args, c.router_online);
  RunFirstReport();
  EXPECT_EQ(recorder_->presses, c.presses);
  EXPECT_EQ(view_.quits, c.quits);
  std::vector<std::string> requests;
  for (const FakeRequest& r : router_.Requests()) {
    if (r.Path != "/status1.htm") requests.push_back(r.Path);
  }
  EXPECT_EQ(requests, c.requests);
  EXPECT_FALSE(pending_->Pending());
}

// The test model offers connect, disconnect and user-defined action 1 only.
INSTANTIATE_TEST_SUITE_P(
    FirstReport, CommandLineCaseTest,
    ::testing::Values(
        CommandCase{"ConnectQuitWhileOffline",
                    {"/C", "/Q"},
                    false,
                    {"connect", "exit"},
                    {"/connect.cgi"},
                    1},
        CommandCase{"DisconnectWhileOnline", {"/d"}, true, {"disconnect"}, {"/disconnect.cgi"}, 0},
        CommandCase{"UserDef1QuitWhileOnline",
                    {"/U1", "/QUIT"},
                    true,
                    {"userdef1", "exit"},
                    {"/ud1.cgi"},
                    1},
        // The goal is reached already: nothing is sent, the program ends.
        CommandCase{"ConnectQuitWhileOnline", {"/C", "/Q"}, true, {"exit"}, {}, 1},
        CommandCase{"DisconnectWhileOffline", {"/D"}, false, {}, {}, 0},
        // An action the router does not offer is dropped and does not end the program.
        CommandCase{"UserDef2NotOffered", {"/U2", "/Q"}, true, {}, {}, 0},
        CommandCase{"QuitAlone", {"/Q"}, false, {}, {}, 0},
        CommandCase{"NoOption", {"-C", "C"}, false, {}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandLineTest, OnlyTheFirstReportActs) {
  StartWith({"/C"}, false);
  ASSERT_TRUE(PumpUntil([this] { return reports_ > 0; }));
  ASSERT_EQ(recorder_->presses, std::vector<std::string>{"connect"});
  ctl_->ShowState(false, "");
  EXPECT_EQ(recorder_->presses, std::vector<std::string>{"connect"});
}

TEST_F(CommandLineTest, VisibleTraceWindowRefusesTheQuitButTheConnectGoesOut) {
  StartWith({"/C", "/Q"}, false);
  view_.trace_shown = true;
  RunFirstReport();
  EXPECT_EQ(recorder_->presses, (std::vector<std::string>{"connect", "exit"}));
  EXPECT_EQ(view_.quits, 0);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, "rsDeactivateDebugWindow");
  EXPECT_EQ(RequestsTo("/connect.cgi"), 1u);
}

TEST_F(CommandLineTest, StatusBlockFollowsTheReports) {
  TempDir runtime;
  TSharedStatusBlock block(runtime / "status.tmp");
  ASSERT_TRUE(block.Mapped());
  {
    const auto empty = ReadStatusBlockFile(block.File());
    ASSERT_TRUE(empty.has_value());
    EXPECT_FALSE(empty->Online);
    EXPECT_EQ(empty->IpText(), "");
    EXPECT_EQ(empty->RouterName, "");
  }
  StartWith({}, true);
  ctl_->OnWriteStatus = [&block](bool online, const std::string& ip, const std::string& router) {
    block.WriteStatus(online, ip, router);
  };
  ASSERT_TRUE(PumpUntil([this] { return reports_ > 0; }));
  auto seen = ReadStatusBlockFile(block.File());
  ASSERT_TRUE(seen.has_value());
  EXPECT_TRUE(seen->Online);
  EXPECT_EQ(seen->IpText(), kOnlineIP);
  EXPECT_EQ(seen->RouterName, kRouter);

  ctl_->DisconnectBtnClick();  // reports offline at once
  seen = ReadStatusBlockFile(block.File());
  ASSERT_TRUE(seen.has_value());
  EXPECT_FALSE(seen->Online);
  EXPECT_EQ(seen->IpText(), kOnlineIP);  // the last online report's IP stays
  EXPECT_EQ(seen->RouterName, kRouter);
}

}  // namespace
}  // namespace lk::test
