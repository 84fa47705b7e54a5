#include "TestHttpServer.h"

#include <chrono>

namespace lk::test {

std::string RecordedRequest::Header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

TestHttpServer::TestHttpServer() : TestHttpServer(std::make_unique<httplib::Server>()) {}

TestHttpServer::TestHttpServer(std::unique_ptr<httplib::Server> server)
    : server_(std::move(server)) {
  // Recorded after the handler (the body has been read by then) but before the answer
  // goes out, so a request is on the list once its client has the answer.
  server_->set_post_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    std::lock_guard lock(mutex_);
    requests_.push_back({req.method, req.target, req.headers, req.body});
  });
}

TestHttpServer::~TestHttpServer() {
  if (!thread_.joinable()) return;
  // stop() only takes effect once the accept loop runs; there is no ready signal.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  server_->stop();
  thread_.join();
}

bool TestHttpServer::Start() {
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return false;
  // The socket listens already, so clients may connect before the loop accepts.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  return true;
}

std::string TestHttpServer::Url(const std::string& path, const std::string& scheme) const {
  return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<RecordedRequest> TestHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace lk::test
