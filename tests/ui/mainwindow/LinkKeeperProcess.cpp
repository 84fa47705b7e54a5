/*
 * Starts a program as a child with posix_spawn, with the test's own environment except for
 * variables the caller replaces, and keeps the child's wait status. Running and WaitForExit both
 * go through Reap, which stores the status once waitpid collects the child, so later calls answer
 * from the stored value. WaitForExit waits by polling a pid file descriptor for at most the
 * timeout. The destructor kills and collects a child that has not been collected yet.
 */
#include "LinkKeeperProcess.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

extern char** environ;

namespace lk::test {
namespace {

// Everything before the first '='; the whole entry when there is none.
std::string_view VariableName(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// True when some caller entry sets a variable of the same name as this inherited one.
bool Overridden(std::string_view entry, const std::vector<std::string>& env) {
  for (const std::string& e : env) {
    if (VariableName(e) == VariableName(entry)) return true;
  }
  return false;
}

}  // namespace

std::filesystem::path LinkKeeperProgram() {
  const char* bin_dir = std::getenv("LK_BIN_DIR");
  if (bin_dir == nullptr) return {};
  return std::filesystem::path(bin_dir) / "linkkeeper";
}

LinkKeeperProcess::LinkKeeperProcess(const std::filesystem::path& program,
                                     const std::vector<std::string>& args,
                                     const std::vector<std::string>& env) {
  // envp points into these strings, so the vector is filled completely before any pointer is
  // taken.
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    if (!Overridden(*e, env)) env_text.emplace_back(*e);
  }
  // Replacements go after the inherited entries whose names they dropped.
  env_text.insert(env_text.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_text{program.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  // A failed spawn leaves pid -1, which every other member treats as never started.
  if (posix_spawn(&pid_, argv_text[0].c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
    pid_ = -1;
  }
}

LinkKeeperProcess::~LinkKeeperProcess() {
  // Only a child not yet collected is killed, then waited for so it does not remain a zombie.
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

// Non-blocking: false once the child is collected.
bool LinkKeeperProcess::Running() { return pid_ > 0 && !Reap(false); }

std::optional<int> LinkKeeperProcess::WaitForExit(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  // Already collected, or ended by now.
  if (Reap(false)) return status_;
  // A pid file descriptor becomes readable when the process ends.
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  // Without a pid descriptor the call gives no status and does not wait.
  if (fd < 0) return std::nullopt;
  pollfd p{fd, POLLIN, 0};
  const int ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
  ::close(fd);
  // Readable means ended, so the blocking collect returns at once; on timeout status_ stays empty.
  if (ready == 1) Reap(true);
  return status_;
}

bool LinkKeeperProcess::Reap(bool block) {
  if (status_) return true;
  // waitpid(-1) would reap any child of the test program.
  if (pid_ <= 0) return false;
  int status = 0;
  // Only a return of this pid stores the raw status; 0 (still running) or -1 leave it empty.
  if (::waitpid(pid_, &status, block ? 0 : WNOHANG) == pid_) status_ = status;
  return status_.has_value();
}

}  // namespace lk::test
