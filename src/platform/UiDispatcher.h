#pragma once
// Hands work from worker threads to the UI thread, the one thread that owns windows,
// callbacks and evaluation.
#include <functional>
#include <stop_token>

namespace lk {

class UiDispatcher {
 public:
  virtual ~UiDispatcher() = default;

  // Runs fn on the UI thread and waits until it has run. Called on the UI thread
  // itself, fn runs at once. Returns false, with fn not run, when the dispatcher has
  // been shut down or stop is requested while waiting: the UI thread may be joining
  // the worker that waits here, so a stop must release it.
  virtual bool invoke(std::function<void()> fn, std::stop_token stop = {}) = 0;

  // Queues fn for the UI thread and returns at once.
  virtual void post(std::function<void()> fn) = 0;
};

}  // namespace lk
