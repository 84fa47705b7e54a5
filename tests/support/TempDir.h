#pragma once
// A fresh folder under the system's temp folder, removed with its contents at the end.
#include <filesystem>
#include <string>

namespace lk::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  // Writes bytes to a file below the folder and returns its path.
  std::filesystem::path write(const std::string& name, const std::string& bytes) const;
  // Reads a whole file.
  static std::string read(const std::filesystem::path& file);

 private:
  std::filesystem::path path_;
};

// Points XDG_CONFIG_HOME and XDG_RUNTIME_DIR at a temp folder while it lives, so tests
// never touch the user's real settings.
class ScopedXdgHome {
 public:
  ScopedXdgHome();
  ~ScopedXdgHome();
  ScopedXdgHome(const ScopedXdgHome&) = delete;
  ScopedXdgHome& operator=(const ScopedXdgHome&) = delete;

  const std::filesystem::path& configHome() const { return config_; }
  const std::filesystem::path& runtimeDir() const { return runtime_; }

 private:
  TempDir dir_;
  std::filesystem::path config_;
  std::filesystem::path runtime_;
  std::string old_config_;
  std::string old_runtime_;
  bool had_config_ = false;
  bool had_runtime_ = false;
};

}  // namespace lk::test
