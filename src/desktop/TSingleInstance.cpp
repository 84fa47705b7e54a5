#include "desktop/TSingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "desktop/LocalQueueIo.h"
#include "desktop/TCommandLineOptions.h"
#include "i18n/MessageCatalogue.h"
#include "i18n/MsgBox.h"
#include "platform/Paths.h"

namespace lk {
namespace fs = std::filesystem;

namespace {

// A request is one short line; a client that sends more or stalls is dropped.
constexpr size_t kMaxRequest = 64;
constexpr std::chrono::milliseconds kRequestTimeout{2000};

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

fs::path TSingleInstance::DefaultDir() { return paths::RuntimeDir() / "LinkKeeper"; }

TSingleInstance::TSingleInstance(fs::path dir)
    : dir_(std::move(dir)),
      lock_file_(dir_ / "LinkKeeper.lock"),
      socket_file_(dir_ / "LinkKeeper.sock") {
  if (!paths::EnsureDir(dir_, 0700)) return;
  lock_fd_ = ::open(lock_file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd_ < 0) return;
  int rc;
  do {
    rc = ::flock(lock_fd_, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    other_runs_ = errno == EWOULDBLOCK;
    CloseFd(lock_fd_);
    return;
  }

  // We hold the lock, so a socket file left here belongs to an instance that is gone.
  sockaddr_un addr{};
  if (!lq::UnixAddress(socket_file_, addr)) return;
  ::unlink(socket_file_.c_str());
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return;
  if (::bind(listen_fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 8) != 0) {
    CloseFd(listen_fd_);
  }
}

TSingleInstance::~TSingleInstance() {
  if (listener_.joinable()) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(stop_fd_, &one, sizeof one);
    listener_.join();
  }
  CloseFd(stop_fd_);
  if (listen_fd_ >= 0) {
    CloseFd(listen_fd_);
    ::unlink(socket_file_.c_str());
  }
  CloseFd(lock_fd_);
}

bool TSingleInstance::CheckSecondStart(const TCommandLineOptions& options) {
  if (!other_runs_ || options.Multi) return false;
  MsgBox("LinkKeeper" + Messages().rsAppAlwaysRunning, "", TMsgKind::mkError, mbOK);
  SendRestore();
  return true;
}

bool TSingleInstance::SendRestore() const {
  sockaddr_un addr{};
  if (!lq::UnixAddress(socket_file_, addr)) return false;
  // Non-blocking: a full backlog or a hung first instance must not hang this start.
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  bool sent = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
    const std::string line = std::string(kRestoreMessage) + "\n";
    sent = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
  }
  ::close(fd);
  return sent;
}

bool TSingleInstance::StartListening(UiDispatcher& ui, std::function<void()> onRestore) {
  if (listen_fd_ < 0 || listener_.joinable()) return false;
  stop_fd_ = ::eventfd(0, EFD_CLOEXEC);
  if (stop_fd_ < 0) return false;
  listener_ = std::thread([this, &ui, cb = std::move(onRestore)] { Listen(ui, cb); });
  return true;
}

void TSingleInstance::Listen(UiDispatcher& ui, const std::function<void()>& onRestore) {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents & (POLLERR | POLLNVAL)) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) continue;
    // Posted before the close, so a client that sees the end of the connection knows
    // its request has been handed on.
    if (ReadRequest(client) && onRestore) ui.post(onRestore);
    ::close(client);
  }
}

// Reads one line of at most kMaxRequest bytes within kRequestTimeout; true when it is
// the restore request. A stop of the listener ends the wait at once.
bool TSingleInstance::ReadRequest(int fd) const {
  std::string text;
  char buffer[kMaxRequest];
  const auto deadline = std::chrono::steady_clock::now() + kRequestTimeout;
  while (text.size() < kMaxRequest && text.find('\n') == std::string::npos) {
    size_t got = 0;
    const lq::TIoStatus status =
        lq::ReadSome(fd, buffer, kMaxRequest - text.size(), got, deadline, stop_fd_);
    if (status == lq::TIoStatus::ioClosed) break;  // end of the request
    if (status != lq::TIoStatus::ioOk) return false;
    text.append(buffer, got);
  }
  const size_t end = text.find('\n');
  return std::string_view(text).substr(0, end) == kRestoreMessage;
}

}  // namespace lk
