/*
 * Table tests for the desktop text helpers: size formatting and digit grouping, version text
 * formatting with the version and compile-stamp readers, and TMyTools' zero padding, upper-casing
 * and Delay loop. Each parameterised row feeds one input to one function and compares the exact
 * string. The rows thus set out the unit thresholds, truncation, grouping and unchanged fallbacks.
 * The Delay tests inject a fake event function and tick source, so the wait can be counted without
 * real time passing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <regex>
#include <string>

#include "desktop/FormatSize.h"
#include "desktop/TCompileInfo.h"
#include "desktop/TMyTools.h"
#include "desktop/TVersionInfo.h"
#include "lk_version.h"

namespace lk {
namespace {

struct SizeCase {
  std::int64_t bytes;
  const char* separator;
  const char* expected;
};

class FormatSizeTable : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FormatSizeTable, UnitAndGrouping) {
  const SizeCase& c = GetParam();
  EXPECT_EQ(FormatSize(c.bytes, c.separator), c.expected);
}

// Sizes below 1000000 stay in bytes, below 10000000 go to KByte, and larger ones to MByte, always
// dividing by 1024 and truncating. So 1000000 / 1024 gives 976 KByte and 10000000 / 1048576 gives
// 9 MByte. Negative sizes are shown in MByte truncated toward zero: -1 gives 0, and int64 min
// gives -2^43.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatSizeTable,
    ::testing::Values(SizeCase{0, ".", "0 Byte"}, SizeCase{999, ".", "999 Byte"},
                      SizeCase{1000, ".", "1.000 Byte"}, SizeCase{999999, ".", "999.999 Byte"},
                      SizeCase{1000000, ".", "976 KByte"}, SizeCase{5242880, ".", "5.120 KByte"},
                      SizeCase{9999999, ".", "9.765 KByte"}, SizeCase{10000000, ".", "9 MByte"},
                      SizeCase{4294967296, ".", "4.096 MByte"},
                      SizeCase{4294967296, ",", "4,096 MByte"},
                      SizeCase{4294967296, "", "4096 MByte"},
                      SizeCase{4294967296, "\xA0",
                               "4\xA0"
                               "096 MByte"},
                      SizeCase{17179869184LL * 1024, ".", "16.777.216 MByte"},
                      SizeCase{-1, ".", "0 MByte"}, SizeCase{-2097152, ".", "-2 MByte"},
                      SizeCase{std::numeric_limits<std::int64_t>::min(), ".",
                               "-8.796.093.022.208 MByte"}));

// The separator may be several bytes. A minus sign goes before the first group and is not counted,
// so -123 gets no separator and -1234 gets one.
TEST(GroupThousands, SeparatorOfSeveralBytesAndSigns) {
  EXPECT_EQ(GroupThousands(1234567, "' "), "1' 234' 567");
  EXPECT_EQ(GroupThousands(-123, "."), "-123");
  EXPECT_EQ(GroupThousands(-1234, "."), "-1.234");
  EXPECT_EQ(GroupThousands(std::numeric_limits<std::int64_t>::max(), "."),
            "9.223.372.036.854.775.807");
}

struct VersionCase {
  const char* file_version;
  const char* expected;
};

class VersionTextTable : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionTextTable, Formats) {
  EXPECT_EQ(FormatVersionText(GetParam().file_version), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionTextTable,
    ::testing::Values(VersionCase{"2.0.0.203", "2.00 [2.00.0.0203]"},
                      VersionCase{"2.21.0.5", "2.21 [2.21.0.0005]"},
                      VersionCase{"2.0.0.0", "2.00 [2.00.0.0000]"},
                      VersionCase{"2.0.0.60", "2.00 [2.00.0.0060]"},
                      VersionCase{"2.0.0.65535", "2.00 [2.00.0.65535]"},
                      VersionCase{"2.0.3.1234", "2.00 [2.00.3.1234]"},
                      VersionCase{"10.100.7.9", "10.100 [10.100.7.0009]"},
                      // Not four numbers: shown as it is.
                      VersionCase{"", ""}, VersionCase{"2.0.0", "2.0.0"},
                      VersionCase{"2.0.0.1.5", "2.0.0.1.5"}, VersionCase{"2.0.x.1", "2.0.x.1"},
                      VersionCase{"2..0.1", "2..0.1"}, VersionCase{"2.0.0.-1", "2.0.0.-1"},
                      VersionCase{"2.0.0.1 ", "2.0.0.1 "},
                      VersionCase{"2.0.0.99999999999999999999", "2.0.0.99999999999999999999"}));

// The running binary's version resource must equal the build constants. Formatting it must give
// 2.00 with a four- or five-digit build, and an empty path gives an invalid info.
TEST(TVersionInfo, RunningProgramHasTheBuildsVersion) {
  const TVersionInfo info;
  EXPECT_TRUE(info.Valid());
  EXPECT_EQ(info.FileVersionText(), build::kFileVersion);
  EXPECT_EQ(info.FileVersionText(), "2.0.0." + std::to_string(build::kBuildNumber));
  EXPECT_TRUE(std::regex_match(FormatVersionText(info.FileVersionText()),
                               std::regex(R"(2\.00 \[2\.00\.0\.\d{4,5}\])")));
  EXPECT_FALSE(TVersionInfo("").Valid());
}

// The stamp must be day.month.year hours:minutes:seconds with plausible day, month and hour. A
// stamp given to the constructor is returned unchanged.
TEST(TCompileInfo, StampIsDayMonthYearAndTime) {
  const std::string stamp = TCompileInfo().CompileDate();
  std::smatch m;
  ASSERT_TRUE(
      std::regex_match(stamp, m, std::regex(R"((\d\d)\.(\d\d)\.(\d{4}) (\d\d):(\d\d):(\d\d))")))
      << stamp;
  EXPECT_GE(std::stoi(m[1]), 1);
  EXPECT_LE(std::stoi(m[1]), 31);
  EXPECT_GE(std::stoi(m[2]), 1);
  EXPECT_LE(std::stoi(m[2]), 12);
  EXPECT_LE(std::stoi(m[4]), 23);
  EXPECT_EQ(TCompileInfo("19.05.2009 09:29:55").CompileDate(), "19.05.2009 09:29:55");
}

struct PadCase {
  std::int64_t number;
  const char* two;
  const char* four;
};

class PadTable : public ::testing::TestWithParam<PadCase> {};

// Padding sets a minimum width and never cuts: 203 keeps three digits and 12345 five. A minus sign
// goes before the zeros and is not counted, giving -05 and -0005.
TEST_P(PadTable, PadsWithZeros) {
  EXPECT_EQ(TMyTools::PadTwo(GetParam().number), GetParam().two);
  EXPECT_EQ(TMyTools::PadFour(GetParam().number), GetParam().four);
}

INSTANTIATE_TEST_SUITE_P(Cases, PadTable,
                         ::testing::Values(PadCase{0, "00", "0000"}, PadCase{7, "07", "0007"},
                                           PadCase{10, "10", "0010"}, PadCase{99, "99", "0099"},
                                           PadCase{203, "203", "0203"},
                                           PadCase{12345, "12345", "12345"},
                                           PadCase{-5, "-05", "-0005"}));

struct UpperCase {
  const char* in;
  const char* out;
};

class UpperCaseDETable : public ::testing::TestWithParam<UpperCase> {};

// Only ASCII letters and the three lower-case umlauts change. Upper-case umlauts, other accented
// letters and the punctuation next to the letter ranges stay as they are.
TEST_P(UpperCaseDETable, AsciiAndThreeUmlauts) {
  EXPECT_EQ(TMyTools::UpperCaseDE(GetParam().in), GetParam().out);
}

// Windows-1252: \xE4 ä, \xFC ü, \xF6 ö, \xC4 Ä, \xDC Ü, \xD6 Ö, \xDF ß, \xE9 é.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpperCaseDETable,
    ::testing::Values(UpperCase{"", ""}, UpperCase{"abcXYZ 09_-", "ABCXYZ 09_-"},
                      UpperCase{"m\xFC"
                                "nchen",
                                "M\xDC"
                                "NCHEN"},
                      UpperCase{"\xE4\xF6\xFC", "\xC4\xD6\xDC"},
                      UpperCase{"\xC4\xD6\xDC", "\xC4\xD6\xDC"},
                      // Only the three: ß, é and the other accented letters stay.
                      UpperCase{"stra\xDF"
                                "e caf\xE9",
                                "STRA\xDF"
                                "E CAF\xE9"},
                      UpperCase{"{|}~`@[", "{|}~`@["}));

// Delay(20) from 1000 turns until the tick count reaches 1020, which takes four turns. Delay(0)
// still makes one turn, so the loop runs at least once. Delay(21) needs five turns, to 1025, so it
// stops at the first tick at or past the target.
TEST(TMyToolsDelay, TurnsUntilTheTickCountHasAdvanced) {
  std::int64_t now = 1000;
  int turns = 0;
  // Each turn of the event function moves the fake clock by 5 ms.
  TMyTools tools([&] { ++turns, now += 5; }, [&] { return std::chrono::milliseconds(now); });
  tools.Delay(20);
  EXPECT_EQ(turns, 4);
  EXPECT_EQ(now, 1020);
  turns = 0;
  tools.Delay(0);
  EXPECT_EQ(turns, 1);
  turns = 0;
  tools.Delay(21);
  EXPECT_EQ(turns, 5);
}

// Without an event function only the clock is read. Four reads fit one read for the start (3) and
// reads at 6, 9 and 12 until 9 ms have passed, leaving now at 12.
TEST(TMyToolsDelay, WithoutEventFunctionWaitsOnTheClock) {
  std::int64_t now = 0;
  int reads = 0;
  TMyTools tools({}, [&] {
    ++reads;
    return std::chrono::milliseconds(now += 3);
  });
  tools.Delay(9);
  EXPECT_GE(now, 9 + 3);
  EXPECT_EQ(reads, 4);
}

}  // namespace
}  // namespace lk
