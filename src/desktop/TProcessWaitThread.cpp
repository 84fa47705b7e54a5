#include "desktop/TProcessWaitThread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace lk {
namespace {

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

}  // namespace

TProcessWaitThread::TProcessWaitThread(pid_t pid, std::function<void()> on_end)
    : pid_(pid), onEnd_(std::move(on_end)), stopFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  thread_ = std::thread([this] { Run(); });
}

TProcessWaitThread::~TProcessWaitThread() {
  if (stopFd_.valid()) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(stopFd_.get(), &one, sizeof(one));
  }
  if (thread_.joinable()) thread_.join();
}

bool TProcessWaitThread::Reaped() {
  for (;;) {
    const pid_t r = ::waitpid(pid_, &status_, WNOHANG);
    if (r == pid_) return true;
    if (r < 0 && errno == EINTR) continue;
    // ECHILD: somebody else reaped it; it has ended all the same.
    return r < 0;
  }
}

void TProcessWaitThread::Run() {
  // A pid descriptor becomes readable when the process ends, so the wait can also watch
  // the stop descriptor; without one (old kernels) the state is looked at ten times a
  // second.
  lq::LocalQueueFd pidfd(OpenPidFd(pid_));
  for (;;) {
    if (Reaped()) break;
    pollfd fds[2] = {{stopFd_.get(), POLLIN, 0}, {pidfd.get(), POLLIN, 0}};
    const int n = ::poll(fds, pidfd.valid() ? 2 : 1, pidfd.valid() ? -1 : 100);
    if (n < 0 && errno != EINTR) return;
    if (n > 0 && (fds[0].revents & POLLIN)) return;
  }
  if (onEnd_) onEnd_();
}

}  // namespace lk
