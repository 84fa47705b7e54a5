/*
 * Checks the path helpers against the running process and its environment. It covers where the
 * executable and its folder are, and how the config and runtime folders follow the XDG variables.
 * It also checks their fallbacks when those variables are unset or relative, and how EnsureDir
 * creates folders and sets their mode. test::ScopedXdgHome provides the folders that the XDG
 * results are compared with.
 */
#include "platform/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

TEST(Paths, AppDirIsTheExecutablesFolderWithTrailingSeparator) {
  const fs::path dir = paths::AppDir();
  EXPECT_EQ(dir.filename(), "");  // ends in a separator
  // This passes only when run from the lk_tests_platform binary, which must sit in that folder.
  EXPECT_TRUE(fs::exists(dir / "lk_tests_platform"));
}

TEST(Paths, ExecutablePathIsTheRunningProgram) {
  const fs::path exe = paths::ExecutablePath();
  EXPECT_EQ(exe.filename(), "lk_tests_platform");
  // parent_path drops the trailing separator, and appending an empty path puts it back.
  EXPECT_EQ(exe.parent_path() / "", paths::AppDir());
}

TEST(Paths, XdgFoldersFollowTheEnvironment) {
  test::ScopedXdgHome xdg;
  EXPECT_EQ(paths::ConfigHome(), xdg.configHome());
  EXPECT_EQ(paths::ConfigDir(), xdg.configHome() / "LinkKeeper");
  EXPECT_EQ(paths::RuntimeDir(), xdg.runtimeDir());
}

TEST(Paths, RelativeOrMissingXdgConfigFallsBackToHomeConfig) {
  test::ScopedXdgHome xdg;
  ::setenv("XDG_CONFIG_HOME", "relative/dir", 1);
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  // A relative XDG_CONFIG_HOME counts the same as an unset one.
  EXPECT_EQ(paths::ConfigHome(), fs::path(home) / ".config");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(paths::ConfigHome(), fs::path(home) / ".config");
}

TEST(Paths, RuntimeDirFallbackIsPrivate) {
  test::ScopedXdgHome xdg;
  ::unsetenv("XDG_RUNTIME_DIR");
  const fs::path dir = paths::RuntimeDir();
  // For uid 1000 this gives /tmp/linkkeeper-1000.
  EXPECT_EQ(dir, fs::path("/tmp") / ("linkkeeper-" + std::to_string(getuid())));
  struct stat st{};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Paths, EnsureDirCreatesParentsAndTightensMode) {
  test::TempDir tmp;
  const fs::path dir = tmp / "a/b/c";
  ASSERT_TRUE(paths::EnsureDir(dir, 0700));
  ::chmod(dir.c_str(), 0755);
  ASSERT_TRUE(paths::EnsureDir(dir, 0700));
  struct stat st{};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const auto file = tmp.write("file", "x");
  // A path that names a regular file gives false.
  EXPECT_FALSE(paths::EnsureDir(file, 0700));
}

}  // namespace
}  // namespace lk
