/*
 * Tests the catalogue that turns a name=text message file into strings. UnescapeMessageText is
 * checked alone through a table of raw and expected pairs. The other tests use a TMessageCatalogue
 * bound to a file in a temp folder and read each missing-name report back from presenter_.plain.
 * These cases pin case-insensitive lookup over mixed line ends, first match wins, escapes,
 * byte-exact text, a report on every miss, a retry after an unreadable file, the size cap, and
 * caching until SetMessageFile. The last cases tie each of the thirty names to its TMessageTexts
 * field and check LoadMessages, ClearTexts and the order of reports.
 */
#include <gtest/gtest.h>

#include <set>

#include "i18n/MessageCatalogue.h"
#include "platform/Ansi.h"
#include "support/RecordingPresenter.h"
#include "support/TempDir.h"

namespace lk {
namespace {

struct EscapeCase {
  const char* raw;
  const char* expected;
};
// Lets gtest name each case by its raw text; the brackets make leading and trailing blanks
// visible.
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << '[' << c.raw << ']'; }

class UnescapeMessageTextTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(UnescapeMessageTextTest, GivesExpectedText) {
  // From the table: a leading quote is dropped together with a trailing one if present, \n or \N
  // becomes CR LF, and nothing else changes. For example "\"\"\"" loses its outer pair and leaves
  // one quote, and a\\\\nb keeps the first backslash while the second one with n becomes CR LF.
  EXPECT_EQ(UnescapeMessageText(GetParam().raw), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Escapes, UnescapeMessageTextTest,
    ::testing::Values(
        EscapeCase{"plain", "plain"}, EscapeCase{"\"quoted\"", "quoted"},
        EscapeCase{"\"Zeile\\Nzwei\"", "Zeile\r\nzwei"},  // quotes and capital N together
        EscapeCase{"a\\nb\\nc", "a\r\nb\r\nc"}, EscapeCase{"\"only leading", "only leading"},
        EscapeCase{"only trailing\"", "only trailing\""},  // no leading quote, so it stays
        EscapeCase{"\" kept blank\"", " kept blank"},
        EscapeCase{"   leading blanks", "   leading blanks"},
        EscapeCase{"trailing blanks  ", "trailing blanks  "}, EscapeCase{"\"", ""},
        EscapeCase{"\"\"", ""}, EscapeCase{"\"\"\"", "\""},
        EscapeCase{"say \"hi\" there", "say \"hi\" there"},
        EscapeCase{"end\\", "end\\"},       // a lone backslash at the end stays
        EscapeCase{"a\\tb", "a\\tb"},       // only \n is an escape
        EscapeCase{"a\\\\nb", "a\\\r\nb"},  // no escape for the backslash itself
        EscapeCase{"", ""}));

// A catalogue over a message file in a temp folder, with message boxes recorded.
class MessageCatalogueTest : public ::testing::Test {
 protected:
  // With the default name, repeated calls overwrite the same file, which the cache test relies on.
  std::string WriteFile(const std::string& bytes, const std::string& name = "test.msg") {
    return dir_.write(name, bytes).string();
  }
  void UseFile(const std::string& bytes) { catalogue_.SetMessageFile(WriteFile(bytes)); }

