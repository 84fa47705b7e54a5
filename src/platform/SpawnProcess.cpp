/*
 * Starts a child process with posix_spawn. The code builds a null-terminated argv, resets the
 * child's signal mask and signal dispositions, and can put the child in a new session. It closes
 * all descriptors from 3 up and may change the working folder. It then spawns directly or by PATH
 * search and returns 0 or an errno value.
 */
#include "platform/SpawnProcess.h"

#include <signal.h>
#include <spawn.h>

#include <cerrno>

extern char** environ;

namespace lk {

int SpawnProcess(const std::vector<std::string>& args, const TSpawnOptions& options, pid_t& pid) {
  // An empty args list or an empty program name answers ENOENT without spawning.
  if (args.empty() || args.front().empty()) return ENOENT;
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  if (int e = posix_spawnattr_init(&attr)) return e;
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  // SIGKILL and SIGSTOP are left out because their handling cannot be changed.
  sigfillset(&defaults);
  sigdelset(&defaults, SIGKILL);
  sigdelset(&defaults, SIGSTOP);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (options.NewSession) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attr, flags);

  posix_spawn_file_actions_t actions;
  if (int e = posix_spawn_file_actions_init(&actions)) {
    posix_spawnattr_destroy(&attr);
    return e;
  }
  int e = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (e == 0 && !options.WorkingFolder.empty()) {
    e = posix_spawn_file_actions_addchdir_np(&actions, options.WorkingFolder.c_str());
  }
  if (e == 0) {
    e = options.SearchPath
            ? ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ)
            : ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  }
  // Both objects are destroyed on every path after a successful init, whatever e holds.
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return e;
}

}  // namespace lk
