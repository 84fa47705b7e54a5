/*
 * Tests TTheRegIniFile, which maps Area plus Section onto a key path in a Registry and keeps
 * settings as values there. The fixture redirects the registry to a scoped XDG home and collects
 * shown messages in a presenter. It shares one Registry between the object and the direct checks.
 * Each read or write builds KeyPath, opens or creates that key, and reuses a cached open key only
 * for the same path and mode. ErrorCode is 0 on success, 1 for a missing value, 2 for a bad
 * integer, 6 for a bad date, or a named failure code. An empty Area or Section shows a fixed
 * message, sets ErrorCode to 0 and leaves the registry unchanged.
 */
#include <gtest/gtest.h>

#include <limits>

#include "shell/TTheRegIniFile.h"
#include "support/RecordingPresenter.h"
#include "support/TempDir.h"

namespace lk {
namespace {
namespace fs = std::filesystem;

// kArea carries leading and trailing backslashes; kKey is the normalised path that kArea and
// "Settings" combine to, without a leading backslash and with one separator.
const std::string kArea = "\\Software\\Velmora Software\\LinkKeeper\\";
const std::string kKey = "Software\\Velmora Software\\LinkKeeper\\Settings";
// The exact message expected once for every call made with an empty Area or Section.
const char kMisuse[] = "Bitte Area und Section angeben.";

class RegIniTest : public ::testing::Test {
 protected:
  // Every test starts pointed at kKey.
  RegIniTest() {
    ini_.Area = kArea;
    ini_.Section = "Settings";
  }

  // Stores raw string data the way another writer might have left it.
  void Store(const std::string& name, const std::string& data, RegType type = RegType::String) {
    // Writes the bytes exactly as given, with no trailing zero added as WriteString does, so tests
    // can present data the object itself would never write.
    ASSERT_TRUE(reg_.CreateKey(kKey));
    ASSERT_TRUE(reg_.SetValue(kKey, name, type, data));
  }

