/*
 * Tests the free functions that turn a stored request template into what is sent: PortSuffix, MD5
 * macro expansion, credential and provider placeholder substitution, splitting "<POST>" texts into
 * path and data, and URL encoding and decoding of single values. SubstituteProvider works with an
 * IProviderLoginPrompt and a save callback. It asks only when the text holds an upper-case
 * provider placeholder and the stored login is incomplete, and it keeps confirmed answers in the
 * caller's user and password strings. Each table pairs an input with the exact output expected.
 */
#include <gtest/gtest.h>

#include "engine/IProviderLoginPrompt.h"
#include "engine/RequestText.h"

namespace lk {
namespace {

// Upper-case hex digests of the empty string and of "abc", as produced by the plain and U forms of
// the macro.
constexpr const char* kMd5Empty = "D41D8CD98F00B204E9800998ECF8427E";
constexpr const char* kMd5Abc = "900150983CD24FB0D6963F7D28E17F72";

TEST(PortSuffix, Table) {
  // Port 80 gives no suffix, other positive ports give ":" plus the number, and zero or negative
  // ports fall back to ":80".
  const std::vector<std::pair<int32_t, std::string>> cases = {
      {0, ":80"}, {-5, ":80"}, {80, ""}, {8080, ":8080"}, {1, ":1"}, {443, ":443"}};
  for (const auto& [port, suffix] : cases) EXPECT_EQ(PortSuffix(port), suffix) << port;
}

struct MacroCase {
  std::string text;
  std::string expected;
};

class MD5Macros : public ::testing::TestWithParam<MacroCase> {};

// Each macro is replaced by the digest of the text up to the next ")". The plain and U forms give
// upper-case hex and the L form lower-case hex. Macros run back to back are expanded one after
// another.
TEST_P(MD5Macros, Expand) { EXPECT_EQ(ExpandMD5Macros(GetParam().text), GetParam().expected); }

// Digests from the RFC 1321 test suite.
INSTANTIATE_TEST_SUITE_P(
    Cases, MD5Macros,
    ::testing::Values(
        MacroCase{"MD5Password(abc)", kMd5Abc}, MacroCase{"MD5PasswordU(abc)", kMd5Abc},
        MacroCase{"MD5PasswordL(abc)", "9098b617171e5464c43a69093fed6963"},
        MacroCase{"MD5Password()", kMd5Empty},
        MacroCase{"x=MD5PasswordL(message digest)&y=1", "x=f96b697d7cb7938d525a2f31aaf161d0&y=1"},
        MacroCase{"MD5Password(a)MD5Password(abc)",
                  "0CC175B9C0F1B6A831C399E269772661900150983CD24FB0D6963F7D28E17F72"},
        // No ")": the name alone becomes the digest of nothing, the rest stays.
        MacroCase{"p=MD5Password(abc&q=1", std::string("p=") + kMd5Empty + "abc&q=1"},
        // The plain pass runs first, so the inner macro is hashed before the U form.
        MacroCase{"MD5PasswordU(MD5Password(a))", "B71CFD1BEE44F5531BAA1D9366138E8F"},
        MacroCase{"md5password(abc)", "md5password(abc)"},  // names are case-sensitive
        MacroCase{"no macro", "no macro"}));

// Placeholders are matched regardless of case. Substitution happens before MD5 expansion, so the
// hash covers the real password, and each digest made is also appended to the optional vector.
TEST(SubstituteCredentials, ReplacesNameThenPasswordThenHashes) {
  std::vector<std::string> digests;
  EXPECT_EQ(SubstituteCredentials("u=%username%&p=%PASSWORD%&h=MD5PasswordL(%Password%)", "admin",
                                  "secret", &digests),
            "u=admin&p=secret&h=5ebe2294ecd0e0f08eab7690d2a6ee69");
  EXPECT_EQ(digests, std::vector<std::string>{"5ebe2294ecd0e0f08eab7690d2a6ee69"});
  // The name goes in first, so a name that spells the password placeholder is replaced too.
  EXPECT_EQ(SubstituteCredentials("%USERNAME%", "%password%", "pw"), "pw");
}

class ScriptedPrompt : public IProviderLoginPrompt {
 public:
  bool Ask(std::string& user, std::string& password, bool& remember) override {
    ++calls;
    seenUser = user;
    seenRemember = remember;
    if (!confirm) return false;
    user = answerUser;
    password = answerPassword;
    remember = answerRemember;
    return true;
  }
  bool confirm = false;
  std::string answerUser, answerPassword;
  bool answerRemember = true;
  int calls = 0;
  std::string seenUser;
  bool seenRemember = false;
};

class SubstituteProviderTest : public ::testing::Test {
 protected:
  // The fixture's user and password are passed by reference, so updates made by SubstituteProvider
  // show up in them; the save callback only counts calls.
  std::string Run(const std::string& text) {
    return SubstituteProvider(text, user, password, &prompt, [this] { ++saves; });
  }
  ScriptedPrompt prompt;
  std::string user, password;
  int saves = 0;
};

TEST_F(SubstituteProviderTest, TextWithoutPlaceholderIsLeftAndNobodyAsked) {
  EXPECT_EQ(Run("connect.cgi?x=1"), "connect.cgi?x=1");
  // The first check is exact: lower-case placeholders alone do not count.
  EXPECT_EQ(Run("u=%_username_%"), "u=%_username_%");
  // Without a triggering placeholder the prompt is never consulted.
  EXPECT_EQ(prompt.calls, 0);
}

TEST_F(SubstituteProviderTest, CompleteLoginIsFilledInWithoutAsking) {
  user = "dsl@isp";
  password = "pw";
  // With a complete login, both spellings of the password placeholder are replaced and nobody is
  // asked.
  EXPECT_EQ(Run("u=%_USERNAME_%&p=%_password_%&q=%_PASSWORD_%"), "u=dsl@isp&p=pw&q=pw");
  EXPECT_EQ(prompt.calls, 0);
}

TEST_F(SubstituteProviderTest, MissingPasswordAsksAndCancelKeepsPlaceholders) {
  user = "dsl@isp";
  EXPECT_EQ(Run("p=%_PASSWORD_%"), "p=%_PASSWORD_%");
  EXPECT_EQ(prompt.calls, 1);
  EXPECT_EQ(prompt.seenUser, "dsl@isp");
  // The prompt is handed the stored user and starts with remember set. Cancelling changes neither
  // the text nor the stored values, and nothing is saved.
  EXPECT_TRUE(prompt.seenRemember);
  EXPECT_EQ(user, "dsl@isp");
  EXPECT_EQ(password, "");
  EXPECT_EQ(saves, 0);
  // Still incomplete: the next request asks again.
  Run("p=%_PASSWORD_%");
  EXPECT_EQ(prompt.calls, 2);
}

TEST_F(SubstituteProviderTest, ConfirmedAnswerIsKeptAndSavedWhenRemembered) {
  prompt.confirm = true;
  prompt.answerUser = "me";
  prompt.answerPassword = "pw";
  EXPECT_EQ(Run("%_USERNAME_%:%_PASSWORD_%"), "me:pw");
  EXPECT_EQ(user, "me");
  EXPECT_EQ(password, "pw");
  // The confirmed login is kept and saved once; the next request finds it complete and does not
  // ask again.
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(Run("%_PASSWORD_%"), "pw");
  EXPECT_EQ(prompt.calls, 1);
}

TEST_F(SubstituteProviderTest, ConfirmedWithoutRememberIsNotSaved) {
  prompt.confirm = true;
  prompt.answerUser = "me";
  prompt.answerPassword = "pw";
  prompt.answerRemember = false;
  EXPECT_EQ(Run("%_USERNAME_%"), "me");
  EXPECT_EQ(saves, 0);
}

TEST_F(SubstituteProviderTest, ConfirmedButIncompleteLeavesText) {
  prompt.confirm = true;
  prompt.answerUser = "me";
  EXPECT_EQ(Run("%_USERNAME_%"), "%_USERNAME_%");
  // The confirmed user is still stored even though the password stays empty, which leaves the
  // placeholder text unreplaced.
  EXPECT_EQ(user, "me");
}

TEST(SubstituteProvider, NoPromptCountsAsCancelled) {
  std::string user = "me", password;
  // A null prompt and a null callback are handled as a cancelled dialog.
  EXPECT_EQ(SubstituteProvider("%_PASSWORD_%", user, password, nullptr, nullptr), "%_PASSWORD_%");
}

struct PostCase {
  std::string text, path, data;
};

class SplitPostRequestTable : public ::testing::TestWithParam<PostCase> {};

TEST_P(SplitPostRequestTable, Splits) {
  // The "<POST>" mark is removed, at most one leading slash is dropped from the path, and the text
  // splits at the first "?". Without a "?", everything becomes data and the path is empty.
  const auto r = SplitPostRequest(GetParam().text);
  EXPECT_EQ(r.Path, GetParam().path);
  EXPECT_EQ(r.Data, GetParam().data);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitPostRequestTable,
    ::testing::Values(PostCase{"<POST>/cgi-bin/login?user=a&pw=b", "cgi-bin/login", "user=a&pw=b"},
                      PostCase{"<POST>login.cgi?x", "login.cgi", "x"},
                      PostCase{"<POST>//two?y=1", "/two", "y=1"},  // one slash only
                      PostCase{"<POST>a=b&c=d", "", "a=b&c=d"},    // no "?"
                      PostCase{"<POST>p?a=1?b", "p", "a=1?b"}));

struct CodingCase {
  std::string plain;
  std::string encoded;
};

class URLEncodeTable : public ::testing::TestWithParam<CodingCase> {};

// Letters and digits stay, a space becomes "+", and the listed reserved characters, control bytes,
// high bytes and zero become "%" with two upper-case hex digits.
TEST_P(URLEncodeTable, Encodes) { EXPECT_EQ(URLEncodeValue(GetParam().plain), GetParam().encoded); }

INSTANTIATE_TEST_SUITE_P(
    Cases, URLEncodeTable,
    ::testing::Values(CodingCase{"aZ09", "aZ09"}, CodingCase{"a b", "a+b"},
                      CodingCase{"&+/:;<=>?\\", "%26%2B%2F%3A%3B%3C%3D%3E%3F%5C"},
                      CodingCase{"%#@!\"'()[]{}~", "%#@!\"'()[]{}~"},  // sent as they are
                      CodingCase{std::string("\x01\x7F\xE4\xFF\0", 5), "%01%7F%E4%FF%00"}));

struct DecodeCase {
  std::string encoded;
  std::string plain;
};

class URLDecodeTable : public ::testing::TestWithParam<DecodeCase> {};

// "+" becomes a space and "%" with hex digits of either case becomes a byte. A malformed escape
// removes the "%" and up to two following characters, so "%%41" leaves "1", and a trailing lone
// "%" is simply dropped.
TEST_P(URLDecodeTable, Decodes) { EXPECT_EQ(URLDecodeValue(GetParam().encoded), GetParam().plain); }

INSTANTIATE_TEST_SUITE_P(
    Cases, URLDecodeTable,
    ::testing::Values(DecodeCase{"a+b%2Bc", "a b+c"}, DecodeCase{"%40%e4%E4", "@\xE4\xE4"},
                      DecodeCase{"a%00b", "ab"},  // a zero byte is dropped
                      DecodeCase{"%zz1", "1"},    // malformed: "%" and two characters go
                      DecodeCase{"%4", "\x04"},   // one digit at the end still counts
                      DecodeCase{"x%", "x"}, DecodeCase{"%%41", "1"},
                      DecodeCase{"%+1x", "x"},  // "+" became a space: not a digit
                      DecodeCase{"100%", "100"}));

}  // namespace
}  // namespace lk
