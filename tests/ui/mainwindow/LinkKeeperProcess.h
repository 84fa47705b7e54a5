#pragma once
// build/bin/linkkeeper as a child process of a test: started with its own arguments and
// environment, waited for with a bound, killed when the test lets go of it early.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lk::test {

// $LK_BIN_DIR/linkkeeper; empty when LK_BIN_DIR is not set.
std::filesystem::path LinkKeeperProgram();

class LinkKeeperProcess {
 public:
  // Runs program with args in this process's environment (so in the test's XDG folders);
  // each "NAME=value" of env replaces the inherited variable of that name.
  LinkKeeperProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                    const std::vector<std::string>& env);
  ~LinkKeeperProcess();
  LinkKeeperProcess(const LinkKeeperProcess&) = delete;
  LinkKeeperProcess& operator=(const LinkKeeperProcess&) = delete;

  // The child's id; -1 when it could not be started.
  pid_t pid() const { return pid_; }
  bool Running();
  // The wait status once the program ended within timeout.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);

 private:
  bool Reap(bool block);

  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace lk::test
