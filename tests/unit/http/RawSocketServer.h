#pragma once
// A bare TCP server on 127.0.0.1 (any free port) for failures an HTTP server library
// will not produce: it reads each request head, sends a fixed reply (possibly partial
// or none), then resets the connection, closes it, or holds it open unanswered.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace lk::test {

class RawSocketServer {
 public:
  enum class Then {
    Reset,  // close with SO_LINGER 0: the peer sees ECONNRESET
    Close,  // orderly close (FIN)
    Hold,   // keep the connection open and silent until the client hangs up or the server goes
  };

  RawSocketServer(std::string reply, Then then);
  ~RawSocketServer();
  RawSocketServer(const RawSocketServer&) = delete;
  RawSocketServer& operator=(const RawSocketServer&) = delete;

  int port() const { return port_; }
  std::string Url(const std::string& path = "/") const;
  // Waits until a complete request head has arrived; false after the timeout.
  bool WaitForRequest(std::chrono::milliseconds timeout);
  int Requests() const;

 private:
  void Serve();
  void Handle(int connection);
  // Waits until fd is readable; false when the server is stopping.
  bool WaitReadable(int fd);

  std::string reply_;
  Then then_;
  int listener_ = -1;
  int stop_pipe_[2] = {-1, -1};
  int port_ = -1;
  mutable std::mutex mutex_;
  std::condition_variable request_seen_;
  int requests_ = 0;
  std::thread thread_;
};

}  // namespace lk::test
