/*
 * These tests cover the text form of router definitions. Each [Router] section holds the entry's
 * fields, and the following Status2Keys, Status3Keys and Status4Keys sections hold that router's
 * name/value markers. They cover parsing with line numbers, the escape rules for values and key
 * names, and fault reports that name a line and leave no partial results. They also check that
 * printing entries and parsing the printed text gives back equal entries. ParseOk wraps the parser
 * for texts that must succeed.
 */
#include "engine/RouterDefinitionText.h"

#include <gtest/gtest.h>

#include "engine/RoutersDatReader.h"

namespace lk {
namespace {

// On failure this reports the line and message through a non-fatal EXPECT and still returns what
// was parsed. Callers therefore check the count with ASSERT.
std::vector<TRouterDefinition> ParseOk(const std::string& text) {
  std::vector<TRouterDefinition> defs;
  TRouterTextError error;
  EXPECT_TRUE(ParseRouterDefinitions(text, defs, error))
      << "line " << error.Line << ": " << error.Message;
  return defs;
}

TEST(RouterDefinitionText, ParsesEveryField) {
  const std::string text =
      "; a comment\r\n"
      "# another\r\n"
      "\r\n"
      "[Router]\r\n"
      "Name = Demo  Router \r\n"
      "vendorurl=http://x\n"
      "Comments=one\\r\\ntwo\n"
      "Port=-1\n"
      "BasicAuth=1\n"
      "LoginRequest=<POST>login.cgi?u=%USERNAME%&p=%PASSWORD%\n"
      "SignOffRequest=logout\n"
      "Status1Page=s1.htm\n"
      "OfflineMarker=id=\"state\">Off\n"
      "IPStartMarker=\\sIP:\n"
      "IPEndMarker=<\n"
      "Status2Page=s2\n"
      "Status3Page=s3\n"
      "Status4Page=s4\n"
      "GoOnlineRequest=on\n"
      "GoOfflineRequest=none\n"
      "UserDef1Request=u1\n"
      "UserDef2Request=u2\n"
      "UserDef3Request=u3\n"
      "Spare1=a\\\\b\n"
      "Spare2=\\x01x\n"
      "SpareFlag=255\n"
      "Spare64=0123456789abcdEF\n"
      "[ status2keys ]\n"
      "Down rate={startpos=<h2>Down}Rate</td><td>\n"
      "a\\=b=c=d\n"
      "[Status3Keys]\r"
      "Multi=x\\r\\ny\r"
      "[Status4Keys]\n"
      "\\sLead=v\n";
  const auto defs = ParseOk(text);
  ASSERT_EQ(defs.size(), 1u);
  const TRouterEntry& e = defs[0].Entry;
  EXPECT_EQ(defs[0].Line, 4);
  EXPECT_EQ(defs[0].FieldLines.at("Name"), 5);
  EXPECT_EQ(defs[0].FieldLines.at("Status2Keys"), 28);
  EXPECT_EQ(e.Name, "Demo  Router");
  EXPECT_EQ(e.VendorURL, "http://x");
  EXPECT_EQ(e.Comments, "one\r\ntwo");
  EXPECT_EQ(e.Port, -1);
  EXPECT_EQ(e.BasicAuth, 1);
  EXPECT_EQ(e.LoginRequest, "<POST>login.cgi?u=%USERNAME%&p=%PASSWORD%");
  EXPECT_EQ(e.SignOffRequest, "logout");
  EXPECT_EQ(e.Status1Page, "s1.htm");
  EXPECT_EQ(e.OfflineMarker, "id=\"state\">Off");
  EXPECT_EQ(e.IPStartMarker, " IP:");
  EXPECT_EQ(e.IPEndMarker, "<");
  EXPECT_EQ(e.Status2Page, "s2");
  EXPECT_EQ(e.Status3Page, "s3");
  EXPECT_EQ(e.Status4Page, "s4");
  EXPECT_EQ(e.GoOnlineRequest, "on");
  EXPECT_EQ(e.GoOfflineRequest, "none");
  EXPECT_EQ(e.UserDef1Request, "u1");
  EXPECT_EQ(e.UserDef2Request, "u2");
  EXPECT_EQ(e.UserDef3Request, "u3");
  EXPECT_EQ(e.Spare1, "a\\b");
  EXPECT_EQ(e.Spare2, "\x01x");
  EXPECT_EQ(e.SpareFlag, 255);
  EXPECT_EQ(e.Spare64, (std::array<uint8_t, 8>{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}));
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(e.Status2Keys.Pairs(),
            (Pairs{{"Down rate", "{startpos=<h2>Down}Rate</td><td>"}, {"a=b", "c=d"}}));
  EXPECT_EQ(e.Status3Keys.Pairs(), (Pairs{{"Multi", "x\r\ny"}}));
  EXPECT_EQ(e.Status4Keys.Pairs(), (Pairs{{" Lead", "v"}}));
}

TEST(RouterDefinitionText, ReadsSeveralModelsWithDefaults) {
  const auto defs = ParseOk("[Router]\nName=A\n[Status2Keys]\nk=v\n\n[Router]\nName=B\n");
  ASSERT_EQ(defs.size(), 2u);
  EXPECT_EQ(defs[0].Entry.Name, "A");
  EXPECT_EQ(defs[0].Entry.Status2Keys.Count(), 1u);
  TRouterEntry expected;
  expected.Name = "B";
  EXPECT_EQ(defs[1].Entry, expected);
  EXPECT_EQ(defs[1].Line, 6);
  EXPECT_TRUE(ParseOk("; nothing here\n").empty());
}

// Escapes are case-sensitive: \s is a blank, but \S is refused. \x needs exactly two hex digits,
// and a lone trailing backslash is refused. On every refusal the output keeps its old value and
// the error text is filled.
TEST(RouterDefinitionText, Escapes) {
  struct Case {
    const char* raw;
    std::string value;
  };
  const std::vector<Case> ok = {
      {"plain text", "plain text"},        {"a\\\\b", "a\\b"},
      {"\\r\\n\\t", "\r\n\t"},            {"\\s\\sx\\s", "  x "},
      {"\\x00\\x7f\\xFF", std::string("\0\x7F\xFF", 3)},
      {"a\\=b", "a=b"},                    {"", ""},
  };
  for (const Case& c : ok) {
    std::string out;
    std::string error;
    EXPECT_TRUE(UnescapeDefinitionValue(c.raw, out, error)) << c.raw << ": " << error;
    EXPECT_EQ(out, c.value) << c.raw;
  }
  for (const char* bad : {"\\q", "x\\", "\\x4", "\\xZZ", "\\S"}) {
    std::string out = "kept";
    std::string error;
    EXPECT_FALSE(UnescapeDefinitionValue(bad, out, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
    EXPECT_EQ(out, "kept") << bad;
  }
}

// Skips the byte after each backslash, so an escaped '=' is not counted. Returns on the first
// unescaped '='.
bool HasBareEquals(const std::string& escaped) {
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] == '\\') {
      ++i;
    } else if (escaped[i] == '=') {
      return true;
    }
  }
  return false;
}

// Every byte, alone and at either end, survives escaping, and the escaped form fits on
// one line with no blank at its ends.
TEST(RouterDefinitionText, EscapingIsLosslessForEveryByte) {
  // All 256 byte values are tried alone, leading, trailing and in the middle, both as a value and
  // as a key name. The escaped form must be non-empty and free of CR/LF, with no blank at either
  // end. As a key name it must also not start with ';', '#' or '[' and must hold no bare '='.
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    for (const std::string& value :
         {std::string(1, c), std::string(1, c) + "x", "x" + std::string(1, c),
          "x" + std::string(1, c) + "y"}) {
      for (bool key_name : {false, true}) {
        const std::string escaped = EscapeDefinitionValue(value, key_name);
        EXPECT_EQ(escaped.find_first_of("\r\n"), std::string::npos) << b;
        ASSERT_FALSE(escaped.empty());
        EXPECT_NE(escaped.front(), ' ');
        EXPECT_NE(escaped.back(), ' ');
        if (key_name) {
          EXPECT_EQ(std::string(";#[").find(escaped.front()), std::string::npos) << b;
          EXPECT_FALSE(HasBareEquals(escaped)) << b;
        }
        std::string back;
        std::string error;
        ASSERT_TRUE(UnescapeDefinitionValue(escaped, back, error)) << b << ": " << error;
        EXPECT_EQ(back, value) << b;
      }
    }
  }
}

