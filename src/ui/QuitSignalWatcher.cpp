/*
 * Carries quit signals to the UI thread through a socket pair. The handler writes the signal
 * number as one byte into one end. A QSocketNotifier on the other end wakes the event loop, and
 * Drain passes each byte to the callback.
 */
#include "ui/QuitSignalWatcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace lk {
namespace {

int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Only async-signal-safe calls here: one byte naming the signal.
extern "C" void OnQuitSignal(int number) {
  // errno is kept because the handler may interrupt code that is about to read it.
  const int saved = errno;
  const char byte = static_cast<char>(number);
  if (g_pipe[0] >= 0) (void)::write(g_pipe[0], &byte, 1);
  errno = saved;
}

}  // namespace

QuitSignalWatcher::QuitSignalWatcher(std::function<void(int)> on_signal, QObject* parent)
    : QObject(parent), on_signal_(std::move(on_signal)) {
  // If the pair cannot be created, no handler is installed and the signals keep their default
  // effect.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) return;
  ::fcntl(g_pipe[0], F_SETFL, O_NONBLOCK);
  ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
  notifier_ = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : kSignals) ::sigaction(s, &action, nullptr);
}

QuitSignalWatcher::~QuitSignalWatcher() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) ::sigaction(s, &action, nullptr);
  // The handlers are reset before the descriptors are closed.
  if (g_pipe[0] >= 0) {
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
  }
}

void QuitSignalWatcher::Drain() {
  char bytes[16];
  for (;;) {
    // Both ends are non-blocking, so this loop stops once nothing is left instead of waiting for
    // more bytes.
    const ssize_t n = ::read(g_pipe[1], bytes, sizeof(bytes));
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (on_signal_) on_signal_(static_cast<unsigned char>(bytes[i]));
    }
  }
}

}  // namespace lk
