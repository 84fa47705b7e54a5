/*
 * Runs a loopback TCP listener on a background thread that serves one connection at a time. Serve
 * waits on the listener and accepts; Handle reads until a blank line ends the request head, counts
 * it, sends the fixed reply, then resets, closes or holds the connection. Every wait goes through
 * WaitReadable, which also watches a self-pipe, so the destructor's byte wakes any blocked poll
 * before descriptors close. requests_ is shared with test threads under mutex_, and request_seen_
 * wakes WaitForRequest.
 */
#include "RawSocketServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace lk::test {

RawSocketServer::RawSocketServer(std::string reply, Then then)
    : reply_(std::move(reply)), then_(then) {
  if (::pipe(stop_pipe_) != 0) throw std::runtime_error("pipe failed");
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname then reads the chosen one back into addr
  // for port_.
  addr.sin_port = 0;
  socklen_t length = sizeof addr;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_, 8) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port_ = ntohs(addr.sin_port);
  // Started last, once port_ and every descriptor are set, because Serve reads them without
  // locking.
  thread_ = std::thread([this] { Serve(); });
}

RawSocketServer::~RawSocketServer() {
  (void)::write(stop_pipe_[1], "x", 1);
  thread_.join();
  ::close(listener_);
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
}

std::string RawSocketServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

bool RawSocketServer::WaitForRequest(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return request_seen_.wait_for(lock, timeout, [this] { return requests_ > 0; });
}

int RawSocketServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool RawSocketServer::WaitReadable(int fd) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) return false;
    // The stop is checked before the fd, so a busy connection cannot keep the loop alive once the
    // pipe holds its byte.
    if (fds[1].revents) return false;
    if (fds[0].revents) return true;
  }
}

void RawSocketServer::Serve() {
  while (WaitReadable(listener_)) {
    int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    Handle(connection);
  }
}

void RawSocketServer::Handle(int connection) {
  // Read up to the end of the request head (bounded; a body is left unread).
  std::string head;
  char buffer[4096];
  bool stopping = false;
  // Stops at the blank line or after 64 KiB; a longer head is never counted or answered.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    if (!WaitReadable(connection)) {
      stopping = true;
      break;
    }
    ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    head.append(buffer, static_cast<size_t>(n));
  }
  // A stop or a client gone mid-head gets no reply, only the close.
  if (!stopping && head.find("\r\n\r\n") != std::string::npos) {
    {
      std::lock_guard lock(mutex_);
      ++requests_;
    }
    request_seen_.notify_all();
    // MSG_NOSIGNAL turns a send to a vanished peer into an error return instead of SIGPIPE.
    if (!reply_.empty()) (void)::send(connection, reply_.data(), reply_.size(), MSG_NOSIGNAL);
    // Holding ends when the client hangs up or the server stops.
    while (then_ == Then::Hold && WaitReadable(connection) &&
           ::recv(connection, buffer, sizeof buffer, 0) > 0) {
    }
    if (then_ == Then::Reset) {
      // l_onoff 1 with l_linger 0 makes close drop unsent data and send RST instead of FIN.
      linger hard{1, 0};
      ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
  }
  ::close(connection);
}

}  // namespace lk::test
