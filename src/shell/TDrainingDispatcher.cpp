/*
 * Forwards work to the program's dispatcher until DrainUntil switches to draining. From then on,
 * the drainer's own calls run inline, the named worker's calls are queued for the drainer, and all
 * other calls fail; after draining the dispatcher is closed. mutex_ guards the mode, the thread
 * ids and the job queue, and changed_ signals both new jobs and finished ones.
 */
#include "shell/TDrainingDispatcher.h"

#include <optional>

namespace lk {

bool TDrainingDispatcher::invoke(std::function<void()> fn, std::stop_token stop) {
  std::unique_lock lock(mutex_);
  if (mode_ == Mode::Forward) {
    const std::stop_token forwarding = forwarding_.get_token();
    lock.unlock();
    // Released by the caller's stop or by the end of forwarding, whichever comes first.
    std::stop_source either;
    std::optional<std::stop_callback<std::function<void()>>> by_caller;
    if (stop.stop_possible()) by_caller.emplace(stop, [&either] { either.request_stop(); });
    // If forwarding has already ended, the callback fires inside its constructor, so ui_.invoke is
    // released at once.
    std::stop_callback<std::function<void()>> by_drain(forwarding,
                                                       [&either] { either.request_stop(); });
    if (ui_.invoke(fn, either.get_token())) return true;
    // Not run: the program's dispatcher shut down, the caller stopped, or draining began.
    if (stop.stop_requested()) return false;
    lock.lock();
    // Still forwarding: the program's dispatcher itself refused the call.
    if (mode_ == Mode::Forward) return false;
  }
  const std::thread::id self = std::this_thread::get_id();
  // The drainer runs its own calls at once, because queuing them would make it wait on itself.
  if (self == drainer_) {
    lock.unlock();
    fn();
    return true;
  }
  if (mode_ != Mode::Draining || self != worker_) return false;
  // The shared_ptr keeps the job alive for both the waiting worker and the drainer.
  auto job = std::make_shared<Job>();
  job->fn = std::move(fn);
  jobs_.push_back(job);
  changed_.notify_all();
  // Returns once the drainer has run the job, the drain has ended and cancelled it, or the caller
  // stops.
  changed_.wait(lock, stop, [&job] { return job->done || job->cancelled; });
  return job->done;
}

void TDrainingDispatcher::post(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    if (mode_ != Mode::Forward) return;
  }
  ui_.post(std::move(fn));
}

void TDrainingDispatcher::DrainUntil(std::thread::id worker, const std::function<bool()>& done) {
  {
    std::lock_guard lock(mutex_);
    if (mode_ != Mode::Forward) return;
    mode_ = Mode::Draining;
    worker_ = worker;
    drainer_ = std::this_thread::get_id();
  }
  // Releases threads blocked in the forwarding path, so they look at the mode again.
  forwarding_.request_stop();
  std::unique_lock lock(mutex_);
  for (;;) {
    while (!jobs_.empty()) {
      std::shared_ptr<Job> job = jobs_.front();
      jobs_.pop_front();
      // Jobs run without the lock, so they can take time and the worker can queue more meanwhile.
      lock.unlock();
      job->fn();
      lock.lock();
      job->done = true;
      changed_.notify_all();
    }
    // done() is read under the lock: Wake() takes it too, so no change goes unseen.
    if (done()) break;
    changed_.wait(lock);
  }
  mode_ = Mode::Closed;
  // Jobs left over are marked cancelled, so the workers waiting on them return false.
  for (const auto& job : jobs_) job->cancelled = true;
  jobs_.clear();
  changed_.notify_all();
}

void TDrainingDispatcher::Wake() {
  std::lock_guard lock(mutex_);
  changed_.notify_all();
}

}  // namespace lk
