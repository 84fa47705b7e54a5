/*
 * Runs a callback on the UI thread at a set interval, with the time counted on a worker thread.
 * Each setter stores its value and calls Apply, which starts the thread once and publishes
 * running_, the interval, the step and a new generation_ under mutex_. Run sums step-long waits
 * and invokes Fire when the sum reaches the interval. A new generation resets the sum, so each
 * setter restarts the count, and the destructor stops and joins the thread.
 */
#include "lan/TMyTimer32.h"

#include <chrono>

namespace lk {

TMyTimer32::TMyTimer32(UiDispatcher& ui) : ui_(ui) {}

TMyTimer32::~TMyTimer32() {
  enabled_ = false;
  if (thread_.joinable()) {
    thread_.request_stop();  // also releases a thread waiting for the UI thread
    changed_.notify_all();
    thread_.join();
  }
}

uint32_t TMyTimer32::StepFor(uint32_t interval) {
  if (interval < 500) return interval;
  if (interval % 500 == 0) return 500;
  return interval / (interval / 500);
}

void TMyTimer32::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Apply();
}

void TMyTimer32::SetInterval(uint32_t interval) {
  if (interval != interval_) {
    interval_ = interval;
    step_ = StepFor(interval);
  }
  Apply();
}

void TMyTimer32::SetOnTimer(std::function<void()> onTimer) {
  onTimer_ = std::move(onTimer);
  Apply();
}

void TMyTimer32::Apply() {
  const bool run = enabled_ && interval_ > 0 && onTimer_;
  if (run && !thread_.joinable()) {
    thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
  }
  {
    std::lock_guard lock(mutex_);
    running_ = run;
    threadInterval_ = interval_;
    threadStep_ = step_;
    ++generation_;
  }
  changed_.notify_all();
}

void TMyTimer32::Run(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  uint64_t seen = generation_;
  uint32_t sum = 0;
  while (!stop.stop_requested()) {
    // Paused: waits here, never while the UI thread runs the callback.
    if (!changed_.wait(lock, stop, [&] { return running_; })) break;
    if (seen != generation_) {
      seen = generation_;
      sum = 0;
    }
    const auto step = std::chrono::milliseconds(threadStep_);
    if (changed_.wait_for(lock, stop, step, [&] { return seen != generation_; })) continue;
    if (stop.stop_requested()) break;
    sum += threadStep_;
    // Interval 1200 has step 600: two waits make sum 1200 and the tick fires. A pause or any
    // setter resets sum on the next pass.
    if (sum < threadInterval_) continue;
    sum = 0;
    lock.unlock();
    ui_.invoke([this] { Fire(); }, stop);
    lock.lock();
  }
}

void TMyTimer32::Fire() {
  // Checked again here because SetEnabled(false) may arrive after the thread has already decided
  // to fire.
  if (enabled_ && onTimer_) {
    try {
      onTimer_();
    } catch (...) {
      // A failing handler must not end the timer.
    }
  }
}

}  // namespace lk
