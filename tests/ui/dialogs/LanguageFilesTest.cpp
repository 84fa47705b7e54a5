// The shipped language files: encoding, a section for every window, and every line of
// the dialogs' sections naming a control that exists.
#include <gtest/gtest.h>

#include <QDialog>

#include "DialogTestSupport.h"
#include "i18n/LanguageFile.h"
#include "support/RecordingPresenter.h"
#include "ui/TCfgDlg.h"
#include "ui/TProvAuthDlg.h"
#include "ui/TRouterInfoDlg.h"
#include "ui/TranslateForm.h"

namespace lk {
namespace {

class LanguageFilesTest : public ::testing::TestWithParam<const char*> {
 protected:
  // For the parameter "Deutsch" this is <source dir>/data/lang/Deutsch.lang; the suite runs once
  // for each shipped language.
  std::string File() const { return test::LangDir() + GetParam() + ".lang"; }
};

TEST_P(LanguageFilesTest, WindowsCodePageWithCrLf) {
  std::string text;
  ASSERT_TRUE(ReadLanguageFile(File(), text));
  // Line ends must be CR LF pairs: a LF needs a CR before it and a CR needs a LF after it. So
  // "a\r\nb" passes, while "a\nb" fails at index 1, and so does a lone CR at the very end.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
    }
    if (text[i] == '\r') {
      ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << i;
    }
  }
  // In UTF-8 every German umlaut and ß starts with byte 0xC3, so finding that byte points to text
  // that was not saved in the single-byte code page.
  EXPECT_EQ(text.find("\xC3"), std::string::npos);  // no UTF-8 umlauts
}

TEST_P(LanguageFilesTest, EveryWindowHasAClosedSectionAndCaption) {
  std::string text;
  ASSERT_TRUE(ReadLanguageFile(File(), text));
  for (const char* window :
       {"MainRouterForm", "CfgDlg", "RouterInfoDlg", "ProvAuthDlg", "TraceWindow", "AboutDlg"}) {
    const TFormSection section = FindFormSection(text, window);
    ASSERT_TRUE(section.Found) << window;
    EXPECT_TRUE(section.Caption) << window;
    // The closing tag, for example "[end_CfgDlg]", is searched in the whole text, not only after
    // the section's start.
    EXPECT_NE(text.find(std::string("[end_") + window + "]"), std::string::npos) << window;
  }
}

void ExpectEveryComponentExists(QWidget* form, const std::string& file) {
  std::string text;
  ASSERT_TRUE(ReadLanguageFile(file, text));
  const TFormSection section = FindFormSection(text, QtToAnsi(form->objectName()));
  ASSERT_TRUE(section.Found);
  for (const TPropertyLine& line : section.Lines) {
    if (line.Component == section.Name) continue;  // the window's own caption
    bool found = false;
    for (QObject* child : form->findChildren<QObject*>()) {
      // The name match ignores case, and once a match is found the flag stays true for the
      // remaining children.
      found =
          found || child->objectName().compare(AnsiToQt(line.Component), Qt::CaseInsensitive) == 0;
    }
    EXPECT_TRUE(found) << line.Component << "." << line.Path;
  }
}

TEST_P(LanguageFilesTest, DialogsTranslateWithoutReports) {
  test::RecordingPresenter presenter;
  TCfgDlgContext context;
  context.LanguageFile = File();
  TCfgDlg cfg(context);
  TRouterInfoDlg info(nullptr, File());
  TProvAuthDlg prov(nullptr, File());
  // Building the three dialogs loads their translations, and any plain report recorded meanwhile
  // fails the test. front() is evaluated only for the failure message, that is when the list is
  // non-empty.
  EXPECT_TRUE(presenter.plain.empty()) << presenter.plain.front();
  for (QWidget* form : std::initializer_list<QWidget*>{&cfg, &info, &prov}) {
    ExpectEveryComponentExists(form, File());
  }
  const bool english = std::string(GetParam()) == "English";
  EXPECT_EQ(cfg.windowTitle(), english ? "Configuration" : "Konfiguration");
  EXPECT_EQ(prov.windowTitle(),
            english ? "Authentication required" : "Authentifizierung erforderlich");
}

INSTANTIATE_TEST_SUITE_P(Shipped, LanguageFilesTest, ::testing::Values("Deutsch", "English"));

}  // namespace
}  // namespace lk
