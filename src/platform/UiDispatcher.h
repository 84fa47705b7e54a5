#pragma once
// Hands work from worker threads to the UI thread, the one thread that owns windows,
// callbacks and evaluation.
#include <functional>

namespace lk {

class UiDispatcher {
 public:
  virtual ~UiDispatcher() = default;

  // Runs fn on the UI thread and waits until it has run. Called on the UI thread
  // itself, fn runs at once. Returns false when the dispatcher has been shut down
  // and fn was not run, so a worker never waits on a loop that is gone.
  virtual bool invoke(std::function<void()> fn) = 0;

  // Queues fn for the UI thread and returns at once.
  virtual void post(std::function<void()> fn) = 0;
};

}  // namespace lk
