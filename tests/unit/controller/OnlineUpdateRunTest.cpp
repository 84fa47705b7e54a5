// A run of the online update as the main window does it: busy meanwhile, then the date
// of the check stored and the restart message when the updater asks for it.
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ControllerFixture.h"
#include "shell/TOnlineUpdate.h"

namespace lk::test {
namespace {

constexpr double kNow = 46000.25;
constexpr double kStoredLastUpdate = 45000;  // the fixture's configuration
constexpr double kCheckDate = 45999.5;

class OnlineUpdateRunTest : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    // The restart text with its placeholder, so the product name can be seen in it.
    std::string msg;
    for (const std::string& name : MessageNames()) {
      msg += name + "=" + (name == "rsOnlineUpdateRestart" ? "Restart %s now." : name) + "\n";
    }
    app_.write("Test.msg", msg);
    Start(Cfg());
  }

  // Runs the update with a runner that answers result (and records what it was given).
  void RunWith(const TUpdateRunResult& result) {
    TOnlineUpdate update(*ctl_, [&](const std::string& language, const TProxySettings& proxy) {
      events_.push_back("run " + language + " " + proxy.ProxyServer);
      return result;
    });
    update.OnBusy = [&](bool busy) { events_.push_back(busy ? "busy" : "idle"); };
    update.Now = [] { return kNow; };
    update.Run();
  }

  std::vector<std::string> events_;
};

struct RunCase {
  const char* name;
  TUpdateRunResult result;
  bool saved;
  double last_update;
  bool restart_message;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class OnlineUpdateCaseTest : public OnlineUpdateRunTest,
                             public ::testing::WithParamInterface<RunCase> {};

TEST_P(OnlineUpdateCaseTest, StoresTheCheckAndAsksForARestart) {
  const RunCase& c = GetParam();
  ctl_->Config().Proxy.ProxyServer = "proxy.example";
  RunWith(c.result);
  EXPECT_EQ(events_, (std::vector<std::string>{"busy", "run Test proxy.example", "idle"}));
  EXPECT_DOUBLE_EQ(ctl_->Config().LastUpdate, c.last_update);
  ASSERT_EQ(saved_.size(), c.saved ? 1u : 0u);
  if (c.saved) {
    EXPECT_DOUBLE_EQ(saved_[0].LastUpdate, c.last_update);
  }
  if (c.restart_message) {
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "Restart LinkKeeper now.");
    EXPECT_EQ(boxes_.boxes[0].kind, TMsgKind::mkWarning);
    EXPECT_EQ(boxes_.boxes[0].buttons, static_cast<unsigned>(mbOK));
  } else {
    EXPECT_TRUE(boxes_.boxes.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Results, OnlineUpdateCaseTest,
    ::testing::Values(
        // Not started (or no channel): the question comes again next time.
        RunCase{"DidNotRun", {false, true, true, kCheckDate}, false, kStoredLastUpdate, false},
        RunCase{"CheckedWithDate", {true, true, false, kCheckDate}, true, kCheckDate, false},
        RunCase{"CheckedWithoutDate", {true, true, false, 0.0}, true, kNow, false},
        RunCase{"EndedWithoutCheck", {true, false, true, kCheckDate}, true, kNow, false},
        RunCase{"RestartNeeded", {true, true, true, kCheckDate}, true, kCheckDate, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnlineUpdateRunTest, WindowIsFreedAgainWhenTheRunFails) {
  TOnlineUpdate update(*ctl_, [](const std::string&, const TProxySettings&) -> TUpdateRunResult {
    throw std::runtime_error("spawn failed");
  });
  update.OnBusy = [&](bool busy) { events_.push_back(busy ? "busy" : "idle"); };
  EXPECT_THROW(update.Run(), std::runtime_error);
  EXPECT_EQ(events_, (std::vector<std::string>{"busy", "idle"}));
  EXPECT_TRUE(saved_.empty());
}

}  // namespace
}  // namespace lk::test
