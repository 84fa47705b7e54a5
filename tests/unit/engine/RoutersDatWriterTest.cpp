/*
 * Tests WriteRoutersDat: its bytes must equal what the RawRecord helper builds for formats 258 and
 * 259, and its output must read back through ReadRoutersDat to equal entries. Anything a format
 * cannot hold, such as a string over 65535 bytes or a 259-only field in 258, fails with a message
 * naming the field or format and leaves the output untouched. FieldsBeyondVersion lists the
 * 259-only fields that hold values.
 */
#include "engine/RoutersDatWriter.h"

#include <gtest/gtest.h>

#include "RawRecord.h"
#include "engine/RoutersDatReader.h"

namespace lk {
namespace {

// Fills every field; with259 adds the fields only format 259 can store, so one sample serves both
// formats. Comments and a Status3 value carry CR LF inside, which the reader keeps.
TRouterEntry Sample(const std::string& name, bool with259) {
  TRouterEntry e;
  e.Port = 8080;
  e.BasicAuth = 1;
  e.LoginRequest = "<POST>login?u=%USERNAME%";
  e.Spare64 = {0xDE, 0xAD, 0, 0, 0, 0, 0xBE, 0xEF};
  e.Name = name;
  e.VendorURL = "http://vendor";
  e.Comments = "first\r\nsecond";
  e.GoOnlineRequest = "on";
  e.GoOfflineRequest = "off";
  e.Status1Page = "s1";
  e.OfflineMarker = "Offline";
  e.IPStartMarker = "IP:";
  e.IPEndMarker = "<";
  e.Status2Page = "s2";
  e.Status2Keys.SetValue("Down", "D:");
  e.Status2Keys.SetValue("Up", "U:");
  e.UserDef1Request = "u1";
  e.UserDef2Request = "u2";
  e.UserDef3Request = "u3";
  e.Spare1 = "x";
  e.Spare2 = "y";
  e.SpareFlag = 9;
  if (with259) {
    e.SignOffRequest = "logout";
    e.Status3Page = "s3";
    e.Status3Keys.SetValue("Fw", "a\r\nb");
    e.Status4Page = "s4";
    e.Status4Keys.SetValue("Sn", "S:");
  }
  return e;
}

// r mirrors Sample field for field; the 258 image must end after the spare flag, and the 259
// fields are then added to r for the second comparison.
TEST(RoutersDatWriter, WritesTheLayoutTheReaderExpects) {
  test::RawRecord r;
  r.port = 8080;
  r.basic_auth = 1;
  r.login = "<POST>login?u=%USERNAME%";
  r.spare64 = std::string("\xDE\xAD\0\0\0\0\xBE\xEF", 8);
  r.name = "A";
  r.vendor = "http://vendor";
  r.comments = "first\r\nsecond";
  r.go_online = "on";
  r.go_offline = "off";
  r.status1 = "s1";
  r.offline_marker = "Offline";
  r.ip_start = "IP:";
  r.ip_end = "<";
  r.status2 = "s2";
  r.keys2 = {{"Down", "D:"}, {"Up", "U:"}};
  r.user1 = "u1";
  r.user2 = "u2";
  r.user3 = "u3";
  r.spare1 = "x";
  r.spare2 = "y";
  r.spare_flag = 9;
  std::string out;
  std::string error;
  // out is reused, so the second call must replace its content rather than add to it.
  ASSERT_TRUE(WriteRoutersDat({Sample("A", false)}, 258, out, error)) << error;
  EXPECT_EQ(out, test::DatFile(258, {r}));
  r.sign_off = "logout";
  r.status3 = "s3";
  r.keys3 = {{"Fw", "a\r\nb"}};
  r.status4 = "s4";
  r.keys4 = {{"Sn", "S:"}};
  ASSERT_TRUE(WriteRoutersDat({Sample("A", true)}, 259, out, error)) << error;
  EXPECT_EQ(out, test::DatFile(259, {r}));
}

TEST(RoutersDatWriter, RoundTripsThroughTheReader) {
  for (uint32_t version : {258u, 259u}) {
    // A default entry between two filled ones checks that empty fields and lists round-trip
    // without shifting the record after them.
    const std::vector<TRouterEntry> entries = {Sample("One", version == 259), TRouterEntry{},
                                               Sample("Three", version == 259)};
    std::string out;
    std::string error;
    ASSERT_TRUE(WriteRoutersDat(entries, version, out, error)) << error;
    const auto read = ReadRoutersDat(out);
    EXPECT_EQ(read.Version, version);
    EXPECT_FALSE(read.Truncated);
    EXPECT_EQ(read.Entries, entries);
  }
}

// Every refusal returns false, puts a message naming the field or format into error, and leaves
// out with its earlier content, so a failed write never hands back a partial image.
TEST(RoutersDatWriter, RefusesWhatTheFormatCannotHold) {
  struct Case {
    const char* what;
    TRouterEntry entry;
    uint32_t version;
    const char* message_part;
  };
  TRouterEntry long_value;
  long_value.Name = "Long";
  // 65536 is one past what a 16-bit length can hold; the 65535-byte case at the end shows the
  // limit itself is allowed.
  long_value.Comments = std::string(65536, 'c');
  TRouterEntry long_key;
  long_key.Name = "LongKey";
  long_key.Status4Keys.SetValue(std::string(65536, 'k'), "v");
  TRouterEntry sign_off;
  sign_off.Name = "Old";
  sign_off.SignOffRequest = "logout";
  TRouterEntry keys4;
  keys4.Name = "Old";
  keys4.Status4Keys.SetValue("K", "V");
  const std::vector<Case> cases = {
      {"string over 65535 bytes", long_value, 259, "Comments is 65536 bytes long"},
      {"key name over 65535 bytes", long_key, 259, "Status4Keys is 65536 bytes long"},
      {"sign-off in 258", sign_off, 258, "SignOffRequest cannot be stored in format 258"},
      {"Status4 keys in 258", keys4, 258, "Status4Keys cannot be stored in format 258"},
      {"unknown format", Sample("X", false), 257, "format 257 cannot be written"},
  };
  for (const Case& c : cases) {
    std::string out = "untouched";
    std::string error;
    EXPECT_FALSE(WriteRoutersDat({c.entry}, c.version, out, error)) << c.what;
    EXPECT_NE(error.find(c.message_part), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(out, "untouched") << c.what;
  }
  TRouterEntry longest;
  longest.Comments = std::string(65535, 'c');
  std::string out;
  std::string error;
  EXPECT_TRUE(WriteRoutersDat({longest}, 259, out, error)) << error;
}

TEST(RoutersDatWriter, NamesTheFieldsBeyondVersion258) {
  // Empty for 259, and for 258 when the 259-only fields are empty; otherwise the fields are named
  // in the order a 259 record stores them.
  EXPECT_TRUE(FieldsBeyondVersion(Sample("A", true), 259).empty());
  EXPECT_TRUE(FieldsBeyondVersion(Sample("A", false), 258).empty());
  EXPECT_EQ(FieldsBeyondVersion(Sample("A", true), 258),
            (std::vector<std::string>{"SignOffRequest", "Status3Page", "Status3Keys",
                                      "Status4Page", "Status4Keys"}));
}

}  // namespace
}  // namespace lk
