#include "platform/LoopDispatcher.h"

#include <algorithm>

namespace lk {

LoopDispatcher::LoopDispatcher() : ui_thread_(std::this_thread::get_id()) {}

LoopDispatcher::~LoopDispatcher() { shutdown(); }

bool LoopDispatcher::invoke(std::function<void()> fn, std::stop_token stop) {
  if (onUiThread()) {
    fn();
    return true;
  }
  auto waiter = std::make_shared<Waiter>();
  // Made before the lock is taken: it runs at once when stop was already requested.
  std::stop_callback wake(stop, [this] {
    std::lock_guard guard(mutex_);
    finished_.notify_all();
  });
  std::unique_lock lock(mutex_);
  if (shut_down_ || stop.stop_requested()) return false;
  queue_.push_back(Job{std::move(fn), waiter});
  queued_.notify_all();
  if (wake_hook_) {
    // Foreign code runs without our lock; the job is queued, so a quick UI thread may
    // already finish it meanwhile, which the wait below sees.
    lock.unlock();
    wake_hook_();
    lock.lock();
  }
  finished_.wait(lock, [&] {
    return waiter->done || ((shut_down_ || stop.stop_requested()) && !waiter->running);
  });
  if (!waiter->done) waiter->cancelled = true;  // the UI thread will skip it
  return waiter->done;
}

void LoopDispatcher::post(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    if (shut_down_) return;
    queue_.push_back(Job{std::move(fn), nullptr});
    queued_.notify_all();
  }
  if (wake_hook_) wake_hook_();  // outside the lock: foreign code
}

size_t LoopDispatcher::processPending() {
  std::deque<Job> jobs;
  {
    std::lock_guard lock(mutex_);
    jobs.swap(queue_);
  }
  size_t ran = 0;
  for (auto& job : jobs) {
    if (job.waiter) {
      std::lock_guard lock(mutex_);
      if (job.waiter->cancelled) continue;
      job.waiter->running = true;
    }
    job.fn();
    ++ran;
    if (job.waiter) {
      std::lock_guard lock(mutex_);
      job.waiter->running = false;
      job.waiter->done = true;
      finished_.notify_all();
    }
  }
  return ran;
}

bool LoopDispatcher::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  // done() may turn true without anything being queued (a worker's own flag), so the
  // wait is sliced to look at it again soon.
  constexpr auto kSlice = std::chrono::milliseconds(5);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    processPending();
    if (done()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    std::unique_lock lock(mutex_);
    if (queue_.empty()) queued_.wait_until(lock, std::min(deadline, now + kSlice));
  }
}

void LoopDispatcher::run() {
  for (;;) {
    processPending();
    std::unique_lock lock(mutex_);
    queued_.wait(lock, [&] { return quit_ || shut_down_ || !queue_.empty(); });
    if (quit_ || shut_down_) {
      quit_ = false;
      return;
    }
  }
}

void LoopDispatcher::quit() {
  std::lock_guard lock(mutex_);
  quit_ = true;
  queued_.notify_all();
}

void LoopDispatcher::shutdown() {
  std::lock_guard lock(mutex_);
  shut_down_ = true;
  queue_.clear();
  queued_.notify_all();
  finished_.notify_all();
}

}  // namespace lk
