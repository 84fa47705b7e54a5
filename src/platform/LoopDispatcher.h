#pragma once
// UiDispatcher for programs without a GUI (lkctl, tests): the thread that creates it is
// the UI thread, and its main loop runs the queue.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/UiDispatcher.h"

namespace lk {

class LoopDispatcher final : public UiDispatcher {
 public:
  LoopDispatcher();
  ~LoopDispatcher() override;
  LoopDispatcher(const LoopDispatcher&) = delete;
  LoopDispatcher& operator=(const LoopDispatcher&) = delete;

  bool invoke(std::function<void()> fn, std::stop_token stop = {}) override;
  void post(std::function<void()> fn) override;

  // Runs what is queued now; returns how many functions ran. UI thread only.
  size_t processPending();

  // Runs queued work until done() is true or the timeout passes; returns done().
  // UI thread only.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

  // Runs queued work until quit() is called (from any thread).
  void run();
  void quit();

  // From now on invoke() returns false without running and post() drops its work;
  // waiting invokers are released. Called before joining workers at shutdown.
  void shutdown();

  bool onUiThread() const { return std::this_thread::get_id() == ui_thread_; }

  // Called (from the queuing thread) after work was queued, so a foreign event loop can
  // schedule processPending(). Set it before any worker starts.
  void setWakeHook(std::function<void()> hook) { wake_hook_ = std::move(hook); }

 private:
  // The waiting side of an invoke(); guarded by mutex_.
  struct Waiter {
    bool running = false;
    bool done = false;
    bool cancelled = false;
  };
  struct Job {
    std::function<void()> fn;
    std::shared_ptr<Waiter> waiter;  // null for post()
  };

  std::thread::id ui_thread_;
  std::mutex mutex_;
  std::condition_variable queued_;    // the UI thread waits for work here
  std::condition_variable finished_;  // invokers wait for their job here
  std::deque<Job> queue_;
  bool quit_ = false;
  bool shut_down_ = false;
  std::function<void()> wake_hook_;
};

}  // namespace lk
