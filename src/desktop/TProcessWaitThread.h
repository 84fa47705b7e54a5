#pragma once
// Waits on its own thread until a child process ends, reaps it and calls the end handler
// there. Destruction stops the wait (the process may keep running) and joins.
#include <sys/types.h>

#include <functional>
#include <thread>

#include "desktop/LocalQueueFd.h"

namespace lk {

class TProcessWaitThread {
 public:
  TProcessWaitThread(pid_t pid, std::function<void()> on_end);
  ~TProcessWaitThread();
  TProcessWaitThread(const TProcessWaitThread&) = delete;
  TProcessWaitThread& operator=(const TProcessWaitThread&) = delete;

  // The wait status from waitpid; valid once the end handler has run.
  int ExitStatus() const { return status_; }

 private:
  void Run();
  bool Reaped();  // true once waitpid has collected the process

  const pid_t pid_;
  std::function<void()> onEnd_;
  int status_ = 0;
  lq::LocalQueueFd stopFd_;
  std::thread thread_;
};

}  // namespace lk
