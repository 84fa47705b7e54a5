/*
 * Exercises the INI reader behind TTheIniFile by writing a Windows-1252 text with mixed line ends
 * into a temporary folder and pointing the object at it through IniLocation and SetIniFileName.
 * SetOpen(true) reads the file, and later changes on disk are seen only after the next
 * SetOpen(true). Section plus ReadString or ReadSection then query that loaded copy. ErrorCode
 * gives 0 on a hit, -1 on a miss or a failed load, and the system errno when the file cannot be
 * created. Further cases cover a missing file, a read-only file, a size limit, closing and
 * renaming, and how FullName follows the location.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/Ansi.h"
#include "platform/Paths.h"
#include "shell/TTheIniFile.h"
#include "support/TempDir.h"

namespace lk {
namespace {
namespace fs = std::filesystem;

// CR LF, LF and CR line ends mixed; "\xC4" is 'Ä', "\xE4" is 'ä' in Windows-1252.
const char kIniText[] =
    "; a comment\r\n"
    "stray=before any section\r\n"
    "[Languages]\r\n"
    "1=Deutsch\n"
    "  2 =  English  \r"
    "no equals sign here\r\n"
    "[Deutsch]\r\n"
    "langfile=Deutsch.lng\r\n"
    "LangFile=second one is not seen\r\n"
    "quoted=\"  spaced  \"\r\n"
    "single='x'\r\n"
    "lonequote=\"abc\r\n"
    "marker=INIERROR\r\n"
    "empty=\r\n"
    "eq=a=b\r\n"
    ";commented=1\r\n"
    "[\xC4ra]\r\n"
    "k=\xE4\xF6\xFC\r\n"
    "[Languages]\r\n"
    "3=Fran\xE7"
    "ais\r\n";

// One lookup: section and key, the text expected back ("DEF" means the default was returned), and
// the ErrorCode expected after the call.
struct ReadCase {
  const char* section;
  const char* key;
  const char* expected;
  int32_t error;
};

class IniReadTest : public ::testing::TestWithParam<ReadCase> {};

// Each case writes a fresh file and builds a fresh object, so no lookup sees state left by
// another, and the two ASSERTs separate a failed load from a wrong lookup.
TEST_P(IniReadTest, ReadsLikeTheProfileReader) {
  test::TempDir dir;
  const fs::path file = dir.write("test.ini", kIniText);
  TTheIniFile ini;
  // With loUser, FullName is the given name as it stands, so the absolute temp path is used
  // unchanged.
  ini.IniLocation = loUser;
  ini.SetIniFileName(ansi::FromPath(file));
  ini.SetOpen(true);
  ASSERT_TRUE(ini.Open());
  ASSERT_EQ(ini.ErrorCode(), 0);

  const ReadCase& c = GetParam();
  ini.Section = c.section;
  EXPECT_EQ(ini.ReadString(c.key, "DEF"), c.expected);
  EXPECT_EQ(ini.ErrorCode(), c.error);
}

// For example, "3" lies in a second [Languages] block, yet it gives DEF with -1 because only the
// first block of that name is searched. "stray" comes before any header, so it belongs to no
// section. "\xE4RA" finding "[\xC4ra]" shows that case folding also covers Windows-1252 letters.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadTest,
    ::testing::Values(
        ReadCase{"Languages", "1", "Deutsch", 0},
        ReadCase{"LANGUAGES", "2", "English", 0},  // blanks trimmed, case ignored
        ReadCase{"Languages", "3", "DEF", -1},     // only the first section counts
        ReadCase{"Languages", "stray", "DEF", -1},
        ReadCase{"deutsch", "LANGFILE", "Deutsch.lng", 0},  // first match wins
        ReadCase{"Deutsch", "quoted", "  spaced  ", 0}, ReadCase{"Deutsch", "single", "x", 0},
        ReadCase{"Deutsch", "lonequote", "\"abc", 0},
        ReadCase{"Deutsch", "marker", "DEF", -1},  // the marker reads as missing
        ReadCase{"Deutsch", "empty", "", 0}, ReadCase{"Deutsch", "eq", "a=b", 0},
        ReadCase{"Deutsch", ";commented", "DEF", -1}, ReadCase{"Deutsch", "missing", "DEF", -1},
        ReadCase{"Deutsch", "", "", 0},  // an empty key name gives the empty text
        ReadCase{"\xE4RA", "K", "\xE4\xF6\xFC", 0}, ReadCase{"Nowhere", "1", "DEF", -1}));

// Gives every test its own temp directory, so each test starts empty.
class IniFileTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
};

TEST_F(IniFileTest, ReadSectionListsKeysInFileOrder) {
  const fs::path file = dir_.write("test.ini", kIniText);
  TTheIniFile ini;
  ini.IniLocation = loUser;
  ini.SetIniFileName(ansi::FromPath(file));
  ini.SetOpen(true);

  // The list starts non-empty to show that ReadSection replaces its contents rather than
  // appending.
  std::vector<std::string> list{"old"};
  ini.Section = "deutsch";
  ini.ReadSection(list);
  // Keys keep their spelling from the file and duplicates stay (langfile and LangFile).
  // ";commented" is left out, and the section name "deutsch" matched regardless of case.
  EXPECT_EQ(list, (std::vector<std::string>{"langfile", "LangFile", "quoted", "single", "lonequote",
                                            "marker", "empty", "eq"}));
  EXPECT_EQ(ini.ErrorCode(), 0);

  // An unknown section clears the list and sets -1.
  ini.Section = "Nowhere";
  ini.ReadSection(list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(ini.ErrorCode(), -1);

  // An empty section name leaves the list as it was but still sets -1.
  list = {"kept"};
  ini.Section = "";
  ini.ReadSection(list);
  EXPECT_EQ(list, std::vector<std::string>{"kept"});
  EXPECT_EQ(ini.ErrorCode(), -1);
}

// loDefUser builds FullName from DefFilePath plus the file name. A missing file sets ErrorCode 2
// yet still counts as open, creates nothing on disk, and then every read misses with -1.
TEST_F(IniFileTest, MissingFileCountsAsOpenAndLeavesNothingBehind) {
  const fs::path file = dir_ / "absent.ini";
  TTheIniFile ini;
  ini.IniLocation = loDefUser;
  ini.SetDefFilePath(ansi::FromPath(dir_.path()));
  ini.SetIniFileName("absent.ini");
  EXPECT_EQ(ini.FullName(), ansi::FromPath(file));
  ini.SetOpen(true);
  EXPECT_EQ(ini.ErrorCode(), 2);
  EXPECT_TRUE(ini.Open());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(fs::is_empty(dir_.path()));

  ini.Section = "Languages";
  EXPECT_EQ(ini.ReadString("1", "DEF"), "DEF");
  EXPECT_EQ(ini.ErrorCode(), -1);
}

TEST_F(IniFileTest, FileThatCannotBeCreatedGivesTheSystemError) {
  // A regular file where a folder should be: creation fails with ENOTDIR, even as root.
  const fs::path blocker = dir_.write("blocker", "x");
  TTheIniFile ini;
  ini.IniLocation = loUser;
  ini.SetIniFileName(ansi::FromPath(blocker / "test.ini"));
  ini.SetOpen(true);
  // The errno from the failed creation becomes ErrorCode directly, and the object stays closed.
  EXPECT_EQ(ini.ErrorCode(), ENOTDIR);
  EXPECT_FALSE(ini.Open());
  ini.Section = "S";
  EXPECT_EQ(ini.ReadString("k", "DEF"), "DEF");
  EXPECT_EQ(ini.ErrorCode(), -1);
}

// A 0444 file loads normally, and its mode is checked afterwards to show that opening neither
// needs write access nor changes permissions.
TEST_F(IniFileTest, ReadOnlyFileIsReadAndKeepsItsMode) {
  const fs::path file = dir_.write("ro.ini", "[S]\nk=v\n");
  ::chmod(file.c_str(), 0444);
  TTheIniFile ini;
  ini.IniLocation = loUser;
  ini.SetIniFileName(ansi::FromPath(file));
  ini.SetOpen(true);
  EXPECT_EQ(ini.ErrorCode(), 0);
  ini.Section = "S";
  EXPECT_EQ(ini.ReadString("k", ""), "v");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST_F(IniFileTest, OversizedFileIsAReadFailure) {
  // About 4 MiB of comment characters follow valid lines; the whole file is still rejected with -1
  // and the object stays closed.
  const fs::path file = dir_.write("big.ini", "[S]\nk=v\n" + std::string(4u * 1024 * 1024, ';'));
  TTheIniFile ini;
  ini.IniLocation = loUser;
  ini.SetIniFileName(ansi::FromPath(file));
  ini.SetOpen(true);
  EXPECT_EQ(ini.ErrorCode(), -1);
  EXPECT_FALSE(ini.Open());
}

TEST_F(IniFileTest, ClosingAndRenamingReleaseTheFileAndReopenRereads) {
  const fs::path file = dir_.write("a.ini", "[S]\nk=one\n");
  TTheIniFile ini;
  ini.IniLocation = loUser;
  ini.Section = "S";
  ini.SetIniFileName(ansi::FromPath(file));
  ini.SetOpen(true);
  EXPECT_EQ(ini.ReadString("k", ""), "one");

  dir_.write("a.ini", "[S]\nk=two\n");
  // The rewrite is not seen, because the contents were taken when the file was opened.
  EXPECT_EQ(ini.ReadString("k", ""), "one");  // read when opened
  ini.SetOpen(true);
  EXPECT_EQ(ini.ReadString("k", ""), "two");

  // Closing drops the loaded contents, so reads fall back to the default with -1.
  ini.SetOpen(false);
  EXPECT_FALSE(ini.Open());
  EXPECT_EQ(ini.ReadString("k", "DEF"), "DEF");
  EXPECT_EQ(ini.ErrorCode(), -1);

  ini.SetOpen(true);
  // Setting the file name after SetOpen(true) closes the object again, even for the same name.
  ini.SetIniFileName(ansi::FromPath(file));
  EXPECT_FALSE(ini.Open());
  EXPECT_EQ(ini.ReadString("k", "DEF"), "DEF");
}

// loWinDir and loProgDir both resolve to AppDir, which ends in a separator because the name is
// appended directly. SetDefFilePath adds a trailing "/" only when one is missing.
TEST(IniLocation, FullNameFollowsTheLocation) {
  TTheIniFile ini;
  ini.SetIniFileName("LinkKeeper.lng");
  const std::string app = ansi::FromPath(paths::AppDir());
  ini.IniLocation = loWinDir;
  EXPECT_EQ(ini.FullName(), app + "LinkKeeper.lng");
  ini.IniLocation = loProgDir;
  EXPECT_EQ(ini.FullName(), app + "LinkKeeper.lng");
  ini.IniLocation = loDefUser;
  ini.SetDefFilePath("/some/folder");
  EXPECT_EQ(ini.DefFilePath(), "/some/folder/");
  EXPECT_EQ(ini.FullName(), "/some/folder/LinkKeeper.lng");
  ini.SetDefFilePath("/other/");
  EXPECT_EQ(ini.FullName(), "/other/LinkKeeper.lng");
  ini.IniLocation = loUser;
  ini.SetIniFileName("/full/name.ini");
  EXPECT_EQ(ini.FullName(), "/full/name.ini");
}

}  // namespace
}  // namespace lk
