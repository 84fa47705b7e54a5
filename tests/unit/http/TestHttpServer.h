#pragma once
// An in-process cpp-httplib server on 127.0.0.1 (any free port) that records every
// request it gets. Add routes through server() before Start().
#include <httplib.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lk::test {

struct RecordedRequest {
  std::string method;
  std::string path;
  httplib::Headers headers;
  std::string body;

  bool Has(const std::string& name) const { return headers.count(name) > 0; }
  // The header's value, empty when absent.
  std::string Header(const std::string& name) const;
};

class TestHttpServer {
 public:
  TestHttpServer();
  // For an httplib::SSLServer.
  explicit TestHttpServer(std::unique_ptr<httplib::Server> server);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  httplib::Server& server() { return *server_; }
  // Binds and serves; false when no port could be bound.
  bool Start();
  int port() const { return port_; }
  // scheme://127.0.0.1:port + path
  std::string Url(const std::string& path, const std::string& scheme = "http") const;

  std::vector<RecordedRequest> Requests() const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = -1;
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace lk::test
