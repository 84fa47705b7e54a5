/*
 * A cpp-httplib server that answers GET on any path from a background thread. Under one mutex, the
 * handler records each request as a ServiceHit with its arrival time, takes the next queued answer
 * or else the standing one, and notifies hit waiters. A Hang answer then waits on the same
 * condition variable for released_. released_ is never reset, so after one Release every later
 * Hang answer returns at once. The destructor releases before stopping, so a hanging handler
 * cannot block the join.
 */
#include "fakes/FakeService.h"

#include <httplib.h>

#include <stdexcept>

#include "platform/Ansi.h"

namespace lk::test {

std::string ServiceHit::Header(const std::string& name) const {
  for (const auto& [key, value] : Headers)
    if (ansi::SameText(key, name)) return value;
  return {};
}

bool ServiceHit::HasHeader(const std::string& name) const {
  for (const auto& [key, value] : Headers)
    if (ansi::SameText(key, name)) return true;
  return false;
}

FakeService::FakeService() : server_(std::make_unique<httplib::Server>()) {
  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    ServiceAnswer answer;
    {
      std::unique_lock lock(mutex_);
      ServiceHit hit;
      hit.Target = req.target;
      hit.Path = req.path;
      for (const auto& [key, value] : req.headers) hit.Headers.emplace_back(key, value);
      hit.At = std::chrono::steady_clock::now();
      hits_.push_back(std::move(hit));
      if (!queue_.empty()) {
        // Copied before popping, so later Queue or SetStanding calls cannot change this answer.
        answer = queue_.front();
        queue_.pop_front();
      } else {
        answer = standing_;
      }
      changed_.notify_all();
      // The wait gives up the mutex while blocked, so Queue, Hits and Release still run during a
      // hang.
      if (answer.Hang) changed_.wait(lock, [this] { return released_; });
    }
    res.status = answer.Status;
    res.set_content(answer.Body, "text/plain");
  };
  server_->Get(".*", handler);
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("fake service: bind failed");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Debian's httplib has no wait_until_ready(). stop() before the loop runs would be
  // lost and leave the loop running for ever, so wait until it runs (bounded).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  if (!server_->is_running()) {
    server_->stop();
    thread_.detach();
    // Releasing the pointer leaks the server instead of destroying it under the loop.
    server_.release();  // the detached loop may still use it
    throw std::runtime_error("fake service: did not start");
  }
}

FakeService::~FakeService() {
  Release();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void FakeService::Queue(ServiceAnswer answer) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(answer));
}

void FakeService::SetStanding(ServiceAnswer answer) {
  std::lock_guard lock(mutex_);
  standing_ = std::move(answer);
}

void FakeService::Release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  changed_.notify_all();
}

std::vector<ServiceHit> FakeService::Hits() const {
  std::lock_guard lock(mutex_);
  return hits_;
}

bool FakeService::WaitForHits(size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return hits_.size() >= n; });
}

}  // namespace lk::test
