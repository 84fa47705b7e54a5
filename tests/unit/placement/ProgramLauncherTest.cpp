/*
 * Tests ProgramLauncher::Open. Text naming an executable file is started directly with no
 * arguments; any other text goes to the configured opener as its single argument. The helper
 * scripts record what they received in a marker file, writing a temp file and renaming it.
 * WaitForFile polls until the marker holds a complete line, so a test never reads half-written
 * output. Other tests check that no shell parses the path, single-byte text is converted,
 * descriptors above stderr are not inherited, finished children are reaped, and a missing opener
 * or empty text fails.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/Ansi.h"
#include "platform/ProgramLauncher.h"
#include "support/TempDir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

// Bounded wait for a file a child writes; the child's work is done when it appears
// with content.
std::string WaitForFile(const fs::path& file) {
  // Caps the wait at 20 seconds. On timeout it returns a sentinel that matches no expected text,
  // so the assertion fails and prints it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    if (fs::exists(file, ec)) {
      const std::string text = test::TempDir::read(file);
      // Only text ending in a newline counts as finished; an empty or partial read keeps polling.
      if (!text.empty() && text.back() == '\n') return text;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "<timed out>";
}

// Whether a process is still there, running or as a zombie nobody reaped.
bool ProcessExists(const std::string& pid) {
  std::error_code ec;
  // /proc/<pid> stays present for a zombie too, so this turns false only after the child has been
  // reaped.
  return fs::exists(fs::path("/proc") / pid, ec);
}

class ProgramLauncherTest : public ::testing::Test {
 protected:
  // A script that records its arguments, one per line, then "done".
  fs::path Script(const fs::path& file, const fs::path& marker) const {
    fs::create_directories(file.parent_path());
    // The script prints each argument on its own line, then "done", into marker.tmp, and renames
    // it to the marker, so the marker only ever appears complete. The marker path sits inside
    // single quotes, so it must not contain a single quote.
    std::ofstream(file) << "#!/bin/sh\n"
                           "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                        << marker.string() + ".tmp'\necho done >> '" << marker.string()
                        << ".tmp'\nmv '" << marker.string() << ".tmp' '" << marker.string()
                        << "'\n";
    // The script needs the owner execute bit, since Open starts only executable files itself; the
    // NotExecutable case relies on that.
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    return file;
  }

  test::TempDir dir_;
  // Declared after dir_, so dir_ exists before these paths are built from it.
  fs::path marker_ = dir_ / "marker";
  fs::path opener_marker_ = dir_ / "opener-marker";
};

TEST_F(ProgramLauncherTest, ExecutableIsStartedWithoutArguments) {
  const fs::path prog = Script(dir_ / "start.sh", marker_);
  // The opener is a recording script as well, so a missing opener marker proves the program was
  // started directly.
  ProgramLauncher launcher(Script(dir_ / "opener.sh", opener_marker_).string());
  ASSERT_TRUE(launcher.Open(prog.string()));
  EXPECT_EQ(WaitForFile(marker_), "done\n");
  EXPECT_FALSE(fs::exists(opener_marker_));
}

TEST_F(ProgramLauncherTest, PathWithBlanksAndShellCharactersIsNotInterpreted) {
  // Through a shell this would run ".../x", then "touch <dir>/pwned", then "y/run".
  const fs::path prog =
      fs::path(dir_.path().string() + "/x y;touch " + dir_.path().string() + "/pwned;y $(id)") /
      "run `me`.sh";
  Script(prog, marker_);
  ProgramLauncher launcher("/nonexistent/opener");
  // Open takes text in the form ansi::FromPath produces from a path.
  ASSERT_TRUE(launcher.Open(ansi::FromPath(prog)));
  EXPECT_EQ(WaitForFile(marker_), "done\n");
  // No "pwned" file means nothing parsed the path as shell syntax.
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
}

TEST_F(ProgramLauncherTest, Windows1252PathIsConverted) {
  const fs::path prog = dir_ / "M\xC3\xBCller" / "run.sh";  // UTF-8 on disk
  Script(prog, marker_);
  ProgramLauncher launcher("/nonexistent/opener");
  // The same name as single-byte text only reaches the UTF-8 folder created above if Open converts
  // it.
  ASSERT_TRUE(launcher.Open((dir_.path() / "M\xFCller" / "run.sh").string()));
  EXPECT_EQ(WaitForFile(marker_), "done\n");
}

TEST_F(ProgramLauncherTest, DescriptorsAboveStderrAreNotInherited) {
  const fs::path prog = dir_ / "fds.sh";
  std::ofstream(prog) << "#!/bin/sh\nls /proc/$$/fd > '" << marker_.string()
                      << ".tmp'\necho done >> '" << marker_.string() << ".tmp'\nmv '"
                      << marker_.string() << ".tmp' '" << marker_.string() << "'\n";
  fs::permissions(prog, fs::perms::owner_all);
  // An inheritable descriptor, as a lock file opened without O_CLOEXEC would be.
  const int fd = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  // Copies the descriptor to 57, well above stderr, so it can be recognised in the child's
  // descriptor listing.
  ASSERT_EQ(::dup2(fd, 57), 57);
  ::close(fd);
  ProgramLauncher launcher("/nonexistent/opener");
  const bool started = launcher.Open(prog.string());
  ::close(57);
  ASSERT_TRUE(started);
  const std::string listing = WaitForFile(marker_);
  EXPECT_NE(listing.find("done"), std::string::npos) << listing;
  // Non-terminal ls output has one name per line, so "\n57\n" matches descriptor 57 only as a
  // whole line.
  EXPECT_EQ(listing.find("\n57\n"), std::string::npos) << listing;
}

TEST_F(ProgramLauncherTest, FinishedChildrenAreReaped) {
  const fs::path prog = dir_ / "pid.sh";
  std::ofstream(prog) << "#!/bin/sh\necho $$ > '" << marker_.string() << ".tmp'\nmv '"
                      << marker_.string() << ".tmp' '" << marker_.string() << "'\n";
  fs::permissions(prog, fs::perms::owner_all);
  ProgramLauncher launcher("/nonexistent/opener");
  ASSERT_TRUE(launcher.Open(prog.string()));
  std::string pid = WaitForFile(marker_);
  ASSERT_FALSE(pid.empty());
  // Drops the newline that echo wrote after the pid.
  pid.pop_back();
  // The child ends right after writing; unreaped it would stay as a zombie for good.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ProcessExists(pid) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(ProcessExists(pid)) << pid;
}

struct OpenerCase {
  const char* name;
  std::string text;
};

class OpenerTest : public ProgramLauncherTest, public ::testing::WithParamInterface<OpenerCase> {};

// Everything that is not an executable file goes to the opener as its one argument.
TEST_P(OpenerTest, TextIsTheOpenersOnlyArgument) {
  std::string text = GetParam().text;
  // An "@/" prefix is replaced by the temp folder, so cases can name the file and folder created
  // just below.
  if (text.rfind("@/", 0) == 0) text = dir_.path().string() + text.substr(1);
  fs::create_directories(dir_ / "folder");
  dir_.write("doc.txt", "not a program");
  ProgramLauncher launcher(Script(dir_ / "opener.sh", opener_marker_).string());
  ASSERT_TRUE(launcher.Open(text));
  // The opener receives the text converted to UTF-8, followed by the script's "done".
  EXPECT_EQ(WaitForFile(opener_marker_), ansi::ToUtf8(text) + "\ndone\n");
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, OpenerTest,
    ::testing::Values(OpenerCase{"Url", "http://192.168.1.1/?a=1&b=$(id);x"},
                      OpenerCase{"MissingProgram", "/nonexistent/program"},
                      OpenerCase{"NotExecutable", "@/doc.txt"}, OpenerCase{"Folder", "@/folder"},
                      OpenerCase{"BlanksAndQuotes", "/tmp/it's a \"file\" | cat"},
                      OpenerCase{"Windows1252",
                                 "/tmp/Gr\xF6\xDF"
                                 "e.html"}),
    [](const ::testing::TestParamInfo<OpenerCase>& info) { return info.param.name; });

TEST_F(ProgramLauncherTest, MissingOpenerFails) {
  // Open returns false both for an absolute opener path that is missing and for a bare name that
  // resolves to nothing.
  EXPECT_FALSE(ProgramLauncher("/nonexistent/opener").Open("/nonexistent/program"));
  EXPECT_FALSE(ProgramLauncher("lk-no-such-opener-on-path").Open("http://localhost/"));
}

TEST_F(ProgramLauncherTest, EmptyTextStartsNothing) {
  ProgramLauncher launcher(Script(dir_ / "opener.sh", opener_marker_).string());
  // Empty text makes Open return false even with a working opener.
  EXPECT_FALSE(launcher.Open(""));
}

TEST(ProgramLauncher, DefaultOpenerIsXdgOpen) { EXPECT_EQ(ProgramLauncher().Opener(), "xdg-open"); }

}  // namespace
}  // namespace lk
