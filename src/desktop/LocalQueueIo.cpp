/*
 * Implements the deadline-bound socket reads and writes. Each call tries recv or send first and
 * waits in WaitFor only on EAGAIN; WaitFor polls the socket and the optional stop descriptor until
 * the shared deadline. ReadFull and WriteFull loop over partial transfers, so a caller gets either
 * every byte or a status saying why not. A close or reset by the peer maps to ioClosed.
 */
#include "desktop/LocalQueueIo.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace lk::lq {
namespace {

// Waits until fd is ready for events, the deadline passes or stop_fd becomes readable.
TIoStatus WaitFor(int fd, short events, TDeadline deadline, int stop_fd) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The time left is recomputed each round, so a wait after EINTR or an empty poll shrinks
    // instead of restarting.
    if (left.count() <= 0) return TIoStatus::ioTimeout;
    pollfd fds[2] = {{fd, events, 0}, {stop_fd, POLLIN, 0}};
    // The extra millisecond covers truncation to whole milliseconds: with 2.7 ms left, left is 2
    // and poll gets 3, so it does not return just before the deadline only to loop again.
    const int n = ::poll(fds, stop_fd >= 0 ? 2 : 1, static_cast<int>(left.count()) + 1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return TIoStatus::ioError;
    }
    if (n == 0) continue;  // the loop top decides whether the deadline has passed
    // A stop wins over data that became ready in the same round.
    if (stop_fd >= 0 && (fds[1].revents & POLLIN)) return TIoStatus::ioStopped;
    if (fds[0].revents) return TIoStatus::ioOk;  // readiness or an error the call reports
  }
}

}  // namespace

TIoStatus ReadSome(int fd, char* data, size_t size, size_t& got, TDeadline deadline,
                   int stop_fd) {
  got = 0;
  // Asking for zero bytes succeeds at once, since recv would return 0 and look like a close.
  if (size == 0) return TIoStatus::ioOk;
  for (;;) {
    const ssize_t n = ::recv(fd, data, size, 0);
    if (n > 0) {
      got = static_cast<size_t>(n);
      return TIoStatus::ioOk;
    }
    // recv returning 0 is an orderly close by the peer.
    if (n == 0) return TIoStatus::ioClosed;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      // A reset by the peer counts as a close, not as an error.
      return errno == ECONNRESET ? TIoStatus::ioClosed : TIoStatus::ioError;
    }
    if (const TIoStatus s = WaitFor(fd, POLLIN, deadline, stop_fd); s != TIoStatus::ioOk) return s;
  }
}

TIoStatus ReadFull(int fd, char* data, size_t size, TDeadline deadline, int stop_fd) {
  size_t done = 0;
  while (done < size) {
    size_t got = 0;
    const TIoStatus s = ReadSome(fd, data + done, size - done, got, deadline, stop_fd);
    if (s != TIoStatus::ioOk) return s;
    done += got;
  }
  return TIoStatus::ioOk;
}

TIoStatus WriteFull(int fd, const char* data, size_t size, TDeadline deadline, int stop_fd) {
  size_t done = 0;
  while (done < size) {
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE signal.
    const ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
    if (n >= 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EPIPE || errno == ECONNRESET) return TIoStatus::ioClosed;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return TIoStatus::ioError;
    if (const TIoStatus s = WaitFor(fd, POLLOUT, deadline, stop_fd); s != TIoStatus::ioOk) return s;
  }
  return TIoStatus::ioOk;
}

bool UnixAddress(const std::filesystem::path& file, sockaddr_un& address) {
  const std::string& name = file.native();
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // The name must be shorter than sun_path, so its last byte stays zero from the memset.
  if (name.empty() || name.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, name.data(), name.size());
  return true;
}

bool SetNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace lk::lq
