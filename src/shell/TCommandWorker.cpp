#include "shell/TCommandWorker.h"

namespace lk {

TCommandWorker::TCommandWorker(std::function<void()> progress)
    : progress_(std::move(progress)), thread_([this](std::stop_token stop) { Run(stop); }) {}

TCommandWorker::~TCommandWorker() {
  Finish();
  Join();
}

bool TCommandWorker::Queue(TCommand command) {
  {
    std::lock_guard lock(mutex_);
    if (finishing_) return false;
    queue_.push_back(std::move(command));
  }
  wake_.notify_all();
  return true;
}

void TCommandWorker::Finish() {
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  wake_.notify_all();
}

bool TCommandWorker::Finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

size_t TCommandWorker::Outstanding() const {
  std::lock_guard lock(mutex_);
  return queue_.size() + (running_ ? 1 : 0);
}

void TCommandWorker::Join() {
  if (thread_.joinable()) thread_.join();
}

void TCommandWorker::Run(std::stop_token stop) {
  for (;;) {
    TCommand command;
    {
      std::unique_lock lock(mutex_);
      // A stop request (only from the thread's own destruction, after Finish) still
      // lets the queue run empty: a command asked for before the end is sent.
      wake_.wait(lock, stop, [this] { return !queue_.empty() || finishing_; });
      if (queue_.empty()) {
        finished_ = true;
        break;
      }
      command = std::move(queue_.front());
      queue_.pop_front();
      running_ = true;
    }
    // A failing command must not take the worker (and every later command) with it.
    try {
      command();
    } catch (...) {
    }
    {
      std::lock_guard lock(mutex_);
      running_ = false;
    }
    if (progress_) progress_();
  }
  if (progress_) progress_();
}

}  // namespace lk