TEST(RouterDefinitionText, ReportsFaultsWithTheirLine) {
  struct Case {
    std::string text;
    int line;
    const char* message_part;
  };
  // One byte over the longest accepted value: 65535 parses in the next test, 65536 is refused.
  // Port 2147483648 is one past the largest int32.
  const std::string big(65536, 'x');
  const std::vector<Case> cases = {
      {"[Router]\nName=A\nColour=red\n", 3, "unknown key \"Colour\""},
      {"[Router]\nPort=80\n", 1, "router without Name"},
      {"[Router]\nName=A\n[Router]\nPort=1\n", 3, "router without Name"},
      {"[Router]\nName=\n", 2, "Name is empty"},
      {"[Router]\nName=A\nComments=" + big + "\n", 3, "65536 bytes long"},
      {"[Router]\nName=A\n[Status3Keys]\nk=" + big + "\n", 4, "65536 bytes long"},
      {"[Router]\nName=A\njust some text\n", 3, "malformed line"},
      {"[Router\nName=A\n", 1, "malformed section header"},
      {"[Router]\nName=A\n[Options]\n", 3, "unknown section [Options]"},
      {"[Status2Keys]\nk=v\n", 1, "before the first [Router]"},
      {"Name=A\n", 1, "before the first [Router]"},
      {"[Router]\nName=A\nname=B\n", 3, "Name given twice for this router (first at line 2)"},
      {"[Router]\nName=A\n[Status2Keys]\nk=v\n[Status2Keys]\n", 5, "Status2Keys given twice"},
      {"[Router]\nName=A\n[Status4Keys]\nSpeed=a\nSPEED=b\n", 5,
       "given twice in [Status4Keys] (first at line 4"},
      {"[Router]\nName=A\n[Status2Keys]\nk=\n", 4, "empty marker"},
      {"[Router]\nName=A\nComments=text\\s\n", 3, "ends with a blank or control character"},
      {"[Router]\nName=A\nComments=text\\x01\n", 3, "ends with a blank or control character"},
      {"[Router]\nName=A\n[Status3Keys]\nk\\s=v\n", 4, "ends with a blank"},
      {"[Router]\nName=A\nIPEndMarker=a\\r\\nb\n", 3, "line break"},
      {"[Router]\nName=A\n[Status2Keys]\nk=a\\nb\n", 4, "line break"},
      {"[Router]\nName=A\nPort=eighty\n", 3, "Port must be a whole number"},
      {"[Router]\nName=A\nPort=2147483648\n", 3, "Port must be a whole number"},
      {"[Router]\nName=A\nBasicAuth=256\n", 3, "BasicAuth must be a whole number from 0 to 255"},
      {"[Router]\nName=A\nSpareFlag=-1\n", 3, "SpareFlag must be"},
      {"[Router]\nName=A\nSpare64=0011\n", 3, "Spare64 must be 16 hexadecimal digits"},
      {"[Router]\nName=A\nSpare64=00112233445566GG\n", 3, "Spare64 must be"},
      {"[Router]\nName=A\nLoginRequest=C:\\data\n", 3, "unknown escape \\d"},
      {"[Router]\nName=A\nLoginRequest=a\\qb\n", 3, "unknown escape \\q"},
      {"\xEF\xBB\xBF[Router]\nName=A\n", 1, "UTF-8 byte order mark"},
  };
  for (const Case& c : cases) {
    std::vector<TRouterDefinition> defs;
    TRouterTextError error;
    EXPECT_FALSE(ParseRouterDefinitions(c.text, defs, error)) << c.text.substr(0, 80);
    EXPECT_EQ(error.Line, c.line) << c.text.substr(0, 80) << " -> " << error.Message;
    EXPECT_NE(error.Message.find(c.message_part), std::string::npos)
        << c.text.substr(0, 80) << " -> " << error.Message;
    EXPECT_TRUE(defs.empty());
  }
}

