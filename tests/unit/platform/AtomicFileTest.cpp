/*
 * Checks WriteFileAtomic, which returns 0 on success or an errno value, replaces the target's
 * contents and mode, and leaves no extra file in the folder either way.
 */
#include "platform/AtomicFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

size_t FilesIn(const fs::path& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

TEST(WriteFileAtomic, ReplacesTheFileWithTheModeAndLeavesNoTempFile) {
  test::TempDir tmp;
  const fs::path file = tmp.write("entry", "old content that is longer");
  // The string_view carries its own length of 9, so the bytes after the zero are written too.
  ASSERT_EQ(WriteFileAtomic(file, std::string_view("new\0bytes", 9), 0600), 0);
  EXPECT_EQ(test::TempDir::read(file), std::string("new\0bytes", 9));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(FilesIn(tmp.path()), 1u);
}

TEST(WriteFileAtomic, FailureGivesTheReasonAndLeavesNothing) {
  test::TempDir tmp;
  EXPECT_EQ(WriteFileAtomic(tmp / "missing" / "entry", "x"), ENOENT);
  // A folder in the file's place: the rename fails, even for root.
  fs::create_directories(tmp / "entry" / "sub");
  EXPECT_EQ(WriteFileAtomic(tmp / "entry", "x"), EISDIR);
  // Only the folder named entry remains: no temporary file survives the failed rename.
  EXPECT_EQ(FilesIn(tmp.path()), 1u);
}

}  // namespace
}  // namespace lk
