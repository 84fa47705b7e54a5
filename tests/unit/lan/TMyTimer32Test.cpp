#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "lan/TMyTimer32.h"
#include "platform/LoopDispatcher.h"

namespace lk {
namespace {

using namespace std::chrono_literals;

struct StepCase {
  uint32_t interval;
  uint32_t step;
};

class TimerStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(TimerStepTest, StepDividesTheInterval) {
  EXPECT_EQ(TMyTimer32::StepFor(GetParam().interval), GetParam().step);
  LoopDispatcher ui;
  TMyTimer32 timer(ui);
  timer.SetInterval(GetParam().interval);
  EXPECT_EQ(timer.Step(), GetParam().step);
}

INSTANTIATE_TEST_SUITE_P(Intervals, TimerStepTest,
                         ::testing::Values(StepCase{0, 0}, StepCase{1, 1}, StepCase{499, 499},
                                           StepCase{500, 500}, StepCase{999, 999},
                                           StepCase{1000, 500}, StepCase{1700, 566},
                                           StepCase{1999, 666}, StepCase{30000, 500},
                                           StepCase{30001, 500}, StepCase{30250, 504}),
                         [](const auto& info) {
                           return "Ms" + std::to_string(info.param.interval);
                         });

TEST(TMyTimer32, FiresRepeatedlyOnTheUiThreadAndSurvivesAFailingHandler) {
  LoopDispatcher ui;
  TMyTimer32 timer(ui);
  int fired = 0;
  bool offThread = false;
  const auto uiThread = std::this_thread::get_id();
  timer.SetOnTimer([&] {
    offThread = offThread || std::this_thread::get_id() != uiThread;
    if (++fired == 1) throw std::runtime_error("handler failed");
  });
  timer.SetInterval(5);
  timer.SetEnabled(true);
  EXPECT_TRUE(ui.runUntil([&] { return fired >= 3; }, 10s));
  EXPECT_FALSE(offThread);
}

TEST(TMyTimer32, HandlerThatDisablesAndReenablesKeepsItRunning) {
  // The poll pattern: off while the poll starts, back on afterwards.
  LoopDispatcher ui;
  TMyTimer32 timer(ui);
  int fired = 0;
  timer.SetOnTimer([&] {
    timer.SetEnabled(false);
    ++fired;
    timer.SetEnabled(true);
  });
  timer.SetInterval(3);
  timer.SetEnabled(true);
  EXPECT_TRUE(ui.runUntil([&] { return fired >= 3; }, 10s));
  EXPECT_TRUE(timer.Enabled());
}

TEST(TMyTimer32, DestroyedWhileWaitingForTheUiThreadReturns) {
  LoopDispatcher ui;
  int fired = 0;
  int firedBeforeDestruction = 0;
  {
    TMyTimer32 timer(ui);
    timer.SetOnTimer([&] { ++fired; });
    timer.SetInterval(1);
    timer.SetEnabled(true);
    ASSERT_TRUE(ui.runUntil([&] { return fired >= 1; }, 10s));
    // The thread soon waits for the UI thread, which does not run the queue now.
    firedBeforeDestruction = fired;
  }
  ui.processPending();  // a tick queued before the stop must not reach the destroyed timer
  EXPECT_EQ(fired, firedBeforeDestruction);
}

}  // namespace
}  // namespace lk
