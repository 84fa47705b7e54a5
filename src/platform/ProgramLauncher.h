#pragma once
// IProgramLauncher for Linux: an executable file is spawned directly (no shell, no
// arguments, in its own session, descriptors above stderr closed); anything else goes
// as the one argument to the desktop's opener. Children are reaped in the background,
// so none is left as a zombie.
#include <string>

#include "platform/IProgramLauncher.h"

namespace lk {

class ProgramLauncher final : public IProgramLauncher {
 public:
  // opener: the program handed documents and addresses, looked up on PATH when it has
  // no slash. Tests put a script of their own here.
  explicit ProgramLauncher(std::string opener = "xdg-open");

  // path_or_url: Windows-1252 text.
  bool Open(const std::string& path_or_url) override;

  const std::string& Opener() const { return opener_; }

 private:
  std::string opener_;
};

}  // namespace lk
