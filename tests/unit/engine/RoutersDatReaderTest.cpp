/*
 * Tests ReadRoutersDat against byte images built with the RawRecord helpers DatBytes, DatFile and
 * WriteTo. Cases cover every field of a 259 record, the shorter records below 259, refusal of
 * newer versions, trimming of trailing blanks and controls, removal of line breaks from markers
 * and Status2 values, the set rule applied to key lists, counts of zero or less, and how a cut or
 * oversized input ends the read while keeping every complete record before it.
 */
#include "engine/RoutersDatReader.h"

#include <gtest/gtest.h>

#include "RawRecord.h"

using namespace std::string_literals;

namespace lk {
namespace {

using test::DatBytes;
using test::DatFile;
using test::RawRecord;

// Gives every field a distinct non-empty value, so a field read from the wrong place shows up; the
// negative port and the 0xFF byte in Spare64 check signed and raw byte handling.
RawRecord Full(const std::string& name) {
  RawRecord r;
  r.name = name;
  r.port = -8080;
  r.basic_auth = 1;
  r.login = "<POST>login.cgi?u=%USERNAME%";
  r.spare64 = std::string("\x01\x02\x03\x04\x05\x06\x07\xFF", 8);
  r.vendor = "http://vendor";
  r.comments = "note";
  r.go_online = "on.cgi";
  r.go_offline = "off.cgi";
  r.status1 = "s1.htm";
  r.offline_marker = "Offline";
  r.ip_start = "IP:";
  r.ip_end = "</td>";
  r.status2 = "s2.htm";
  r.keys2 = {{"Down", "D:"}, {"Up", "U:"}};
  r.user1 = "u1";
  r.user2 = "u2";
  r.user3 = "u3";
  r.spare1 = "sp1";
  r.spare2 = "sp2";
  r.spare_flag = 0xAB;
  r.sign_off = "logout";
  r.status3 = "s3.htm";
  r.keys3 = {{"Fw", "F:"}};
  r.status4 = "s4.htm";
  r.keys4 = {{"Sn", "S:"}};
  return r;
}

// DatFile writes the version and then each record in the full 259 layout, including the sign-off,
// Status3 and Status4 fields.
TEST(RoutersDatReader, ReadsEveryFieldOfAVersion259Record) {
  const auto c = ReadRoutersDat(DatFile(259, {Full("Alpha")}));
  ASSERT_EQ(c.Entries.size(), 1u);
  EXPECT_FALSE(c.Truncated);
  const TRouterEntry& e = c.Entries[0];
  EXPECT_EQ(e.Port, -8080);
  EXPECT_EQ(e.BasicAuth, 1);
  EXPECT_EQ(e.LoginRequest, "<POST>login.cgi?u=%USERNAME%");
  EXPECT_EQ(e.Spare64, (std::array<uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 0xFF}));
  EXPECT_EQ(e.Name, "Alpha");
  EXPECT_EQ(e.VendorURL, "http://vendor");
  EXPECT_EQ(e.Comments, "note");
  EXPECT_EQ(e.GoOnlineRequest, "on.cgi");
  EXPECT_EQ(e.GoOfflineRequest, "off.cgi");
  EXPECT_EQ(e.Status1Page, "s1.htm");
  EXPECT_EQ(e.OfflineMarker, "Offline");
  EXPECT_EQ(e.IPStartMarker, "IP:");
  EXPECT_EQ(e.IPEndMarker, "</td>");
  EXPECT_EQ(e.Status2Page, "s2.htm");
  EXPECT_EQ(e.Status2Keys.Pairs(), (test::RawPairs{{"Down", "D:"}, {"Up", "U:"}}));
  EXPECT_EQ(e.UserDef1Request, "u1");
  EXPECT_EQ(e.UserDef2Request, "u2");
  EXPECT_EQ(e.UserDef3Request, "u3");
  EXPECT_EQ(e.Spare1, "sp1");
  EXPECT_EQ(e.Spare2, "sp2");
  EXPECT_EQ(e.SpareFlag, 0xAB);
  EXPECT_EQ(e.SignOffRequest, "logout");
  EXPECT_EQ(e.Status3Page, "s3.htm");
  EXPECT_EQ(e.Status3Keys.Pairs(), (test::RawPairs{{"Fw", "F:"}}));
  EXPECT_EQ(e.Status4Page, "s4.htm");
  EXPECT_EQ(e.Status4Keys.Pairs(), (test::RawPairs{{"Sn", "S:"}}));
}

// The four version bytes alone form a complete file with no entries for any readable version. An
// empty input is not truncated either, but two bytes, too few for the version, are.
TEST(RoutersDatReader, VersionOnlyFilesHoldNoEntries) {
  for (uint32_t version : {0u, 258u, 259u}) {
    const auto c = ReadRoutersDat(DatBytes().U32(version));
    EXPECT_EQ(c.Version, version);
    EXPECT_TRUE(c.Entries.empty());
    EXPECT_FALSE(c.Truncated);
    EXPECT_FALSE(c.VersionTooNew);
  }
  EXPECT_TRUE(ReadRoutersDat("").Entries.empty());
  EXPECT_FALSE(ReadRoutersDat("").Truncated);
  EXPECT_TRUE(ReadRoutersDat(std::string("\x03\x01", 2)).Truncated);
}

// Version 260 and the largest 32-bit value set VersionTooNew and yield no entries, yet Version
// still reports what the file said.
TEST(RoutersDatReader, NewerVersionsAreNotRead) {
  for (uint32_t version : {260u, 0xFFFFFFFFu}) {
    const auto c = ReadRoutersDat(DatFile(version, {Full("A")}));
    EXPECT_TRUE(c.VersionTooNew);
    EXPECT_EQ(c.Version, version);
    EXPECT_TRUE(c.Entries.empty());
  }
}

// Below 259 a record ends after the spare flag and the next one follows at once.
class OldVersionTest : public ::testing::TestWithParam<uint32_t> {};

// WriteTo with false stops after the spare flag, so the second record starts right there; reading
// both intact shows the reader expects no 259 fields, which come back empty.
TEST_P(OldVersionTest, RecordsEndAfterTheSpareFlag) {
  DatBytes bytes;
  bytes.U32(GetParam());
  Full("First").WriteTo(bytes, false);
  Full("Second").WriteTo(bytes, false);
  const auto c = ReadRoutersDat(bytes);
  ASSERT_EQ(c.Entries.size(), 2u);
  EXPECT_FALSE(c.Truncated);
  for (const TRouterEntry& e : c.Entries) {
    EXPECT_EQ(e.SpareFlag, 0xAB);
    EXPECT_EQ(e.UserDef3Request, "u3");
    EXPECT_TRUE(e.SignOffRequest.empty());
    EXPECT_TRUE(e.Status3Page.empty());
    EXPECT_TRUE(e.Status4Page.empty());
    EXPECT_TRUE(e.Status3Keys.Empty());
    EXPECT_TRUE(e.Status4Keys.Empty());
  }
  EXPECT_EQ(c.Entries[1].Name, "Second");
  EXPECT_EQ(c.Entries[1].Port, -8080);
}

// Includes 0 and 1 to show that every version below 259 uses the short layout, not only 258.
INSTANTIATE_TEST_SUITE_P(Versions, OldVersionTest, ::testing::Values(0u, 1u, 257u, 258u));

// Trailing spaces, tabs, CR and other control bytes including NUL are removed, while leading
// blanks stay. A value made only of blanks becomes empty, and key names are trimmed the same way
// as values.
TEST(RoutersDatReader, TrimsTrailingBlanksAndControlsButKeepsLeadingOnes) {
  RawRecord r;
  r.name = "  Name   \r";
  r.login = "login\t\x01\x00 "s;
  r.comments = "line one\r\nline two\r\n";
  r.status3 = "   ";
  r.keys3 = {{" Key \t", " value \x1F"}};
  const auto c = ReadRoutersDat(DatFile(259, {r}));
  ASSERT_EQ(c.Entries.size(), 1u);
  const TRouterEntry& e = c.Entries[0];
  EXPECT_EQ(e.Name, "  Name");
  EXPECT_EQ(e.LoginRequest, "login");
  // Line breaks inside Comments survive; only the trailing CR LF is removed.
  EXPECT_EQ(e.Comments, "line one\r\nline two");
  EXPECT_EQ(e.Status3Page, "");
  EXPECT_EQ(e.Status3Keys.Pairs(), (test::RawPairs{{" Key", " value"}}));
}

// CR and LF anywhere in the three markers and in Status2 values are removed; Status2 key names,
// request fields and Status3 and Status4 values keep them.
TEST(RoutersDatReader, RemovesLineBreaksFromMarkersAndStatus2ValuesOnly) {
  RawRecord r;
  r.offline_marker = "Off\r\nline";
  r.ip_start = "\nIP\r:";
  r.ip_end = "</\rtd>";
  r.go_online = "a\r\nb";
  r.keys2 = {{"Na\r\nme", "Va\r\nlue"}};
  r.keys3 = {{"K3", "x\r\ny"}};
  r.keys4 = {{"K4", "p\nq"}};
  const auto c = ReadRoutersDat(DatFile(259, {r}));
  ASSERT_EQ(c.Entries.size(), 1u);
  const TRouterEntry& e = c.Entries[0];
  EXPECT_EQ(e.OfflineMarker, "Offline");
  EXPECT_EQ(e.IPStartMarker, "IP:");
  EXPECT_EQ(e.IPEndMarker, "</td>");
  EXPECT_EQ(e.GoOnlineRequest, "a\r\nb");
  EXPECT_EQ(e.Status2Keys.Pairs(), (test::RawPairs{{"Na\r\nme", "Value"}}));
  EXPECT_EQ(e.Status3Keys.Value("K3"), "x\r\ny");
  EXPECT_EQ(e.Status4Keys.Value("K4"), "p\nq");
}

TEST(RoutersDatReader, KeyListsFollowTheSetRule) {
  struct Case {
    test::RawPairs stored;
    test::RawPairs read;
  };
  const std::vector<Case> cases = {
      // Same name in another case: one key, at the first place, spelled as the second.
      {{{"Speed", "a"}, {"Other", "o"}, {"SPEED", "b"}}, {{"SPEED", "b"}, {"Other", "o"}}},
      // An empty value stores nothing and removes an earlier key of that name.
      {{{"A", "x"}, {"B", "y"}, {"a", ""}}, {{"B", "y"}}},
      // A value that is empty once trimmed counts as empty.
      {{{"A", " \r\n"}}, {}},
      // Names may be empty.
      {{{"", "v"}}, {{"", "v"}}},
  };
  // Status2Keys and Status4Keys get the same stored pairs, showing that both lists apply the rule
  // the same way.
  for (const Case& c : cases) {
    RawRecord r;
    r.keys2 = c.stored;
    r.keys4 = c.stored;
    const auto got = ReadRoutersDat(DatFile(259, {r}));
    ASSERT_EQ(got.Entries.size(), 1u);
    EXPECT_EQ(got.Entries[0].Status2Keys.Pairs(), c.read);
    EXPECT_EQ(got.Entries[0].Status4Keys.Pairs(), c.read);
  }
}

// Writes a 259 record by hand so each key count can be zero or negative. Each list then reads as
// empty, and the fields after it still line up, as SpareFlag, SignOffRequest and Status4Page show.
TEST(RoutersDatReader, CountsOfZeroOrLessMeanNoPairs) {
  for (int32_t count : {0, -1, INT32_MIN}) {
    DatBytes bytes;
    bytes.U32(259).I32(80).U8(0).Str("").Raw(std::string(8, '\0')).Str("Model");
    // Nine empty strings for the fields from VendorURL through Status2Page, in the order Full sets
    // them.
    for (int i = 0; i < 9; ++i) bytes.Str("");
    bytes.I32(count);  // Status2Keys
    // Five empty strings for UserDef1Request to UserDef3Request, Spare1 and Spare2.
    for (int i = 0; i < 5; ++i) bytes.Str("");
    bytes.U8(7).Str("bye").Str("").I32(count).Str("s4.htm").I32(count);
    const auto c = ReadRoutersDat(bytes);
    ASSERT_EQ(c.Entries.size(), 1u) << count;
    EXPECT_FALSE(c.Truncated);
    EXPECT_TRUE(c.Entries[0].Status2Keys.Empty());
    EXPECT_EQ(c.Entries[0].SpareFlag, 7);
    EXPECT_EQ(c.Entries[0].SignOffRequest, "bye");
    EXPECT_EQ(c.Entries[0].Status4Page, "s4.htm");
  }
}

// Records are never merged, whatever the case of their names.
TEST(RoutersDatReader, KeepsDuplicateNamesInFileOrder) {
  const auto c = ReadRoutersDat(DatFile(259, {Full("Same"), Full("Other"), Full("SAME")}));
  ASSERT_EQ(c.Entries.size(), 3u);
  EXPECT_EQ(c.Entries[0].Name, "Same");
  EXPECT_EQ(c.Entries[1].Name, "Other");
  EXPECT_EQ(c.Entries[2].Name, "SAME");
}

// Cut the file at every length: complete records stay, the partial one is dropped.
TEST(RoutersDatReader, DropsARecordCutShortAtAnyByte) {
  for (uint32_t version : {258u, 259u}) {
    DatBytes bytes;
    bytes.U32(version);
    Full("First").WriteTo(bytes, version == 259);
    // Offset where the second record begins: a cut exactly there leaves one whole record and
    // counts as no truncation.
    const size_t second = bytes.bytes().size();
    Full("Second").WriteTo(bytes, version == 259);
    const std::string& all = bytes.bytes();
    const TRouterEntry first = ReadRoutersDat(all).Entries.at(0);
    // Lengths start at 4, the version alone, which is a complete empty file.
    for (size_t len = 4; len < all.size(); ++len) {
      const std::string cut = all.substr(0, len);
      const auto c = ReadRoutersDat(cut);
      const size_t complete = len < second ? 0 : 1;
      ASSERT_EQ(c.Entries.size(), complete) << "length " << len;
      EXPECT_EQ(c.Truncated, len != 4 && len != second) << "length " << len;
      if (complete == 1) {
        EXPECT_EQ(c.Entries[0], first);
      }
      if (c.Truncated) {
        // TruncatedAt is the start of the record that was cut: 4 for the first record, the second
        // record's offset otherwise.
        EXPECT_EQ(c.TruncatedAt, len < second ? 4u : second);
      }
    }
  }
}

// A string length or key count larger than the bytes that remain ends the read as truncated, and
// the complete record before it is kept.
TEST(RoutersDatReader, CountsClaimingMoreThanIsLeftEndTheRead) {
  // A string length of 65535 with three bytes behind it.
  DatBytes long_string;
  long_string.U32(259);
  Full("Kept").WriteTo(long_string, true);
  // Port and auth flag of a second record, then a login string whose 16-bit length claims 65535
  // bytes with only three behind it.
  long_string.I32(80).U8(0).U16(0xFFFF).Raw("abc");
  // A key count of 2^31-1 followed by one pair.
  DatBytes huge_count;
  huge_count.U32(259);
  Full("Kept").WriteTo(huge_count, true);
  huge_count.I32(80).U8(0).Str("").Raw(std::string(8, '\0')).Str("Lost");
  for (int i = 0; i < 9; ++i) huge_count.Str("");
  // A count of INT32_MAX with a single pair behind it must not be taken at face value.
  huge_count.I32(INT32_MAX).Str("k").Str("v");
  for (const std::string& bytes : {long_string.bytes(), huge_count.bytes()}) {
    const auto c = ReadRoutersDat(bytes);
    EXPECT_TRUE(c.Truncated);
    ASSERT_EQ(c.Entries.size(), 1u);
    EXPECT_EQ(c.Entries[0].Name, "Kept");
  }
}

// TrimRightControls strips trailing bytes up to space, NUL included, but keeps bytes above 127;
// RemoveCrLf drops every single CR and LF, not only CR LF pairs.
TEST(RoutersDatReaderText, TrimAndLineBreakHelpers) {
  EXPECT_EQ(TrimRightControls(std::string("a b \t\r\n\x01\0 ", 10)), "a b");
  EXPECT_EQ(TrimRightControls(" \x80"), " \x80");  // bytes above 127 are text
  EXPECT_EQ(RemoveCrLf("\ra\nb\r\n"), "ab");
}

}  // namespace
}  // namespace lk
