#pragma once
// A scripted HTTP service on 127.0.0.1 (a free port) standing in for the dynamic-DNS
// update endpoint, the SMS gateway or a proxy. Records every request; answers from a
// queue (then the standing answer); a "hang" answer holds the request until Release.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace lk::test {

struct ServiceHit {
  std::string Target;  // request target as sent ("/nic/update?..." or an absolute URL)
  std::string Path;
  std::vector<std::pair<std::string, std::string>> Headers;
  std::chrono::steady_clock::time_point At;

  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
};

struct ServiceAnswer {
  int Status = 200;
  std::string Body;
  bool Hang = false;  // hold the request until Release() or the fake stops
};

class FakeService {
 public:
  FakeService();
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  int Port() const { return port_; }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void Queue(ServiceAnswer answer);
  void SetStanding(ServiceAnswer answer);
  void Release();

  std::vector<ServiceHit> Hits() const;
  // Waits (bounded) until at least n requests have arrived; false on time-out.
  bool WaitForHits(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::deque<ServiceAnswer> queue_;
  ServiceAnswer standing_;
  std::vector<ServiceHit> hits_;
  bool released_ = false;
};

}  // namespace lk::test
