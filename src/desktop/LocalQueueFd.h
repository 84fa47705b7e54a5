/*
 * Move-only owner of one file descriptor, with -1 meaning none. reset closes the held descriptor
 * before taking another, and release hands it over without closing it. Moving leaves the source at
 * -1, so the descriptor is closed once.
 */
#pragma once
// Owns one file descriptor of the queue facility; closes it once.
#include <unistd.h>

#include <utility>

namespace lk::lq {

class LocalQueueFd {
 public:
  LocalQueueFd() = default;
  explicit LocalQueueFd(int fd) : fd_(fd) {}
  ~LocalQueueFd() { reset(); }
  LocalQueueFd(LocalQueueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  LocalQueueFd& operator=(LocalQueueFd&& other) noexcept {
    // Without this check a self-move would close the descriptor it keeps.
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  LocalQueueFd(const LocalQueueFd&) = delete;
  LocalQueueFd& operator=(const LocalQueueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace lk::lq
