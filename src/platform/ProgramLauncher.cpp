#include "platform/ProgramLauncher.h"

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
#include "platform/SpawnProcess.h"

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

// Spawns args[0] with args, detached into its own session, and reaps it in the background.
bool Spawn(const std::vector<std::string>& args, bool search) {
  TSpawnOptions options;
  options.SearchPath = search;
  options.NewSession = true;
  pid_t pid = 0;
  if (SpawnProcess(args, options, pid) != 0) return false;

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
