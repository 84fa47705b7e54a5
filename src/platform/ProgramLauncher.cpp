#include "platform/ProgramLauncher.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Ansi.h"

extern char** environ;

namespace lk {
namespace {

// An existing regular file that someone may execute.
bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) return false;
  if ((info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0) return false;
  return ::access(path.c_str(), X_OK) == 0;
}

// Spawns argv[0] with the given arguments, no shell involved. search: look the program
// up on PATH. The child gets its own session (it outlives us and a terminal's ^C),
// default signal handling and mask, and only stdin, stdout and stderr of ours: the
// instance lock and sockets must not leak into it.
bool Spawn(const std::vector<std::string>& args, bool search) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return false;
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigfillset(&defaults);
  sigdelset(&defaults, SIGKILL);
  sigdelset(&defaults, SIGSTOP);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    posix_spawnattr_destroy(&attr);
    return false;
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  pid_t pid = 0;
  const int rc = search ? ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ)
                        : ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return false;

  // Reap it whenever it ends; if SIGCHLD is ignored the kernel already does and
  // waitpid just fails with ECHILD.
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread for the reaper: the program still started; a zombie stays until we end.
  }
  return true;
}

}  // namespace

ProgramLauncher::ProgramLauncher(std::string opener) : opener_(std::move(opener)) {}

bool ProgramLauncher::Open(const std::string& path_or_url) {
  if (path_or_url.empty()) return false;
  const std::string native = ansi::ToPath(path_or_url).string();
  if (IsExecutableFile(native)) return Spawn({native}, false);
  if (opener_.empty()) return false;
  return Spawn({opener_, native}, opener_.find('/') == std::string::npos);
}

}  // namespace lk