  test::TempDir dir_;
  test::RecordingPresenter presenter_;
  TMessageCatalogue catalogue_;
};

TEST_F(MessageCatalogueTest, FindsNamesInAnyCaseAcrossAllLineEnds) {
  // The four lines end in CR LF, LF, CR and CR LF, so each separator is exercised; rsFour's text
  // holds a second '='.
  UseFile("rsOne=eins\r\nrsTwo=zwei\nRSTHREE=drei\rrsFour=a=b\r\n");
  EXPECT_EQ(catalogue_.GetMessage("rsOne"), "eins");
  EXPECT_EQ(catalogue_.GetMessage("rsTwo"), "zwei");
  EXPECT_EQ(catalogue_.GetMessage("rsThree"), "drei");
  EXPECT_EQ(catalogue_.GetMessage("RSONE"), "eins");
  EXPECT_EQ(catalogue_.GetMessage("rsFour"), "a=b");  // only the first "=" splits
  EXPECT_TRUE(presenter_.plain.empty());
}

TEST_F(MessageCatalogueTest, FirstLineOfCaseDifferentNamesWins) {
  // The three names are equal when case is ignored, so all three lines clash and the first one is
  // used.
  UseFile("rsActive=first\r\nRSACTIVE=second\r\nrsactive=third\r\n");
  EXPECT_EQ(catalogue_.GetMessage("rsActive"), "first");
}

TEST_F(MessageCatalogueTest, AppliesEscapesToTheFileText) {
  // The outer quotes are stripped and the blanks inside them survive; rsLead shows that blanks
  // after an unquoted '=' are not trimmed either.
  UseFile("rsText=\"  Zwei\\NZeilen \"\r\nrsLead=  blank\r\n");
  EXPECT_EQ(catalogue_.GetMessage("rsText"), "  Zwei\r\nZeilen ");
  EXPECT_EQ(catalogue_.GetMessage("rsLead"), "  blank");
}

TEST_F(MessageCatalogueTest, KeepsWindows1252BytesAndFoldsUmlautsInNames) {
  // The name and the text hold bytes above 0x7F. The text must come back byte for byte. The name
  // must still match when its ASCII letters change case and when one high byte is replaced by
  // another, so case folding covers that byte too.
  UseFile("rs\xC4nderung=Best\xE4tigung\r\n");
  EXPECT_EQ(catalogue_.GetMessage("RS\xC4NDERUNG"), "Best\xE4tigung");
  EXPECT_EQ(catalogue_.GetMessage("rs\xE4nderung"), "Best\xE4tigung");
}

TEST_F(MessageCatalogueTest, LinesWithoutEqualsSignOrWithOtherNamesDoNotMatch) {
  // The four lines are a comment, a name with no '=', a longer name that starts with rsActive, and
  // an empty name; none of them matches, so there is one miss and one report.
  UseFile("; comment\r\nrsActive\r\nrsActiveX=no\r\n =no\r\n");
  EXPECT_EQ(catalogue_.GetMessage("rsActive"), "");
  ASSERT_EQ(presenter_.plain.size(), 1u);
  EXPECT_EQ(presenter_.plain[0], "rsActive doesn't exists");
}

TEST_F(MessageCatalogueTest, EmptyTextIsFoundWithoutReport) {
  // A found empty text returns the same "" as a miss but adds no report.
  UseFile("rsFrom=\r\n");
  EXPECT_EQ(catalogue_.GetMessage("rsFrom"), "");
  EXPECT_TRUE(presenter_.plain.empty());
}

TEST_F(MessageCatalogueTest, EveryLookupOfAMissingNameReports) {
  UseFile("rsOnline=Online\r\n");
  EXPECT_EQ(catalogue_.GetMessage("rsOffline"), "");
  EXPECT_EQ(catalogue_.GetMessage("rsOffline"), "");
  EXPECT_EQ(presenter_.plain,
            (std::vector<std::string>{"rsOffline doesn't exists", "rsOffline doesn't exists"}));
  EXPECT_TRUE(presenter_.boxes.empty());  // plain reports, never MsgBox
}

TEST_F(MessageCatalogueTest, UnreadableFileReportsEachLookupAndIsTriedAgain) {
  const std::string path = (dir_ / "later.msg").string();
  // The path is set before the file exists, so each lookup tries the load, fails and reports.
  catalogue_.SetMessageFile(path);
  EXPECT_EQ(catalogue_.GetMessage("rsOnline"), "");
  EXPECT_EQ(catalogue_.GetMessage("rsOffline"), "");
  EXPECT_EQ(presenter_.plain,
            (std::vector<std::string>{"rsOnline doesn't exists", "rsOffline doesn't exists"}));

  // The failed load left the cache empty, so the next lookup reads the file again.
  WriteFile("rsOnline=Online\r\n", "later.msg");
  EXPECT_EQ(catalogue_.GetMessage("rsOnline"), "Online");
  // The count stays at 2, so a successful lookup adds no report.
  EXPECT_EQ(presenter_.plain.size(), 2u);
}

TEST_F(MessageCatalogueTest, OversizedFileCountsAsUnreadable) {
  std::string bytes = "rsOnline=Online\r\n";
  // The valid first line does not help: the appended 4 MiB make the whole file fail the load.
  bytes.append(4 * 1024 * 1024, 'x');
  UseFile(bytes);
  EXPECT_EQ(catalogue_.GetMessage("rsOnline"), "");
  EXPECT_EQ(presenter_.plain.size(), 1u);
}

TEST_F(MessageCatalogueTest, CacheHoldsUntilTheMessageFileIsSetAgain) {
  const std::string path = WriteFile("rsOnline=alt\r\n");
  catalogue_.SetMessageFile(path);
  EXPECT_EQ(catalogue_.GetMessage("rsOnline"), "alt");

  WriteFile("rsOnline=neu\r\n");
  // The file on disk changed, but the cached copy still answers.
  EXPECT_EQ(catalogue_.GetMessage("rsOnline"), "alt");
  // Setting the same path again drops the cache, so the next lookup rereads the file.
  catalogue_.SetMessageFile(path);
  EXPECT_EQ(catalogue_.MessageFile(), path);
  EXPECT_EQ(catalogue_.GetMessage("rsOnline"), "neu");
}

TEST(MessageNamesTest, ThirtyDistinctNamesFromHomepageToRestart) {
  const auto& names = MessageNames();
  ASSERT_EQ(names.size(), 30u);
  EXPECT_EQ(names.front(), "rsHomepageURL");
  EXPECT_EQ(names.back(), "rsOnlineUpdateRestart");
  // Putting the names in a set drops duplicates, so a size of 30 proves the names are distinct.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 30u);
}

// Each catalogue name and the text field LoadMessages must fill for it.
using TextField = std::string TMessageTexts::*;
// The order matters, because the missing-file test compares the report order against this list.
const std::vector<std::pair<std::string, TextField>> kFields = {
    {"rsHomepageURL", &TMessageTexts::rsHomepageURL},
    {"rsWarning", &TMessageTexts::rsWarning},
    {"rsQuestion", &TMessageTexts::rsQuestion},
    {"rsConfirmation", &TMessageTexts::rsConfirmation},
    {"rsInformation", &TMessageTexts::rsInformation},
    {"rsError", &TMessageTexts::rsError},
    {"rsNoRouterSelected", &TMessageTexts::rsNoRouterSelected},
    {"rsOnline", &TMessageTexts::rsOnline},
    {"rsRouterIsOnline", &TMessageTexts::rsRouterIsOnline},
    {"rsOffline", &TMessageTexts::rsOffline},
    {"rsRouterIsOffline", &TMessageTexts::rsRouterIsOffline},
    {"rsDeactivateDebugWindow", &TMessageTexts::rsDeactivateDebugWindow},
    {"rsFrom", &TMessageTexts::rsFrom},
    {"rsVersion", &TMessageTexts::rsVersion},
    {"rsCantWriteToRegistry", &TMessageTexts::rsCantWriteToRegistry},
    {"rsCantDeleteValueFromRegistry", &TMessageTexts::rsCantDeleteValueFromRegistry},
    {"rsAddHostNameCaption", &TMessageTexts::rsAddHostNameCaption},
    {"rsAddHostNameLabel", &TMessageTexts::rsAddHostNameLabel},
    {"rsHostNameAlwaysExists", &TMessageTexts::rsHostNameAlwaysExists},
    {"rsIPUploadFailed", &TMessageTexts::rsIPUploadFailed},
    {"rsAppAlwaysRunning", &TMessageTexts::rsAppAlwaysRunning},
    {"rsRoutersDatVersionError", &TMessageTexts::rsRoutersDatVersionError},
    {"rsActive", &TMessageTexts::rsActive},
    {"rsCantCloseDebugWindow", &TMessageTexts::rsCantCloseDebugWindow},
    {"rsLKEditInfo", &TMessageTexts::rsLKEditInfo},
    {"rsClientsConnected", &TMessageTexts::rsClientsConnected},
    {"rsOnlineUpdateHint", &TMessageTexts::rsOnlineUpdateHint},
    {"rsIPCFailed", &TMessageTexts::rsIPCFailed},
    {"rsFreshenExecuteError", &TMessageTexts::rsFreshenExecuteError},
    {"rsOnlineUpdateRestart", &TMessageTexts::rsOnlineUpdateRestart},
};

TEST_F(MessageCatalogueTest, LoadMessagesFillsEachTextFromTheLineOfItsName) {
  // Lines in reverse order and upper case, so neither position nor case can decide.
  std::string file;
  for (auto it = kFields.rbegin(); it != kFields.rend(); ++it) {
    // Each line is written as NAME=text of name, so every field gets its own text.
    file += ansi::UpperCase(it->first) + "=text of " + it->first + "\r\n";
  }
  UseFile(file);
  catalogue_.LoadMessages();
  EXPECT_TRUE(presenter_.plain.empty());
  for (const auto& [name, field] : kFields) {
    // .* reads the member through its pointer, and streaming the name labels any failure.
    EXPECT_EQ(catalogue_.Texts().*field, "text of " + name) << name;
  }

  catalogue_.ClearTexts();
  for (const auto& [name, field] : kFields) EXPECT_EQ(catalogue_.Texts().*field, "") << name;
}

TEST_F(MessageCatalogueTest, MissingNameIsReportedOncePerLoadAndLeftEmpty) {
  std::string file;
  for (const auto& [name, field] : kFields) {
    // rsActive is left out, so exactly that one name is missing.
    if (name != "rsActive") file += name + "=x\r\n";
  }
  UseFile(file);
  catalogue_.LoadMessages();
  EXPECT_EQ(presenter_.plain, std::vector<std::string>{"rsActive doesn't exists"});
  EXPECT_EQ(catalogue_.Texts().rsActive, "");
  EXPECT_EQ(catalogue_.Texts().rsOnline, "x");

  catalogue_.LoadMessages();
  // Each load reports the miss again, with no memory of earlier reports.
  EXPECT_EQ(presenter_.plain.size(), 2u);
}

TEST_F(MessageCatalogueTest, LoadMessagesWithoutFileReportsEveryNameInOrder) {
  catalogue_.SetMessageFile((dir_ / "missing.msg").string());
  catalogue_.LoadMessages();
  // One report per name, in kFields order, and each field stays empty.
  ASSERT_EQ(presenter_.plain.size(), kFields.size());
  for (size_t i = 0; i < kFields.size(); ++i) {
    EXPECT_EQ(presenter_.plain[i], kFields[i].first + " doesn't exists");
  }
  EXPECT_EQ(catalogue_.Texts().rsError, "");
}

}  // namespace
}  // namespace lk
