// Router commands in direct mode run on the command worker: they reach the router in
// order, never block the UI thread, and shutdown waits for a command still running.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ControllerFixture.h"
#include "lan/LanExchange.h"
#include "lan/LanProtocol.h"
#include "lan/TLKServer.h"
#include "shell/TCommandWorker.h"

namespace lk::test {
namespace {

// Waits (on the fake's own signal, no sleeping) until path was requested.
bool WaitForRequestTo(const FakeRouter& router, const std::string& path) {
  for (int rounds = 0; rounds < 1000; ++rounds) {
    const size_t seen = router.RequestCount();
    if (!router.RequestsTo(path).empty()) return true;
    if (!router.WaitForRequests(seen + 1, kWait)) return false;
  }
  return false;
}

TEST_F(ControllerTest, ConnectRunsOnTheWorkerAndItsTraceReachesTheView) {
  TLinkKeeperCfg cfg = Cfg();
  cfg.TraceModus = true;
  Start(cfg);
  ctl_->ShowState(false, "");
  ASSERT_TRUE(ctl_->CommandEnabled(TMainCommand::Connect));
  ctl_->ConnectBtnClick();
  EXPECT_FALSE(view_.CommandEnabled(TMainCommand::Connect));
  ASSERT_TRUE(PumpUntil([&] { return view_.Traced("GoOnline ResultCode:200"); }));
  const auto requests = router_.RequestsTo("/connect.cgi");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Header("Authorization"), "Basic YWRtaW46czNjcmV0");
  // The password never shows in the trace.
  for (const auto& line : view_.traces) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

TEST_F(ControllerTest, CommandsReachTheRouterOneAtATimeInOrder) {
  Start(Cfg());
  ctl_->ShowState(true, "192.0.2.1");
  ctl_->UserDefBtnClick(1);    // enabled by the model
  ctl_->UserDefBtnClick(2);    // "none": disabled, nothing sent
  ctl_->DisconnectBtnClick();  // offline display at once
  EXPECT_EQ(view_.state, "OFF");
  ctl_->ConnectBtnClick();
  ASSERT_TRUE(PumpUntil(
      [&] { return ctl_->CommandsOutstanding() == 0 && RequestsTo("/connect.cgi") == 1; }));
  std::vector<std::string> sent;
  for (const auto& r : router_.Requests()) {
    if (r.Path != "/status1.htm") sent.push_back(r.Path);
  }
  EXPECT_EQ(sent, (std::vector<std::string>{"/ud1.cgi", "/disconnect.cgi", "/connect.cgi"}));
}

TEST_F(ControllerTest, ShutdownWaitsForAConnectAskedForJustBefore) {
  TLinkKeeperCfg cfg = Cfg();
  cfg.TraceModus = true;  // the command's trace needs the UI thread during shutdown
  router_.SetPage("connect.cgi", FakeResponse::Page("<html>connected</html>").Held());
  Start(cfg);
  ctl_->ConnectBtnClick();
  std::atomic<bool> released{false};
  std::jthread releaser([&] {
    if (WaitForRequestTo(router_, "/connect.cgi")) {
      released = true;
      router_.ReleaseHeld();
    }
  });
  view_.trace_shown = false;  // the close was granted
  ctl_.reset();
  EXPECT_TRUE(released);
  EXPECT_EQ(RequestsTo("/connect.cgi"), 1u);
  // The command ended, and its last trace line was served, before shutdown returned.
  EXPECT_TRUE(view_.Traced("GoOnline ResultCode:200"));
}

TEST_F(ControllerTest, LanClientsActionRunsTheConnectButton) {
  // No poll report may come in while the test pumps.
  router_.SetPage("status1.htm", FakeResponse::Page("<html>Offline</html>").Held());
  TLinkKeeperCfg cfg = Cfg();
  cfg.IsServer = true;
  Start(cfg);
  ctl_->ShowState(false, "");
  const auto r = AskServer(lan::cmdGoOnline);
  ASSERT_TRUE(r.Ok) << r.ErrorText;
  ASSERT_TRUE(PumpUntil([&] { return RequestsTo("/connect.cgi") == 1; }));
  EXPECT_FALSE(view_.CommandEnabled(TMainCommand::Connect));
}

TEST(TCommandWorkerTest, RunsQueuedCommandsInOrderAndRefusesAfterFinish) {
  std::vector<int> ran;
  std::atomic<int> progress{0};
  {
    TCommandWorker worker([&] { ++progress; });
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(worker.Queue([&ran, i] { ran.push_back(i); }));
    worker.Queue([] { throw 1; });  // a failing command does not stop the worker
    worker.Queue([&ran] { ran.push_back(9); });
    worker.Finish();
    EXPECT_FALSE(worker.Queue([&ran] { ran.push_back(99); }));
    worker.Join();
    EXPECT_TRUE(worker.Finished());
    EXPECT_EQ(worker.Outstanding(), 0u);
  }
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 9}));
  EXPECT_EQ(progress, 8);  // after each of the seven commands and at the end
}

}  // namespace
}  // namespace lk::test
