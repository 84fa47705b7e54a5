// The provider login prompt: the OK rule, Enter, and what Ask hands back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "DialogTestSupport.h"
#include "ui/TProvAuthDlg.h"

namespace lk {
namespace {

using test::Find;

struct OkCase {
  const char* user;
  const char* password;
  bool enabled;
};

class ProvAuthOkTest : public ::testing::TestWithParam<OkCase> {};

// Text is typed key by key so the dialog sees each edit; the OK button's state after both fields
// decides the case.
TEST_P(ProvAuthOkTest, OkNeedsBothFields) {
  TProvAuthDlg dlg;
  EXPECT_FALSE(dlg.OkEnabled());  // empty at first
  QTest::keyClicks(Find<QLineEdit>(&dlg, "UserNameEdit"), GetParam().user);
  QTest::keyClicks(Find<QLineEdit>(&dlg, "PasswordEdit"), GetParam().password);
  EXPECT_EQ(Find<QPushButton>(&dlg, "OKBtn")->isEnabled(), GetParam().enabled);
}

// Only the last case, with both fields non-empty, may enable OK.
INSTANTIATE_TEST_SUITE_P(Cases, ProvAuthOkTest,
                         ::testing::Values(OkCase{"", "", false}, OkCase{"user", "", false},
                                           OkCase{"", "pw", false}, OkCase{"user", "pw", true}));

TEST(ProvAuthDlgTest, AskHandsBackTheAnswers) {
  TProvAuthDlg dlg;
  std::string user = "known";
  std::string password;
  bool remember = true;
  // This runs once Ask's modal loop has started. The fields show the values passed in, and OK is
  // off because the password is empty. The test then enters a password, unticks remember and
  // clicks OK.
  QTimer::singleShot(0, &dlg, [&] {
    EXPECT_EQ(Find<QLineEdit>(&dlg, "UserNameEdit")->text(), "known");
    EXPECT_TRUE(Find<QCheckBox>(&dlg, "SaveChkBox")->isChecked());
    EXPECT_FALSE(dlg.OkEnabled());
    Find<QLineEdit>(&dlg, "PasswordEdit")
        ->setText(
            "s\xC3\xA4"
            "cret");  // UTF-8 "säcret"
    Find<QCheckBox>(&dlg, "SaveChkBox")->setChecked(false);
    QTest::mouseClick(Find<QPushButton>(&dlg, "OKBtn"), Qt::LeftButton);
  });
  ASSERT_TRUE(dlg.Ask(user, password, remember));
  EXPECT_EQ(user, "known");
  // Ask turns the UTF-8 "ä" (C3 A4) into the single byte E4, so the seven input bytes come back as
  // six.
  EXPECT_EQ(password,
            "s\xE4"
            "cret");  // Windows-1252 in the core
  EXPECT_FALSE(remember);
}

TEST(ProvAuthDlgTest, CancelLeavesTheValues) {
  TProvAuthDlg dlg;
  std::string user = "u";
  std::string password = "p";
  bool remember = true;
  QTimer::singleShot(0, &dlg, [&] {
    Find<QLineEdit>(&dlg, "UserNameEdit")->setText("other");
    QTest::mouseClick(Find<QPushButton>(&dlg, "CancelBtn"), Qt::LeftButton);
  });
  // Cancel returns false and leaves the caller's user and password as they were, although the user
  // field was edited.
  EXPECT_FALSE(dlg.Ask(user, password, remember));
  EXPECT_EQ(user, "u");
  EXPECT_EQ(password, "p");
}

TEST(ProvAuthDlgTest, EnterMovesOnWithoutClosing) {
  TProvAuthDlg dlg;
  dlg.SetValues("user", "pw", true);
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  auto* user = Find<QLineEdit>(&dlg, "UserNameEdit");
  user->setFocus();
  // Return and Enter both move focus to the next control: user, then password, then the remember
  // box. On the last one the dialog stays open with result 0.
  QTest::keyClick(user, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), Find<QLineEdit>(&dlg, "PasswordEdit"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
  EXPECT_EQ(QApplication::focusWidget(), Find<QCheckBox>(&dlg, "SaveChkBox"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), 0);
}

}  // namespace
}  // namespace lk
