/*
 * Tests the autostart entry helpers. SetAutoStart writes or removes a desktop entry file under the
 * config home that xdg_ supplies. IsAutoStartEnabled reads that file and compares its Exec command
 * with a program path. AutoStartCommand builds that Exec command. presenter_ records every message
 * box shown, so each test can check which failures reach the user and which stay silent.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "desktop/AutoStart.h"
#include "support/RecordingPresenter.h"
#include "support/TempDir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

// Program path used by most tests; its Exec line appears verbatim in the expected entry text
// below.
const fs::path kProgram = "/opt/LinkKeeper/bin/linkkeeper";

class AutoStartTest : public ::testing::Test {
 protected:
  // The expected entry location; the first test checks AutoStartFile against it.
  fs::path Entry() const { return xdg_.configHome() / "autostart" / "LinkKeeper.desktop"; }
  void WriteEntry(const std::string& text) const {
    fs::create_directories(Entry().parent_path());
    // Binary mode writes "\r\n" unchanged, which the CRLF parsing test needs; the folder is
    // created first because the stream would not create it.
    std::ofstream(Entry(), std::ios::binary) << text;
  }

  test::ScopedXdgHome xdg_;
  test::RecordingPresenter presenter_;
};

TEST_F(AutoStartTest, EntryFileIsInTheXdgAutostartFolder) { EXPECT_EQ(AutoStartFile(), Entry()); }

TEST_F(AutoStartTest, OffWithoutEntry) { EXPECT_FALSE(IsAutoStartEnabled(kProgram)); }

TEST_F(AutoStartTest, SwitchedOnWritesTheEntryAndOffRemovesIt) {
  ASSERT_TRUE(SetAutoStart(true, kProgram));
  EXPECT_EQ(test::TempDir::read(Entry()),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=LinkKeeper\n"
            "Exec=/opt/LinkKeeper/bin/linkkeeper\n"
            "X-GNOME-Autostart-enabled=true\n");
  EXPECT_TRUE(IsAutoStartEnabled(kProgram));
  // Switching on again rewrites it; no temp files are left behind.
  ASSERT_TRUE(SetAutoStart(true, kProgram));
  size_t files = 0;
  // Counts every directory entry in the autostart folder, so a temp file left over from the
  // rewrite would make it 2.
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(Entry().parent_path())) ++files;
  EXPECT_EQ(files, 1u);

  ASSERT_TRUE(SetAutoStart(false, kProgram));
  EXPECT_FALSE(fs::exists(Entry()));
  EXPECT_FALSE(IsAutoStartEnabled(kProgram));
  // None of the successful calls above may show a message box.
  EXPECT_TRUE(presenter_.boxes.empty());
}

TEST_F(AutoStartTest, CommandComparedIgnoringLetterCase) {
  ASSERT_TRUE(SetAutoStart(true, kProgram));
  EXPECT_TRUE(IsAutoStartEnabled("/OPT/linkkeeper/BIN/LinkKeeper"));
  // Umlauts fold too (UTF-8 paths).
  ASSERT_TRUE(SetAutoStart(true, "/home/j\xC3\xBCrgen/lk"));
  EXPECT_TRUE(IsAutoStartEnabled("/home/J\xC3\x9CRGEN/lk"));
  // A plain "u" is a different letter, so the case folding does not strip accents.
  EXPECT_FALSE(IsAutoStartEnabled("/home/jurgen/lk"));
}

TEST_F(AutoStartTest, EntryOfAnotherCopyIsNeitherOnNorRemoved) {
  ASSERT_TRUE(SetAutoStart(true, "/opt/other/linkkeeper"));
  EXPECT_FALSE(IsAutoStartEnabled(kProgram));
  // Switching off for a different program still reports success but leaves the other copy's entry
  // in place.
  EXPECT_TRUE(SetAutoStart(false, kProgram));
  EXPECT_TRUE(fs::exists(Entry()));
  EXPECT_TRUE(IsAutoStartEnabled("/opt/other/linkkeeper"));
}

TEST_F(AutoStartTest, EntrySwitchedOffByTheDesktopCountsAsOff) {
  // Each of the two disabling keys on its own makes a matching entry count as off.
  for (const char* line : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
    WriteEntry(std::string("[Desktop Entry]\nType=Application\nExec=") + kProgram.string() + "\n" +
               line + "\n");
    EXPECT_FALSE(IsAutoStartEnabled(kProgram)) << line;
  }
}

TEST_F(AutoStartTest, ExecReadFromTheMainGroupWithBlanksAroundTheEqualsSign) {
  // A comment line and an action group come before the main group, so the first Exec seen must be
  // skipped; the main Exec has blanks around "=", trailing blanks and a CR, all stripped before
  // comparing.
  WriteEntry("# made by hand\n[Desktop Action x]\nExec=/elsewhere\n[Desktop Entry]\nExec = " +
             kProgram.string() + "  \r\n");
  EXPECT_TRUE(IsAutoStartEnabled(kProgram));
  // An Exec outside the main group is not read at all.
  WriteEntry("[Other]\nExec=" + kProgram.string() + "\n");
  EXPECT_FALSE(IsAutoStartEnabled(kProgram));
}

TEST_F(AutoStartTest, OversizedEntryIsNotReadAndNotRemoved) {
  // A 70000-character comment pushes the file past the size limit; the Exec matches, yet the file
  // is neither read nor removed, and switching off still returns true.
  WriteEntry("[Desktop Entry]\nExec=" + kProgram.string() + "\n#" + std::string(70000, 'x') +
             "\n");
  EXPECT_FALSE(IsAutoStartEnabled(kProgram));
  EXPECT_TRUE(SetAutoStart(false, kProgram));
  EXPECT_TRUE(fs::exists(Entry()));
}

TEST_F(AutoStartTest, UnwritableEntryShowsTheWriteError) {
  // A folder where the file belongs makes the final rename fail, even for root.
  fs::create_directories(Entry() / "x");
  EXPECT_FALSE(SetAutoStart(true, kProgram));
  ASSERT_EQ(presenter_.boxes.size(), 1u);
  EXPECT_EQ(presenter_.boxes[0].caption, "LinkKeeper - AutoStart");
  EXPECT_EQ(presenter_.boxes[0].kind, TMsgKind::mkError);
  EXPECT_EQ(presenter_.boxes[0].buttons, static_cast<unsigned>(mbOK));
  const std::string suffix = " " + std::to_string(EISDIR);
  // The error text ends with a space and the numeric errno, here EISDIR from renaming onto a
  // folder.
  EXPECT_TRUE(presenter_.boxes[0].text.ends_with(suffix)) << presenter_.boxes[0].text;
}

TEST_F(AutoStartTest, FolderThatCannotBeMadeIsPassedOverSilently) {
  fs::create_directories(xdg_.configHome());
  // A plain file where the autostart folder belongs makes creating the folder fail, and that
  // failure shows no box.
  std::ofstream(xdg_.configHome() / "autostart") << "a file, not a folder";
  EXPECT_FALSE(SetAutoStart(true, kProgram));
  EXPECT_TRUE(presenter_.boxes.empty());
}

TEST_F(AutoStartTest, DefaultProgramIsTheRunningExecutable) {
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  ASSERT_TRUE(SetAutoStart(true));
  // With no argument, both calls use the running executable, so the entry matches the path read
  // from /proc/self/exe.
  EXPECT_TRUE(IsAutoStartEnabled());
  EXPECT_TRUE(IsAutoStartEnabled(exe));
  EXPECT_FALSE(IsAutoStartEnabled(kProgram));
}

// Pairs a program path with the Exec value expected in the file.
struct QuoteCase {
  const char* path;
  const char* exec;  // as it stands in the file
};

class AutoStartCommandTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(AutoStartCommandTest, QuotedAndEscapedByTheDesktopEntryRules) {
  EXPECT_EQ(AutoStartCommand(fs::path(GetParam().path)), GetParam().exec);
}

// The C++ literals double every backslash, so the file holds: a plain path unquoted; a blank or
// ";" forces quotes; inside quotes "$" and a double quote each get two backslashes, and a
// backslash becomes four. "%" is doubled even without quotes, and a newline cannot be written,
// giving an empty command.
INSTANTIATE_TEST_SUITE_P(
    AutoStart, AutoStartCommandTest,
    ::testing::Values(QuoteCase{"/usr/bin/linkkeeper", "/usr/bin/linkkeeper"},
                      QuoteCase{"/opt/Link Keeper/linkkeeper", "\"/opt/Link Keeper/linkkeeper\""},
                      QuoteCase{"/opt/a$b/lk", "\"/opt/a\\\\$b/lk\""},
                      QuoteCase{"/opt/say \"hi\"/lk", "\"/opt/say \\\\\"hi\\\\\"/lk\""},
                      QuoteCase{"/opt/back\\slash/lk", "\"/opt/back\\\\\\\\slash/lk\""},
                      QuoteCase{"/opt/100%/lk", "/opt/100%%/lk"},
                      QuoteCase{"/opt/a;b/lk", "\"/opt/a;b/lk\""},
                      QuoteCase{"/opt/new\nline/lk", ""}));

TEST_F(AutoStartTest, QuotedCommandRoundTrips) {
  // Blanks, "$" and parentheses force quoting and escaping on write, and reading must undo both
  // before the case-insensitive comparison.
  const fs::path odd = "/opt/My $Programs (x86)/Link Keeper/lk";
  ASSERT_TRUE(SetAutoStart(true, odd));
  EXPECT_TRUE(IsAutoStartEnabled(odd));
  EXPECT_TRUE(IsAutoStartEnabled("/OPT/my $programs (X86)/link keeper/LK"));
}

TEST_F(AutoStartTest, RelativeProgramPathIsMadeAbsolute) {
  // A relative path is resolved against the current directory.
  EXPECT_EQ(AutoStartCommand(fs::path("lk")), (fs::current_path() / "lk").string());
}

}  // namespace
}  // namespace lk
