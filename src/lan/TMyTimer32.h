#pragma once
// A timer that counts on a thread of its own in steps of at most 999 ms and runs
// OnTimer on the UI thread. Missed ticks are not caught up.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/UiDispatcher.h"

namespace lk {

class TMyTimer32 {
 public:
  explicit TMyTimer32(UiDispatcher& ui);
  ~TMyTimer32();
  TMyTimer32(const TMyTimer32&) = delete;
  TMyTimer32& operator=(const TMyTimer32&) = delete;

  // The step for an interval: the interval itself below 500 ms, else the interval
  // divided into whole steps of 500..999 ms (1700 gives 566, 30000 gives 500).
  static uint32_t StepFor(uint32_t interval);

  // UI thread only. Each change applies at once and restarts the count.
  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled_; }
  void SetInterval(uint32_t interval);
  uint32_t Interval() const { return interval_; }
  uint32_t Step() const { return step_; }
  void SetOnTimer(std::function<void()> onTimer);

 private:
  void Apply();
  void Run(std::stop_token stop);
  void Fire();  // UI thread

  UiDispatcher& ui_;
  bool enabled_ = false;
  uint32_t interval_ = 1000;
  uint32_t step_ = 500;
  std::function<void()> onTimer_;

  std::mutex mutex_;
  std::condition_variable_any changed_;
  bool running_ = false;     // guarded by mutex_: the thread counts
  uint64_t generation_ = 0;  // guarded by mutex_: bumped by every change
  uint32_t threadInterval_ = 0;
  uint32_t threadStep_ = 0;
  std::jthread thread_;
};

}  // namespace lk