// Unlike IPEndMarker and Status2Keys values, which are refused with "line break" above, Status3/4
// values and ordinary strings may contain CRLF. An empty key name is allowed in [Status4Keys].
TEST(RouterDefinitionText, AcceptsWhatTheReaderKeepsAsIs) {
  // Line breaks in ordinary strings and in Status3/4 values, leading blanks, the
  // longest value and an empty key name are all stored unchanged by Routers.dat.
  const std::string longest(65535, 'y');
  const auto defs = ParseOk("[Router]\nName=A\nComments=\\s\\sx\\r\\ny\nSpare1=" + longest +
                            "\n[Status4Keys]\n=v\\r\\nw\n");
  ASSERT_EQ(defs.size(), 1u);
  EXPECT_EQ(defs[0].Entry.Comments, "  x\r\ny");
  EXPECT_EQ(defs[0].Entry.Spare1, longest);
  EXPECT_EQ(defs[0].Entry.Status4Keys.Value(""), "v\r\nw");
}

// The odd entry needs escaping everywhere. It has a name with brackets, blanks and high bytes,
// INT32_MIN, a 12-byte comment with a NUL, values starting with ';' or '=', and key names holding
// '=', ';', '[' or nothing. It appears twice, so repeated entries must parse as separate routers.
TEST(RouterDefinitionText, PrintedTextParsesToTheSameEntries) {
  TRouterEntry odd;
  odd.Name = " [odd] \x80\xFF name";
  odd.Port = INT32_MIN;
  odd.BasicAuth = 7;
  odd.Spare64 = {0, 1, 2, 3, 0xFC, 0xFD, 0xFE, 0xFF};
  odd.Comments = std::string("a\\b\r\nc\td\x01\x7F\0e", 12);
  odd.LoginRequest = "  <POST>x?a=b";
  odd.Spare1 = ";not a comment";
  odd.Spare2 = "=";
  odd.SpareFlag = 1;
  odd.Status2Keys.SetValue("a=b", "c=d");
  odd.Status2Keys.SetValue(";semi", "#hash");
  odd.Status2Keys.SetValue("[bracket", " v");
  odd.Status2Keys.SetValue("", "empty name");
  odd.Status3Keys.SetValue("#k", "multi\r\nline");
  odd.Status4Keys.SetValue(" lead", "\\");
  TRouterEntry plain;
  plain.Name = "Plain";
  const std::vector<TRouterEntry> entries = {odd, plain, odd};
  const std::string text = PrintRouterDefinitions(entries, {"header", "", "two\r\nlines"});
  // Each header line becomes "; " plus the line, an empty line becomes ";" alone, and the CRLF in
  // "two\r\nlines" is dropped. rfind at 0 checks that the text starts with these lines.
  EXPECT_EQ(text.rfind("; header\n;\n; twolines\n", 0), 0u) << text;
  const auto defs = ParseOk(text);
  ASSERT_EQ(defs.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(defs[i].Entry, entries[i]) << i;
}

}  // namespace
}  // namespace lk
