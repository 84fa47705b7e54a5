#pragma once
// The UI dispatcher as the main-window controller hands it to its components. It passes
// everything on to the program's dispatcher, and at shutdown lets the UI thread wait for
// one worker (the command worker) while still serving that worker's hand-overs (trace
// lines, the provider prompt) itself, so the worker can finish instead of deadlocking
// against the UI thread that waits for it. Every other worker is released then.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "platform/UiDispatcher.h"

namespace lk {

class TDrainingDispatcher final : public UiDispatcher {
 public:
  explicit TDrainingDispatcher(UiDispatcher& ui) : ui_(ui) {}
  TDrainingDispatcher(const TDrainingDispatcher&) = delete;
  TDrainingDispatcher& operator=(const TDrainingDispatcher&) = delete;

  bool invoke(std::function<void()> fn, std::stop_token stop = {}) override;
  void post(std::function<void()> fn) override;

  // UI thread, once. From now on hand-overs of the thread worker run here, on the
  // calling thread, until done() holds (looked at again after each Wake()); every other
  // thread's invoke returns false at once, and waiting ones are released. Afterwards the
  // dispatcher is closed: invoke returns false, post drops its work.
  void DrainUntil(std::thread::id worker, const std::function<bool()>& done);
  // Any thread: something done() depends on has changed.
  void Wake();

 private:
  enum class Mode { Forward, Draining, Closed };
  struct Job {
    std::function<void()> fn;
    bool done = false;
    bool cancelled = false;
  };

  UiDispatcher& ui_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  Mode mode_ = Mode::Forward;
  std::thread::id worker_;
  std::thread::id drainer_;
  std::deque<std::shared_ptr<Job>> jobs_;
  std::stop_source forwarding_;  // stopped when forwarding ends
};

}  // namespace lk
