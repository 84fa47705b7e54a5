/*
 * These tests cover regfile::Format and regfile::Parse, which turn a RegTree of keys and typed
 * values into REGEDIT4 text and back. Each round-trip case builds a tree holding one value and
 * checks the exact line written for it. It then reparses the text and expects the same name, type
 * and bytes, and the same text when formatted again. Other tests cover key order, key lookup that
 * ignores case while keeping the first spelling, and a hand-written export read with three kinds
 * of line end. They also cover empty input, and malformed input refused with an error that begins
 * with its line number.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "platform/RegFile.h"
#include "platform/TextLines.h"

namespace lk {
namespace {

// The key path as separate parts. kKeyLine is the same path joined by backslashes, the way the
// formatter writes the key's header line.
const std::vector<std::string> kKey = {"HKEY_CURRENT_USER", "Software", "Velmora Software",
                                       "LinkKeeper", "Settings"};
const char kKeyLine[] = "[HKEY_CURRENT_USER\\Software\\Velmora Software\\LinkKeeper\\Settings]\r\n";

// Gives bytes 0x00 to 0xFF and then 0x00 to 0x2B for a count of 300, long enough that the hex form
// has to wrap.
std::string Bytes(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += static_cast<char>(i & 0xFF);
  return s;
}

struct RoundTripCase {
  const char* label;
  std::string name;
  // A raw number cast to RegType, so types with no enum name, such as 7 and 11, can be tested too.
  uint32_t type;
  std::string data;
  std::string line;  // the value's text in the file (first line of it)
};

class RegFileRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RegFileRoundTrip, WritesTheExpectedFormAndReadsItBack) {
  const RoundTripCase& c = GetParam();
  RegTree tree;
  tree.Create(kKey)->SetValue(c.name, RegValue{static_cast<RegType>(c.type), c.data});
  const std::string text = regfile::Format(tree);
  // The text must begin with the header, a blank line and the key line. The 12 is the length of
  // "REGEDIT4\r\n\r\n", and sizeof kKeyLine minus one leaves out the terminating null.
  EXPECT_EQ(text.substr(0, 12 + sizeof kKeyLine - 1), std::string("REGEDIT4\r\n\r\n") + kKeyLine);
  // Joining kKeyLine and c.line means the value has to be the line right after its key's header.
  EXPECT_NE(text.find(kKeyLine + c.line), std::string::npos) << text;
  // Every line must fit in 80 characters, wrapped hex included. The first line of "binary long"
  // has 21 characters of name and "hex:", 19 bytes at three characters each, and a backslash,
  // which makes 79.
  for (const std::string& line : SplitTextLines(text)) EXPECT_LE(line.size(), 80u) << line;

  RegTree back;
  std::string error;
  ASSERT_TRUE(regfile::Parse(text, back, &error)) << error;
  const RegTree::Key* key = back.Find(kKey);
  ASSERT_NE(key, nullptr);
  ASSERT_EQ(key->Values().size(), 1u);
  EXPECT_EQ(key->Values()[0].first, c.name);
  EXPECT_EQ(static_cast<uint32_t>(key->Values()[0].second.type), c.type);
  EXPECT_EQ(key->Values()[0].second.data, c.data);
  // Formatting the parsed tree must give the same text byte for byte, so the form chosen for each
  // value is stable.
  EXPECT_EQ(regfile::Format(back), text);
}

// Type 1 data that ends in exactly one zero byte and holds no CR or LF is written as quoted text
// without the zero, with cp1252 bytes kept as they are. Any other type 1 data is written as
// hex(1), including data with line breaks, extra zeros or no zero. Type 3 is written as plain hex
// and wraps with a backslash and two leading spaces. Type 4 is written as a little-endian dword,
// so 2a 00 00 80 gives 8000002a. Other types use hex(n) with n in hex, so 11 gives hex(b). The
// empty name is written as @, and a name "@" is quoted.
INSTANTIATE_TEST_SUITE_P(
    Values, RegFileRoundTrip,
    ::testing::Values(
        RoundTripCase{"plain", "0", 1, std::string("192.168.1.1\0", 12), "\"0\"=\"192.168.1.1\""},
        RoundTripCase{"escapes", "Path", 1, std::string("say \"hi\" C:\\dir\\\0", 17),
                      "\"Path\"=\"say \\\"hi\\\" C:\\\\dir\\\\\""},
        RoundTripCase{"empty text", "e", 1, std::string("\0", 1), "\"e\"=\"\""},
        RoundTripCase{"blanks kept", "b", 1, std::string("  x  \0", 6), "\"b\"=\"  x  \""},
        RoundTripCase{"cp1252", "\xC4nderung", 1, std::string("\xE4\xF6\xFC\xDF\x80\x9F\0", 7),
                      "\"\xC4nderung\"=\"\xE4\xF6\xFC\xDF\x80\x9F\""},
        RoundTripCase{"line breaks", "t", 1, std::string("a\r\nb\0", 5),
                      "\"t\"=hex(1):61,0d,0a,62,00"},
        RoundTripCase{"lone CR", "t", 1, std::string("a\rb\0", 4), "\"t\"=hex(1):61,0d,62,00"},
        RoundTripCase{"boolean", "Flag", 1, std::string("1\0\0", 3), "\"Flag\"=hex(1):31,00,00"},
        RoundTripCase{"no zero", "n", 1, "abc", "\"n\"=hex(1):61,62,63"},
        RoundTripCase{"no data", "n", 1, "", "\"n\"=hex(1):\r\n"},
        RoundTripCase{"binary empty", "bin", 3, "", "\"bin\"=hex:\r\n"},
        RoundTripCase{"binary", "bin", 3, "\x0a\x1b\xff", "\"bin\"=hex:0a,1b,ff\r\n"},
        RoundTripCase{"binary long", "RouterPassword", 3, Bytes(300),
                      "\"RouterPassword\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,"
                      "11,12,\\\r\n  13,14,"},
        RoundTripCase{"dword", "d", 4, std::string("\x2a\0\0\x80", 4), "\"d\"=dword:8000002a"},
        RoundTripCase{"other type", "m", 7, std::string("a\0\0", 3), "\"m\"=hex(7):61,00,00"},
        RoundTripCase{"type above 9", "q", 11, "12345678", "\"q\"=hex(b):31,32,33"},
        RoundTripCase{"default value", "", 1, std::string("d\0", 2), "@=\"d\""},
        RoundTripCase{"at as a name", "@", 1, std::string("x\0", 2), "\"@\"=\"x\""},
        RoundTripCase{"name escapes", "a\"b\\c", 1, std::string("x\0", 2),
                      "\"a\\\"b\\\\c\"=\"x\""}),
    [](const auto& info) {
      // gtest names accept only letters, digits and underscores, so every other character of the
      // label becomes '_', and "no zero" gives no_zero.
      std::string name;
      for (char c : std::string(info.param.label)) name += std::isalnum(c) ? c : '_';
      return name;
    });

// Keys keep their creation order, so B comes before A, and a key with no values still gets a
// header line. The path spelled "software\a" finds the existing A and keeps its first spelling.
// Setting "Z" replaces the data of "z" and keeps both the old name and its place.
TEST(RegFile, KeepsEmptyKeysOrderAndSpelling) {
  RegTree tree;
  tree.Create({"HKEY_CURRENT_USER", "Software", "B"});
  RegTree::Key* a = tree.Create({"HKEY_CURRENT_USER", "Software", "A"});
  a->SetValue("z", RegValue{RegType::String, std::string("1\0", 2)});
  a->SetValue("y", RegValue{RegType::String, std::string("2\0", 2)});
  tree.Create({"HKEY_CURRENT_USER", "software", "a", "Child"});
  a->SetValue("Z", RegValue{RegType::String, std::string("3\0", 2)});  // same value, new data

  const std::string expected =
      "REGEDIT4\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\B]\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\A]\r\n\"z\"=\"3\"\r\n\"y\"=\"2\"\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\A\\Child]\r\n\r\n";
  EXPECT_EQ(regfile::Format(tree), expected);

  RegTree back;
  ASSERT_TRUE(regfile::Parse(expected, back, nullptr));
  // Lookup in the parsed tree ignores case as well.
  EXPECT_NE(back.Find({"HKEY_CURRENT_USER", "SOFTWARE", "b"}), nullptr);
  EXPECT_EQ(regfile::Format(back), expected);
}

class RegFileExport : public ::testing::TestWithParam<const char*> {};

// A hand-written export the way regedit writes one, with the line ends of the param.
TEST_P(RegFileExport, ReadsAPlainExport) {
  // The export has a ';' comment line, blanks around the name and the '=', and mixed-case hex
  // continued onto a second line. It also has "=-" to delete a value, a repeated name, and a
  // "[-...]" line that deletes a key; the value lines after that line must not recreate the key.
  // Its last header, spelled in another case, must land under the existing parent.
  std::string text =
      "REGEDIT4\n"
      "\n"
      "; exported by hand\n"
      "[HKEY_CURRENT_USER\\Software\\Velmora Software\\LinkKeeper]\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\Velmora Software\\LinkKeeper\\Settings]\n"
      "\"RouterIP\"=\"192.168.1.1\"\n"
      "@=\"default\"\n"
      "  \"RouterPassword\" = hex:0a,1b,\\\n"
      "  2c,3D\n"
      "\"Flag\"=hex(1):31,00,00\n"
      "\"Count\"=dword:0000002a\n"
      "\"Gone\"=-\n"
      "\"RouterIP\"=\"10.0.0.1\"\n"
      "\n"
      "[-HKEY_CURRENT_USER\\Software\\Old]\n"
      "\"x\"=\"y\"\n"
      "\n"
      "[hkey_current_user\\software\\velmora software\\LINKKEEPER\\WindowPosition]\n"
      "\n";
  std::string eol = GetParam();
  std::string converted;
  // Each '\n' is replaced by the parameter, so the same export is read with CRLF, LF and lone CR
  // line ends.
  for (char c : text) converted += c == '\n' ? eol : std::string(1, c);

  RegTree tree;
  std::string error;
  ASSERT_TRUE(regfile::Parse(converted, tree, &error)) << error;
  const RegTree::Key* lk =
      tree.Find({"HKEY_CURRENT_USER", "Software", "Velmora Software", "LinkKeeper"});
  ASSERT_NE(lk, nullptr);
  // Both children sit under one parent because paths are matched without case. WindowPosition is
  // still recorded even though it has no values.
  ASSERT_EQ(lk->Children().size(), 2u);
  EXPECT_EQ(lk->Children()[0]->Name(), "Settings");
  EXPECT_EQ(lk->Children()[1]->Name(), "WindowPosition");
  EXPECT_TRUE(lk->Children()[1]->Values().empty());
  EXPECT_EQ(tree.Find({"HKEY_CURRENT_USER", "Software", "Old"}), nullptr);

  const auto& values = lk->Children()[0]->Values();
  // There are five values because "Gone" is dropped and the second RouterIP replaces the first one
  // in its place.
  ASSERT_EQ(values.size(), 5u);
  EXPECT_EQ(values[0].first, "RouterIP");
  EXPECT_EQ(values[0].second.data, std::string("10.0.0.1\0", 9));  // later line wins
  EXPECT_EQ(values[1].first, "");
  EXPECT_EQ(values[1].second.data, std::string("default\0", 8));
  EXPECT_EQ(values[2].first, "RouterPassword");
  EXPECT_EQ(values[2].second.type, RegType::Binary);
  EXPECT_EQ(values[2].second.data, "\x0a\x1b\x2c\x3d");
  EXPECT_EQ(values[3].second.type, RegType::String);
  EXPECT_EQ(values[3].second.data, std::string("1\0\0", 3));
  EXPECT_EQ(static_cast<uint32_t>(values[4].second.type), 4u);
  // dword:0000002a is stored as four little-endian bytes.
  EXPECT_EQ(values[4].second.data, std::string("\x2a\0\0\0", 4));
}

INSTANTIATE_TEST_SUITE_P(LineEnds, RegFileExport, ::testing::Values("\r\n", "\n", "\r"));

TEST(RegFile, EmptyTextIsAnEmptyTree) {
  RegTree tree;
  EXPECT_TRUE(regfile::Parse("", tree, nullptr));
  EXPECT_TRUE(tree.Root().Children().empty());
  // A header with no line end is accepted too.
  EXPECT_TRUE(regfile::Parse("REGEDIT4", tree, nullptr));
}

struct MalformedCase {
  const char* label;
  std::string body;  // after the header and one key line
  // When set, a valid key and value come before the body, so the failure comes from the body's own
  // line and not from a missing key.
  bool with_key;
};

class RegFileMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(RegFileMalformed, IsRefusedWithTheLine) {
  const MalformedCase& c = GetParam();
  std::string text = "REGEDIT4\r\n\r\n";
  if (c.with_key) text += "[HKEY_CURRENT_USER\\Software\\X]\r\n\"ok\"=\"1\"\r\n";
  text += c.body;
  RegTree tree;
  std::string error;
  EXPECT_FALSE(regfile::Parse(text, tree, &error));
  // Compares the start of the message, found with rfind at position 0, so the error has to begin
  // with "line ".
  EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
}

// Hex bytes must be exactly two digits, each separated by a single comma. A trailing backslash
// needs a valid hex line after it. hex(n) takes hex digits only and dword takes at most eight, so
// nine digits are refused. The last case builds a key path deeper than Parse accepts.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegFileMalformed,
    ::testing::Values(MalformedCase{"value before any key", "\"a\"=\"b\"\r\n", false},
                      MalformedCase{"no closing bracket", "[HKEY_CURRENT_USER\\Y\r\n", true},
                      MalformedCase{"unknown root", "[HKEY_NOWHERE\\Y]\r\n", true},
                      MalformedCase{"empty key part", "[HKEY_CURRENT_USER\\\\Y]\r\n", true},
                      MalformedCase{"trailing backslash", "[HKEY_CURRENT_USER\\Y\\]\r\n", true},
                      MalformedCase{"empty key line", "[]\r\n", true},
                      MalformedCase{"unterminated text", "\"a\"=\"b\r\n", true},
                      MalformedCase{"unterminated name", "\"a=\"b\"\r\n", true},
                      MalformedCase{"text after quote", "\"a\"=\"b\" c\r\n", true},
                      MalformedCase{"no equals", "\"a\" \"b\"\r\n", true},
                      MalformedCase{"unknown data", "\"a\"=b\r\n", true},
                      MalformedCase{"bad hex digit", "\"a\"=hex:0g\r\n", true},
                      MalformedCase{"three digits", "\"a\"=hex:123\r\n", true},
                      MalformedCase{"empty byte", "\"a\"=hex:0a,,0b\r\n", true},
                      MalformedCase{"lone comma", "\"a\"=hex:,\r\n", true},
                      MalformedCase{"continuation at end", "\"a\"=hex:0a,\\\r\n", true},
                      MalformedCase{"bad continuation", "\"a\"=hex:0a,\\\r\n  zz\r\n", true},
                      MalformedCase{"bad hex type", "\"a\"=hex(1x):00\r\n", true},
                      MalformedCase{"long hex type", "\"a\"=hex(123456789):00\r\n", true},
                      MalformedCase{"long dword", "\"a\"=dword:123456789\r\n", true},
                      MalformedCase{"stray text", "just words\r\n", true},
                      MalformedCase{"too deep",
                                    "[HKEY_CURRENT_USER" +
                                        [] {
                                          // Appends "\k" 512 times, which puts 512 parts below the
                                          // root in one header.
                                          std::string s;
                                          for (int i = 0; i < 512; ++i) s += "\\k";
                                          return s;
                                        }() +
                                        "]\r\n",
                                    true}),
    [](const auto& info) {
      // The same label-to-name mapping as the round-trip suite uses.
      std::string name;
      for (char c : std::string(info.param.label)) name += std::isalnum(c) ? c : '_';
      return name;
    });

TEST(RegFile, WrongHeaderIsRefused) {
  RegTree tree;
  std::string error;
  EXPECT_FALSE(regfile::Parse("Windows Registry Editor Version 5.00\r\n", tree, &error));
  EXPECT_EQ(error, "line 1: the first line is not REGEDIT4");
}

}  // namespace
}  // namespace lk
