#pragma once
// Starts a program directly, never through a shell.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lk {

struct TSpawnOptions {
  // Look args[0] up on PATH when it has no slash.
  bool SearchPath = false;
  // Its own session: the child outlives us and a terminal's ^C.
  bool NewSession = false;
  // The child's working folder; empty keeps ours.
  std::filesystem::path WorkingFolder;
};

// Spawns args[0] with args (args[0] included) and our environment. The child starts with
// default signal handling, an empty signal mask and only stdin, stdout and stderr of our
// descriptors: the instance lock and sockets must not leak into it. Returns 0 with the
// child's pid in pid, or an errno value. The caller reaps the child.
int SpawnProcess(const std::vector<std::string>& args, const TSpawnOptions& options, pid_t& pid);

}  // namespace lk
