// Checks the language index and message files shipped in data/lang.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "i18n/MessageCatalogue.h"
#include "i18n/TMyLocalization.h"
#include "support/RecordingPresenter.h"
#include "support/TempDir.h"

namespace lk {
namespace {

// The source tree's data/lang folder: from LK_SOURCE_DIR (set by ctest), else found
// from this file's own place in the tree.
std::string LangDir() {
  if (const char* source = std::getenv("LK_SOURCE_DIR"); source && *source) {
    return std::string(source) + "/data/lang/";
  }
  const std::filesystem::path here(__FILE__);
  return (here.parent_path().parent_path().parent_path().parent_path() / "data/lang/").string();
}

// The conversions in a printf-style format ("%%" is none), e.g. "sd" for "%s ... %5d".
std::string Conversions(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    size_t j = i + 1;
    while (j < text.size() &&
           std::string_view("-+ #0123456789.").find(text[j]) != std::string_view::npos) {
      ++j;
    }
    if (j < text.size()) {
      if (text[j] != '%') out += text[j];
      i = j;
    } else {
      out += '?';  // a lone % at the end
    }
  }
  return out;
}

TEST(ConversionsTest, FindsSpecifiersAndSkipsDoublePercent) {
  EXPECT_EQ(Conversions("Datei %s von %s"), "ss");
  EXPECT_EQ(Conversions("100%% von %5d"), "d");
  EXPECT_EQ(Conversions("kein Format"), "");
  EXPECT_EQ(Conversions("Ende %"), "?");
}

// What the callers pass: the IP; the database path and the product name; the number of
// clients; the updater's error text; the product name. Every other text is shown as it is.
const std::map<std::string, std::string> kFormats = {
    {"rsRouterIsOnline", "s"},      {"rsRoutersDatVersionError", "ss"}, {"rsClientsConnected", "d"},
    {"rsFreshenExecuteError", "s"}, {"rsOnlineUpdateRestart", "s"},
};

class ShippedLanguageFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::is_regular_file(LangDir() + "LinkKeeper.lng")) << LangDir();
    loc_.SetLanguageFile(LangDir() + "LinkKeeper.lng");
  }

  test::RecordingPresenter presenter_;
  TMessageCatalogue catalogue_;
  TMyLocalization loc_{catalogue_};
};

TEST_F(ShippedLanguageFilesTest, IndexListsGermanFirstThenEnglish) {
  EXPECT_EQ(loc_.LanguageNames(), (std::vector<std::string>{"Deutsch", "English"}));
  for (const TLanguageEntry& lang : loc_.AvailLanguages()) {
    for (const std::string& file : {lang.Info.LangFile, lang.Info.MsgFile}) {
      EXPECT_NE(file, LangDir()) << lang.Name << " names no file";
      EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
    }
  }
}

TEST_F(ShippedLanguageFilesTest, EveryLanguageDefinesAllTextsWithMatchingFormats) {
  ASSERT_EQ(loc_.AvailLanguages().size(), 2u);
  for (const std::string& language : loc_.LanguageNames()) {
    SCOPED_TRACE(language);
    loc_.SetCurrentLanguage(language);
    presenter_.plain.clear();
    for (const std::string& name : MessageNames()) {
      const std::string text = catalogue_.GetMessage(name);
      EXPECT_FALSE(text.empty()) << name;
      const auto format = kFormats.find(name);
      EXPECT_EQ(Conversions(text), format == kFormats.end() ? "" : format->second) << name;
      if (format == kFormats.end()) {
        EXPECT_EQ(text.find('%'), std::string::npos) << name;
      }
    }
    EXPECT_TRUE(presenter_.plain.empty()) << presenter_.plain.front();

    catalogue_.LoadMessages();
    EXPECT_TRUE(presenter_.plain.empty());
    // Shown right after the product name, so it must begin with a blank.
    EXPECT_EQ(catalogue_.Texts().rsAppAlwaysRunning.substr(0, 1), " ");
    EXPECT_EQ(catalogue_.Texts().rsHomepageURL.rfind("https://", 0), 0u);
  }
}

TEST_F(ShippedLanguageFilesTest, GermanTextsUseSingleByteUmlauts) {
  loc_.SetCurrentLanguage("Deutsch");
  catalogue_.LoadMessages();
  EXPECT_EQ(catalogue_.Texts().rsConfirmation, "Best\xE4tigung");
  EXPECT_EQ(catalogue_.Texts().rsRouterIsOnline, "Router ist online, IP-Adresse: %s");
}

TEST(ShippedLanguageFileBytesTest, AreWindows1252WithCrLfLineEnds) {
  ASSERT_TRUE(std::filesystem::is_directory(LangDir())) << LangDir();
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(LangDir())) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string bytes = test::TempDir::read(entry.path());
    SCOPED_TRACE(entry.path().filename().string());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    for (size_t i = 0; i < bytes.size(); ++i) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      const auto next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
      // A UTF-8 lead byte followed by a continuation byte: text saved as UTF-8.
      EXPECT_FALSE(c >= 0xC2 && c <= 0xF4 && next >= 0x80 && next <= 0xBF)
          << "UTF-8 sequence at byte " << i;
      if (c == '\r') {
        EXPECT_EQ(next, '\n') << "lone CR at byte " << i;
      }
      if (c == '\n') {
        EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "lone LF at byte " << i;
      }
      EXPECT_FALSE(c < 0x20 && c != '\r' && c != '\n') << "control byte at " << i;
      const bool hole = c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
      EXPECT_FALSE(hole) << "byte " << i << " is no Windows-1252 character";
    }
  }
  EXPECT_GE(files, 5u);
}

}  // namespace
}  // namespace lk
