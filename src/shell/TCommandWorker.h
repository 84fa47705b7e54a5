#pragma once
// Runs the router commands (connect, disconnect, user-defined actions) off the UI
// thread, one at a time in the order they were asked for, so a slow router never
// freezes the window.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace lk {

class TCommandWorker {
 public:
  using TCommand = std::function<void()>;

  // progress runs on the worker after each command and once when the worker ends, so an
  // owner waiting for it can look again.
  explicit TCommandWorker(std::function<void()> progress = {});
  // Finishes the queued commands, then joins.
  ~TCommandWorker();
  TCommandWorker(const TCommandWorker&) = delete;
  TCommandWorker& operator=(const TCommandWorker&) = delete;

  // Any thread. False (command dropped) once Finish was called.
  bool Queue(TCommand command);
  // No further commands: the worker ends when the queue has run empty.
  void Finish();
  // True once the worker ended after Finish.
  bool Finished() const;
  // Commands queued or running.
  size_t Outstanding() const;
  // Waits for the worker's end (call Finish first).
  void Join();

  std::thread::id ThreadId() const { return thread_.get_id(); }

 private:
  void Run(std::stop_token stop);

  std::function<void()> progress_;
  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<TCommand> queue_;
  bool running_ = false;
  bool finishing_ = false;
  bool finished_ = false;
  std::jthread thread_;  // last: starts after the fields exist
};

}  // namespace lk
