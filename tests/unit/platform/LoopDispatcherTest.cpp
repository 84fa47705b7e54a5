/*
 * Checks LoopDispatcher, which runs jobs on the test's main thread. invoke from a worker blocks
 * until the job has run there and returns whether it ran, while invoke on the main thread runs the
 * job at once. post queues without waiting, and processPending runs the queue in order. shutdown,
 * a stop token and quit each release a waiting invoker or end run. Each test makes its own
 * dispatcher and a worker jthread.
 */
#include "platform/LoopDispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace lk {
namespace {

using namespace std::chrono_literals;

TEST(LoopDispatcher, InvokeRunsOnTheUiThreadAndWaits) {
  LoopDispatcher dispatcher;
  const auto ui = std::this_thread::get_id();
  std::thread::id ran_on;
  std::atomic<bool> returned{false};
  std::jthread worker([&] {
    EXPECT_TRUE(dispatcher.invoke([&] { ran_on = std::this_thread::get_id(); }));
    returned = true;
  });
  // The main thread must pump here, or the worker's invoke never returns; runUntil gives up after
  // five seconds.
  ASSERT_TRUE(dispatcher.runUntil([&] { return returned.load(); }, 5s));
  EXPECT_EQ(ran_on, ui);
}

TEST(LoopDispatcher, InvokeOnTheUiThreadRunsAtOnce) {
  LoopDispatcher dispatcher;
  int calls = 0;
  EXPECT_TRUE(dispatcher.invoke([&] { ++calls; }));
  EXPECT_EQ(calls, 1);
}

TEST(LoopDispatcher, PostKeepsOrderAndDoesNotWait) {
  LoopDispatcher dispatcher;
  std::vector<int> order;
  std::jthread worker([&] {
    for (int i = 0; i < 3; ++i) dispatcher.post([&order, i] { order.push_back(i); });
  });
  // Joining first proves that post did not wait, since nothing pumped while the worker ran.
  worker.join();
  EXPECT_EQ(dispatcher.processPending(), 3u);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(LoopDispatcher, ShutdownReleasesAWaitingInvoker) {
  LoopDispatcher dispatcher;
  std::atomic<int> result{-1};
  std::atomic<bool> queued{false};
  std::jthread worker([&] {
    queued = true;
    result = dispatcher.invoke([] {}) ? 1 : 0;
  });
  while (!queued) std::this_thread::yield();
  // Whether the job was queued already or not, the invoker must come back unrun.
  dispatcher.shutdown();
  worker.join();
  EXPECT_EQ(result.load(), 0);
  // The job was dropped, not left queued for a later pump.
  EXPECT_EQ(dispatcher.processPending(), 0u);
}

TEST(LoopDispatcher, AStopReleasesTheInvokerAndTheJobNeverRuns) {
  LoopDispatcher dispatcher;
  std::atomic<bool> queued{false};
  std::atomic<int> result{-1};
  bool ran = false;
  std::jthread worker([&](std::stop_token stop) {
    queued = true;
    result = dispatcher.invoke([&] { ran = true; }, stop) ? 1 : 0;
  });
  while (!queued) std::this_thread::yield();
  // The UI thread is busy joining, as a destructor would be.
  worker.request_stop();
  worker.join();
  EXPECT_EQ(result.load(), 0);
  // Pumping after the stop does not run the job, so ran stays false.
  dispatcher.processPending();
  EXPECT_FALSE(ran);
}

TEST(LoopDispatcher, RunReturnsAfterQuit) {
  LoopDispatcher dispatcher;
  int calls = 0;
  std::jthread worker([&] {
    dispatcher.invoke([&] { ++calls; });
    dispatcher.quit();
  });
  // run keeps pumping until quit: the invoked job runs here first, then the worker's quit ends the
  // loop.
  dispatcher.run();
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace lk
