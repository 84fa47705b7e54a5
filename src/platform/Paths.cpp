/*
 * Finds the program's folders: the executable through /proc/self/exe, the XDG config and data
 * bases from the environment with home-relative fallbacks, and a runtime folder. HomeDir tries
 * HOME, then the password database, then /tmp. RuntimeDir makes its /tmp fallback through
 * EnsureDir, which creates the last folder with the given mode or accepts an existing one only
 * when it is a real folder owned by the current user.
 */
#include "platform/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace lk::paths {
namespace fs = std::filesystem;

namespace {

fs::path HomeDir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

// An XDG base folder: the variable when it holds an absolute path, else fallback below home.
fs::path XdgHome(const char* variable, const fs::path& fallback) {
  const char* xdg = std::getenv(variable);
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return xdg;
  return HomeDir() / fallback;
}

}  // namespace

fs::path ExecutablePath() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

fs::path AppDir() {
  const fs::path exe = ExecutablePath();
  std::error_code ec;
  fs::path dir = exe.empty() ? fs::current_path(ec) : exe.parent_path();
  // Appending an empty part adds the trailing separator: /usr/bin/lk gives /usr/bin/.
  return dir / "";
}

fs::path ConfigHome() { return XdgHome("XDG_CONFIG_HOME", ".config"); }

fs::path DataHome() { return XdgHome("XDG_DATA_HOME", fs::path(".local") / "share"); }

fs::path ConfigDir() { return ConfigHome() / "LinkKeeper"; }

fs::path RuntimeDir() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return xdg;
  fs::path dir = fs::path("/tmp") / ("linkkeeper-" + std::to_string(getuid()));
  EnsureDir(dir, 0700);
  return dir;
}

bool EnsureDir(const fs::path& dir, unsigned mode) {
  std::error_code ec;
  // Parents get the default mode; only the last part gets mode.
  if (dir.has_parent_path()) fs::create_directories(dir.parent_path(), ec);
  if (::mkdir(dir.c_str(), mode) == 0) return true;
  if (errno != EEXIST) return false;
  // An existing folder must be ours and private when a private one was asked for.
  struct stat st{};
  // lstat does not follow links, so a symlink in the folder's place fails here.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (st.st_uid != getuid()) return false;
  if ((st.st_mode & 0777) != mode) ::chmod(dir.c_str(), mode);
  return true;
}

}  // namespace lk::paths
