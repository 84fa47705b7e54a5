// Starting, pausing, aborting and destroying the polling worker, the interval rule and
// the provider prompt reached from the worker.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "PollHarness.h"
#include "engine/IProviderLoginPrompt.h"

namespace lk::test {
namespace {

class PollLifecycleTest : public PollHarness {
 protected:
  TRouterEntry Model() const {
    TRouterEntry e = BasicModel(router_.Port());
    e.Status2Page = "status2.htm";
    e.Status2Keys = KeyList({{"Downstream", "Down="}});
    return e;
  }
  void ServePages() {
    router_.SetPage("status1.htm", "WAN-IP: 84.1.2.3<br>");
    router_.SetPage("status2.htm", "Down=500;");
  }
};

TEST_F(PollLifecycleTest, NoWorkerBeforeTheFirstActivation) {
  Start({Model()});
  EXPECT_EQ(engine_->Thread(), nullptr);
  EXPECT_FALSE(engine_->Active());
}

TEST_F(PollLifecycleTest, NoSelectedModelLeavesTheWorkerPausedAndSendsNothing) {
  Start({Model()});
  engine_->SetRouterIndex(-1);
  engine_->SetActive(true);
  EXPECT_FALSE(engine_->Active());
  ASSERT_NE(engine_->Thread(), nullptr);
  EXPECT_TRUE(engine_->Thread()->Paused());
  // Selecting a model and switching on again starts polling.
  engine_->SetRouterIndex(0);
  ServePages();
  ASSERT_TRUE(PollCycles(1));
  EXPECT_EQ(Paths(), "GET /status1.htm\nGET /status2.htm\n");
}

struct HeldStage {
  const char* name;
  const char* path;          // the request the fake holds
  int requests_before_hold;  // requests recorded up to and including the held one
  std::string trace_prefix;  // how the aborted request is traced
  std::vector<std::string> reports;
  bool refused_first = false;  // Status1 answers 401 first, so the sign-off runs
};

class AbortDuringRequestTest : public PollLifecycleTest,
                               public ::testing::WithParamInterface<HeldStage> {};

TEST_P(AbortDuringRequestTest, SwitchingOffFailsTheRequestAndPausesUntilSwitchedOnAgain) {
  const HeldStage& c = GetParam();
  TRouterEntry e = Model();
  if (c.refused_first) e.SignOffRequest = "logout.cgi";
  Start({e});
  ServePages();
  router_.QueueResponses(c.path, {FakeResponse::Page("WAN-IP: 9.9.9.9<br>").Held()});
  if (c.refused_first) router_.QueueResponses("status1.htm", {FakeResponse::Error(401)});
  engine_->SetActive(true);
  // The worker waits on this thread for its traces, so pump while waiting.
  ASSERT_TRUE(PumpUntil([&] { return router_.RequestCount() >= size_t(c.requests_before_hold); }));
  engine_->SetActive(false);
  EXPECT_TRUE(engine_->Thread()->Paused());
  const int notices = static_cast<int>(std::count(c.reports.begin(), c.reports.end(), "C"));
  ASSERT_TRUE(PumpUntil([&] { return notices_ >= notices; }));

  EXPECT_EQ(Lines(std::string("T ") + c.trace_prefix),
            std::vector<std::string>{P("T " + c.trace_prefix + "Request aborted\r\n Port: PORT")});
  EXPECT_EQ(Reports(), c.reports);
  EXPECT_EQ(router_.RequestCount(), size_t(c.requests_before_hold)) << Paths();
  router_.ReleaseHeld();

  // Switched on again, the worker polls from where its loop stood.
  log_.clear();
  router_.ClearRequests();
  ASSERT_TRUE(PollCycles(1));
  EXPECT_EQ(Paths(), std::string("GET /status1.htm\nGET /status2.htm\n") +
                         (c.refused_first ? "GET /logout.cgi\n" : ""));
  EXPECT_EQ(Reports(),
            (std::vector<std::string>{"S1 online 84.1.2.3", "S2 Downstream=500", "S3", "S4", "C"}));
}

INSTANTIATE_TEST_SUITE_P(
    Stages, AbortDuringRequestTest,
    ::testing::Values(
        HeldStage{"status1", "status1.htm", 1, "Status1 ResultCode: Exception ", {"E", "C"}},
        // Status3 and Status4 have no page; the failed request left no
        // response code, so they hand nothing over.
        HeldStage{"status2",
                  "status2.htm",
                  2,
                  "Status2 ResultCode: Exception ",
                  {"S1 online 84.1.2.3", "E", "C", "C"}},
        // The sign-off the worker runs after a 401 is cut short too; the fetch after it
        // fails without a request.
        HeldStage{"signoff_after_401",
                  "logout.cgi",
                  2,
                  "SignOff ResultCode: Exception: ",
                  {"E", "C"},
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

// Destroys the engine on this thread; a watchdog releases the fake's held requests if
// that takes longer than a generous limit, so a hang fails the test instead of
// blocking it.
class DestructionTest : public PollLifecycleTest,
                        public ::testing::WithParamInterface<const char*> {
 protected:
  bool DestroyEngine() {
    std::mutex m;
    std::condition_variable cv;
    bool destroyed = false;
    bool watchdog_fired = false;
    std::thread watchdog([&] {
      std::unique_lock lock(m);
      if (!cv.wait_for(lock, kGenerous, [&] { return destroyed; })) {
        watchdog_fired = true;
        router_.ReleaseHeld();
      }
    });
    engine_.reset();
    {
      std::lock_guard lock(m);
      destroyed = true;
    }
    cv.notify_all();
    watchdog.join();
    return !watchdog_fired;
  }
};

TEST_P(DestructionTest, DestructorCutsAHeldRequestShortAndJoins) {
  TRouterEntry e = Model();
  e.SignOffRequest = "logout.cgi";
  e.BasicAuth = std::string(GetParam()) == "login.cgi" ? 0 : 1;
  e.LoginRequest = "login.cgi";
  Start({e});
  // The default limits: only the abort can end the held request soon.
  engine_->SetRequestTimeouts(HttpClient::kDefaultConnectTimeout, HttpClient::kDefaultStallLimit);
  ServePages();
  router_.SetPage("login.cgi", "ok");
  router_.QueueResponses("status1.htm", {FakeResponse::Error(401)});  // leads to the sign-off
  router_.QueueResponses(GetParam(), {FakeResponse::Page("held").Held()});
  engine_->SetActive(true);
  ASSERT_TRUE(PumpUntil([&] { return !router_.RequestsTo(GetParam()).empty(); }));
  EXPECT_TRUE(DestroyEngine());
}

INSTANTIATE_TEST_SUITE_P(HeldRequests, DestructionTest,
                         ::testing::Values("login.cgi", "status1.htm", "logout.cgi", "status2.htm"),
                         [](const auto& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

TEST_F(DestructionTest, DestructorWhileTheWorkerWaitsForTheUiThread) {
  Start({Model()});
  ServePages();
  // The worker hands its first trace line over and waits; nobody pumps.
  engine_->SetActive(true);
  EXPECT_TRUE(DestroyEngine());
}

TEST_F(DestructionTest, DestructorOfAPausedWorker) {
  Start({Model()});
  ServePages();
  ASSERT_TRUE(PollCycles(1));
  EXPECT_TRUE(engine_->Thread()->Paused());
  EXPECT_TRUE(DestroyEngine());
}

struct IntervalCase {
  int interval;
  int sleeps;  // 250 ms steps between two cycles
};

class IntervalTest : public PollLifecycleTest,
                     public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(IntervalTest, FirstCycleAtOnceThenWholeStepsOfTheInterval) {
  Start({BasicModel(router_.Port())});
  router_.SetPage("status1.htm", "WAN-IP: 84.1.2.3<br>");
  engine_->SetInterval(GetParam().interval);
  std::vector<int> sleeps_at_cycle_end;
  engine_->OnCycleDone = [&](void*) {
    sleeps_at_cycle_end.push_back(engine_->Thread()->Sleeps());
    if (sleeps_at_cycle_end.size() == 3) engine_->SetActive(false);
  };
  engine_->SetActive(true);
  ASSERT_TRUE(PumpUntil([&] { return sleeps_at_cycle_end.size() == 3; }));
  const int n = GetParam().sleeps;
  EXPECT_EQ(sleeps_at_cycle_end, (std::vector<int>{0, n, 2 * n}));
}

INSTANTIATE_TEST_SUITE_P(Intervals, IntervalTest,
                         ::testing::Values(IntervalCase{0, 0}, IntervalCase{100, 0},
                                           IntervalCase{249, 0}, IntervalCase{250, 1},
                                           IntervalCase{1000, 4}),
                         [](const auto& info) { return std::to_string(info.param.interval); });

class ScriptedPrompt final : public IProviderLoginPrompt {
 public:
  bool Ask(std::string& user, std::string& password, bool& remember) override {
    ++asked;
    thread = std::this_thread::get_id();
    if (!answer) return false;
    user = "pppoe-user";
    password = "pppoe-pw";
    remember = false;
    return true;
  }
  int asked = 0;
  bool answer = true;
  std::thread::id thread;
};

TEST_F(PollLifecycleTest, ProviderPlaceholdersAreFilledThroughThePromptOnTheUiThread) {
  TRouterEntry e = BasicModel(router_.Port());
  e.Status1Page = "status1.htm?u=%_USERNAME_%&p=%_PASSWORD_%";
  Start({e});
  ScriptedPrompt prompt;
  engine_->ProviderPrompt = &prompt;
  router_.SetPage("status1.htm", "WAN-IP: 84.1.2.3<br>");
  ASSERT_TRUE(PollCycles(2));
  EXPECT_EQ(prompt.asked, 1);  // the answer is kept for the next requests
  EXPECT_EQ(prompt.thread, std::this_thread::get_id());
  EXPECT_EQ(engine_->ProviderUserName, "pppoe-user");
  EXPECT_EQ(Paths(),
            "GET /status1.htm?u=pppoe-user&p=pppoe-pw\n"
            "GET /status1.htm?u=pppoe-user&p=pppoe-pw\n");
  EXPECT_EQ(Lines("T Status1:")[0],
            P("T Status1: http://127.0.0.1:PORT/status1.htm?u=pppoe-user&p=***\r\n Port: PORT"));
}

TEST_F(PollLifecycleTest, CancelledProviderPromptSendsThePlaceholders) {
  TRouterEntry e = BasicModel(router_.Port());
  e.Status1Page = "status1.htm?p=%_PASSWORD_%";
  Start({e});
  ScriptedPrompt prompt;
  prompt.answer = false;
  engine_->ProviderPrompt = &prompt;
  router_.SetPage("status1.htm", "WAN-IP: 84.1.2.3<br>");
  ASSERT_TRUE(PollCycles(1));
  EXPECT_EQ(prompt.asked, 1);
  EXPECT_EQ(Paths(), "GET /status1.htm?p=%_PASSWORD_%\n");
}

}  // namespace
}  // namespace lk::test