  // Declared first, so it is constructed before reg_ and ini_ and the registry file lands in the
  // temporary home.
  test::ScopedXdgHome home_;
  test::RecordingPresenter presenter_;
  Registry reg_;
  // Declared after reg_, so the Registry it works on exists before it.
  TTheRegIniFile ini_{reg_};
};

TEST_F(RegIniTest, KeyPathNormalisesTheArea) {
  // All four spellings give the same path: leading and trailing backslashes are stripped and
  // exactly one is placed before Section.
  for (const char* area : {"\\Software\\X\\", "Software\\X", "\\Software\\X", "Software\\X\\"}) {
    ini_.Area = area;
    ini_.Section = "Settings";
    EXPECT_EQ(ini_.KeyPath(), "Software\\X\\Settings") << area;
  }
  ini_.Area = "\\Software\\X\\";
  // A value written under one spelling reads back under another, so both reach the same key.
  ini_.WriteString("v", "same");
  ini_.Area = "Software\\X";
  EXPECT_EQ(ini_.ReadString("v", "def"), "same");
  EXPECT_EQ(ini_.ErrorCode(), 0);
}

// The read opens the key with creation. Checking through a separate Registry instance shows the
// key reached the shared store, not only reg_.
TEST_F(RegIniTest, ReadingAMissingKeyCreatesItAndGivesTheDefault) {
  EXPECT_FALSE(reg_.KeyExists(kKey));
  EXPECT_EQ(ini_.ReadString("RouterIP", "192.168.1.1"), "192.168.1.1");
  // With the key itself absent the code is ecReadFailed, not the 1 that a missing value in an
  // existing key gives.
  EXPECT_EQ(ini_.ErrorCode(), TTheRegIniFile::ecReadFailed);
  EXPECT_TRUE(Registry().KeyExists(kKey));
}

TEST_F(RegIniTest, StringsAreStoredWithOneZeroAndReadUpToTheFirstZero) {
  ini_.WriteString("Name", "Fran\xE7ois \"x\" C:\\");
  EXPECT_EQ(ini_.ErrorCode(), 0);
  // 16 characters plus exactly one zero byte make the 17 bytes stored.
  EXPECT_EQ(reg_.QueryValue(kKey, "Name")->data, std::string("Fran\xE7ois \"x\" C:\\\0", 17));
  EXPECT_EQ(ini_.ReadString("Name", "def"), "Fran\xE7ois \"x\" C:\\");

  // Reads stop at the first zero: "ab\0cd\0" gives "ab", data without any zero is read whole, and
  // a lone zero gives an empty string with ErrorCode 0.
  Store("Embedded", std::string("ab\0cd\0", 6));
  EXPECT_EQ(ini_.ReadString("Embedded", "def"), "ab");
  Store("NoZero", "abc");
  EXPECT_EQ(ini_.ReadString("NoZero", "def"), "abc");
  Store("Empty", std::string("\0", 1));
  EXPECT_EQ(ini_.ReadString("Empty", "def"), "");  // not the default
  EXPECT_EQ(ini_.ErrorCode(), 0);
  Store("Bin", "xyz", RegType::Binary);  // the type is not looked at
  EXPECT_EQ(ini_.ReadString("Bin", "def"), "xyz");
}

TEST_F(RegIniTest, LongStringsTakeTheSecondQuery) {
  // Each length must come back whole with ErrorCode 0, whether one query suffices or a second,
  // larger query is needed.
  for (size_t len : {size_t{2046}, size_t{2047}, size_t{5000}}) {
    const std::string text(len, 'q');
    ini_.WriteString("Long", text);
    EXPECT_EQ(ini_.ReadString("Long", "def"), text) << len;
    EXPECT_EQ(ini_.ErrorCode(), 0);
  }
}

struct IntCase {
  // A null pointer means the value is never written, so the read finds nothing.
  const char* stored;  // nullptr: no value
  int32_t expected;
  int32_t error;
};

class RegIniInteger : public RegIniTest, public ::testing::WithParamInterface<IntCase> {};

// ReadInteger accepts only the whole text as a signed 32-bit decimal: one optional sign, no
// blanks, no hex or "$" prefix. Anything else returns the default 7 with ErrorCode 2. Empty text
// returns the default with 0, and an absent value returns it with 1.
TEST_P(RegIniInteger, ConvertsTheWholeText) {
  const IntCase& c = GetParam();
  if (c.stored) ini_.WriteString("n", c.stored);
  EXPECT_EQ(ini_.ReadInteger("n", 7), c.expected);
  EXPECT_EQ(ini_.ErrorCode(), c.error);
}

// "2147483648" is one past the largest int32_t and fails with 2, while "-2147483648" is exactly
// the smallest and passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegIniInteger,
    ::testing::Values(IntCase{"42", 42, 0}, IntCase{"-17", -17, 0}, IntCase{"+5", 5, 0},
                      IntCase{"0", 0, 0}, IntCase{"2147483647", 2147483647, 0},
                      IntCase{"-2147483648", std::numeric_limits<int32_t>::min(), 0},
                      IntCase{"2147483648", 7, 2}, IntCase{"12a", 7, 2}, IntCase{" 1", 7, 2},
                      IntCase{"1 ", 7, 2}, IntCase{"0x10", 7, 2}, IntCase{"$10", 7, 2},
                      IntCase{"-", 7, 2}, IntCase{"+-1", 7, 2}, IntCase{"", 7, 0},
                      IntCase{nullptr, 7, 1}));

struct BoolCase {
  const char* stored;
  bool def;
  bool expected;
  int32_t error;
};

class RegIniBool : public RegIniTest, public ::testing::WithParamInterface<BoolCase> {};

// True only for the exact text "1". Other integer texts such as "01" or "2" give false, and
// non-numeric or empty text gives the default. ErrorCode is 0 for all of these and 1 only for a
// missing value, so unlike ReadInteger a bad text raises no error.
TEST_P(RegIniBool, IsTrueExactlyForOne) {
  const BoolCase& c = GetParam();
  if (c.stored) ini_.WriteString("b", c.stored);
  EXPECT_EQ(ini_.ReadBool("b", c.def), c.expected);
  EXPECT_EQ(ini_.ErrorCode(), c.error);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegIniBool,
                         ::testing::Values(BoolCase{"1", false, true, 0},
                                           BoolCase{"0", true, false, 0},
                                           BoolCase{"01", true, false, 0},  // a number, not "1"
                                           BoolCase{"2", true, false, 0},
                                           BoolCase{"x", true, true, 0},  // no number: default
                                           BoolCase{"x", false, false, 0},
                                           BoolCase{"", true, true, 0},
                                           BoolCase{nullptr, true, true, 1}));

TEST_F(RegIniTest, WriteBoolStoresTheDigitAndTwoZeros) {
  // The stored data is the digit and two zero bytes, three in all, yet ReadString yields "1"
  // because reads stop at the first zero. The check on the file text shows the value serialised as
  // hex(1) with those three bytes.
  ini_.WriteBool("On", true);
  ini_.WriteBool("Off", false);
  EXPECT_EQ(ini_.ErrorCode(), 0);
  const auto on = reg_.QueryValue(kKey, "On");
  ASSERT_TRUE(on);
  EXPECT_EQ(on->type, RegType::String);
  EXPECT_EQ(on->data, std::string("\x31\0\0", 3));
  EXPECT_TRUE(ini_.ReadBool("On", false));
  EXPECT_FALSE(ini_.ReadBool("Off", true));
  EXPECT_EQ(ini_.ReadString("On", ""), "1");
  EXPECT_NE(test::TempDir::read(reg_.File()).find("\"On\"=hex(1):31,00,00"), std::string::npos);
}

struct DateCase {
  const char* stored;
  double expected;
  int32_t error;
};

class RegIniDate : public RegIniTest, public ::testing::WithParamInterface<DateCase> {};

// Accepts a point-decimal double with optional sign, exponent or leading point. A comma decimal,
// words, "nan", an unfinished exponent, an overflowing 1e999 or a lone point return the default
// with 6; empty text returns it with 0 and a missing value with 1.
TEST_P(RegIniDate, ReadsAPointDecimal) {
  const DateCase& c = GetParam();
  if (c.stored) ini_.WriteString("d", c.stored);
  EXPECT_DOUBLE_EQ(ini_.ReadDate("d", -99.0), c.expected);
  EXPECT_EQ(ini_.ErrorCode(), c.error);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegIniDate,
                         ::testing::Values(DateCase{"45000.50000", 45000.5, 0},
                                           DateCase{"-1.5", -1.5, 0}, DateCase{"+2", 2.0, 0},
                                           DateCase{"1e3", 1000.0, 0}, DateCase{".5", 0.5, 0},
                                           DateCase{"12,5", -99.0, 6}, DateCase{"abc", -99.0, 6},
                                           DateCase{"nan", -99.0, 6}, DateCase{"1e", -99.0, 6},
                                           DateCase{"1e999", -99.0, 6}, DateCase{".", -99.0, 6},
                                           DateCase{"", -99.0, 0}, DateCase{nullptr, -99.0, 1}));

TEST_F(RegIniTest, WriteDateUsesFiveDecimalsWithoutBlanks) {
  // Values are rounded to five decimals (45000.123456 becomes 45000.12346) and large values are
  // printed in full rather than in exponent form, so a read-back lies within 1e-5 of the written
  // value.
  const std::pair<double, const char*> cases[] = {{45000.123456, "45000.12346"},
                                                  {0.0, "0.00000"},
                                                  {-2.5, "-2.50000"},
                                                  {1e10, "10000000000.00000"}};
  for (const auto& [value, text] : cases) {
    ini_.WriteDate("d", value);
    EXPECT_EQ(ini_.ReadString("d", ""), text);
    EXPECT_NEAR(ini_.ReadDate("d", 0), value, 1e-5);
  }
}

TEST_F(RegIniTest, BinaryValues) {
  const std::string secret("\x00\x01\xfe\xff", 4);
  // Bytes including zero and high values are stored as type Binary and returned unchanged.
  ini_.WriteBinary("RouterPassword", secret);
  EXPECT_EQ(ini_.ErrorCode(), 0);
  EXPECT_EQ(reg_.QueryValue(kKey, "RouterPassword")->type, RegType::Binary);

  // ReadBinary replaces the buffer's contents; for a missing value it empties the buffer and sets
  // 1, and an empty name also gives 1.
  std::string stream = "old content";
  ini_.ReadBinary("RouterPassword", stream);
  EXPECT_EQ(stream, secret);
  EXPECT_EQ(ini_.ErrorCode(), 0);

  ini_.WriteBinary("Empty", "");
  stream = "old";
  ini_.ReadBinary("Empty", stream);
  EXPECT_TRUE(stream.empty());
  EXPECT_EQ(ini_.ErrorCode(), 0);

  stream = "old";
  ini_.ReadBinary("Missing", stream);
  EXPECT_TRUE(stream.empty());
  EXPECT_EQ(ini_.ErrorCode(), 1);

  ini_.ReadBinary("", stream);
  EXPECT_EQ(ini_.ErrorCode(), 1);
}

TEST_F(RegIniTest, ReadValueNamesInInsertionOrder) {
  std::vector<std::string> list{"stale"};
  // Before any write the key holds no values: the list is cleared and ErrorCode is 1.
  ini_.ReadValueNames(list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(ini_.ErrorCode(), 1);

  for (const char* name : {"0", "1", "2"}) ini_.WriteString(name, "x");
  // Rewriting "1" keeps its place, so the names come back in first-insertion order.
  ini_.WriteString("1", "changed");  // keeps its place
  ini_.ReadValueNames(list);
  EXPECT_EQ(list, (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(ini_.ErrorCode(), 0);

  // Needs the Area only.
  ini_.Section = "";
  // The full key path sits in Area alone, and no misuse message appears because this call does not
  // need Section.
  ini_.Area = kArea + "Settings";
  ini_.ReadValueNames(list);
  EXPECT_EQ(list.size(), 3u);
  EXPECT_TRUE(presenter_.plain.empty());
}

TEST_F(RegIniTest, MisuseShowsTheMessageAndChangesNothing) {
  // Leaves ErrorCode at 1, so the later checks prove that misuse resets it to 0.
  ini_.ReadString("missing", "");  // leaves ErrorCode 1 behind
  ASSERT_EQ(ini_.ErrorCode(), 1);
  const fs::path file = reg_.File();
  const std::string before = test::TempDir::read(file);

  for (const auto& [area, section] :
       {std::pair<std::string, std::string>{"", "Settings"}, {kArea, ""}}) {
    presenter_.plain.clear();
    ini_.Area = area;
    ini_.Section = section;
    EXPECT_EQ(ini_.ReadString("a", "def"), "def");
    EXPECT_EQ(ini_.ErrorCode(), 0);
    EXPECT_EQ(ini_.ReadInteger("a", 3), 3);
    EXPECT_TRUE(ini_.ReadBool("a", true));
    EXPECT_EQ(ini_.ReadDate("a", 1.5), 1.5);
    std::string stream = "kept";
    ini_.ReadBinary("a", stream);
    EXPECT_EQ(stream, "kept");
    ini_.WriteString("a", "x");
    ini_.WriteInteger("a", 1);
    ini_.WriteBool("a", true);
    ini_.WriteDate("a", 1.0);
    ini_.WriteBinary("a", "x");
    ini_.EraseSection(true);
    EXPECT_EQ(ini_.ErrorCode(), 0);
    // Five reads, five writes and one erase make the eleven messages; the defaults come back and
    // the binary buffer keeps "kept".
    EXPECT_EQ(presenter_.plain, std::vector<std::string>(11, kMisuse)) << area << "|" << section;
  }
  presenter_.plain.clear();
  ini_.Area = "";
  std::vector<std::string> list{"kept"};
  ini_.ReadValueNames(list);
  EXPECT_EQ(list, std::vector<std::string>{"kept"});
  EXPECT_EQ(presenter_.plain, std::vector<std::string>{kMisuse});
  // Comparing the registry file before and after proves no misused call wrote anything.
  EXPECT_EQ(test::TempDir::read(file), before);
}

// EraseSection(false) deletes every subkey tree, including ones that hold values and ones
// differing only in case, but keeps the key and its own values. EraseSection(true) also deletes
// the key while its parent stays, and a further erase has nothing to remove and reports
// ecEraseFailed.
TEST_F(RegIniTest, EraseSectionRemovesSubKeysAndOptionallyTheKey) {
  ini_.WriteString("v", "1");
  ASSERT_TRUE(reg_.CreateKey(kKey + "\\A\\B\\C"));
  ASSERT_TRUE(reg_.CreateKey(kKey + "\\a\\D"));
  ASSERT_TRUE(reg_.CreateKey(kKey + "\\Z"));
  ASSERT_TRUE(reg_.SetValue(kKey + "\\A\\B", "deep", RegType::String, "x"));

  ini_.EraseSection(false);
  EXPECT_EQ(ini_.ErrorCode(), 0);
  EXPECT_TRUE(reg_.KeyExists(kKey));
  EXPECT_TRUE(reg_.SubKeys(kKey).empty());
  EXPECT_EQ(ini_.ReadString("v", ""), "1");

  reg_.CreateKey(kKey + "\\WindowPosition");
  ini_.EraseSection(true);
  EXPECT_EQ(ini_.ErrorCode(), 0);
  EXPECT_FALSE(reg_.KeyExists(kKey));
  EXPECT_TRUE(reg_.KeyExists("Software\\Velmora Software\\LinkKeeper"));

  ini_.EraseSection(true);  // nothing left to delete
  EXPECT_EQ(ini_.ErrorCode(), TTheRegIniFile::ecEraseFailed);
}

// The cached key is reused for the same path and mode; a write after a write keeps
// the (now deleted) key and fails, a write after a read opens anew and recreates it.
TEST_F(RegIniTest, CachedKeyIsReusedOnlyForTheSameMode) {
  // Shares the same store but not ini_'s cached key, so deletions made through it are invisible to
  // that cache.
  Registry other;  // another instance
  ini_.WriteString("a", "1");
  ASSERT_TRUE(other.DeleteKey(kKey));
  ini_.WriteString("b", "2");
  EXPECT_EQ(ini_.ErrorCode(), TTheRegIniFile::ecWriteFailed);
  EXPECT_FALSE(reg_.KeyExists(kKey));

  ini_.ReadString("a", "");
  EXPECT_EQ(ini_.ErrorCode(), 1);  // the read reopened and created the key
  ASSERT_TRUE(other.DeleteKey(kKey));
  ini_.ReadString("a", "");
  EXPECT_EQ(ini_.ErrorCode(), 1);  // same key, read mode: the handle is reused
  EXPECT_FALSE(reg_.KeyExists(kKey));
  ini_.WriteString("b", "2");
  EXPECT_EQ(ini_.ErrorCode(), 0);  // other mode: opened anew, created again
  EXPECT_EQ(ini_.ReadString("b", ""), "2");

  // A new Section changes the path, so the cached key is dropped and the write creates the new
  // key.
  ini_.Section = "Other";  // another path closes the cached key
  ini_.WriteString("c", "3");
  EXPECT_EQ(ini_.ErrorCode(), 0);
  EXPECT_TRUE(reg_.KeyExists("Software\\Velmora Software\\LinkKeeper\\Other"));
}

TEST_F(RegIniTest, FailedWritesReportFive) {
  // A key path the file cannot carry can neither be opened nor created.
  ini_.Section = "Bad\nName";
  ini_.WriteString("v", "x");
  EXPECT_EQ(ini_.ErrorCode(), TTheRegIniFile::ecWriteFailed);
  // A read on the same path fails too, reported as ecReadFailed instead of ecWriteFailed.
  ini_.ReadString("v", "");
  EXPECT_EQ(ini_.ErrorCode(), TTheRegIniFile::ecReadFailed);
}

}  // namespace
}  // namespace lk
