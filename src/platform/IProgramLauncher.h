#pragma once
// Starts a program or opens a document/address; never through a shell.
#include <string>

namespace lk {

class IProgramLauncher {
 public:
  virtual ~IProgramLauncher() = default;
  // An executable file is started directly (no arguments, detached); anything else is
  // handed to the desktop's opener (xdg-open). Returns whether the start succeeded.
  virtual bool Open(const std::string& path_or_url) = 0;
};

}  // namespace lk
