/*
 * Makes a unique folder with mkdtemp and removes the whole tree when the TempDir goes away.
 * ScopedXdgHome builds config and run folders inside its own TempDir and remembers any
 * XDG_CONFIG_HOME and XDG_RUNTIME_DIR already set. It points both variables at its folders and,
 * when it ends, restores the old values or unsets them.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace lk::test {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "lk-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, so pattern holds the created folder's path
  // afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  fs::remove_all(path_, ec);
}

fs::path TempDir::write(const std::string& name, const std::string& bytes) const {
  fs::path file = path_ / name;
  // Parent folders named in name are created first, so a name such as "sub/file.txt" works.
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file;
}

std::string TempDir::read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

ScopedXdgHome::ScopedXdgHome() : config_(dir_.path() / "config"), runtime_(dir_.path() / "run") {
  fs::create_directories(config_);
  fs::create_directories(runtime_);
  // The run folder is made owner-only, replacing whatever mode the umask gave it.
  fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
  if (const char* v = std::getenv("XDG_CONFIG_HOME")) {
    had_config_ = true;
    old_config_ = v;
  }
  if (const char* v = std::getenv("XDG_RUNTIME_DIR")) {
    had_runtime_ = true;
    old_runtime_ = v;
  }
  ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
}

// The body runs before the member dir_ is destroyed, so the variables are reset while the folders
// still exist.
ScopedXdgHome::~ScopedXdgHome() {
  if (had_config_) ::setenv("XDG_CONFIG_HOME", old_config_.c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");
  if (had_runtime_) ::setenv("XDG_RUNTIME_DIR", old_runtime_.c_str(), 1);
  else ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace lk::test
