// The configuration dialog: filling and collecting, enabling rules, host names, the
// mobile number field and the test SMS.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <future>

#include "DialogTestSupport.h"
#include "engine/TRouterList.h"
#include "fakes/FakeService.h"
#include "notify/TTextflareSendClass.h"
#include "platform/IProgramLauncher.h"
#include "platform/ISoundPlayer.h"
#include "support/RecordingPresenter.h"
#include "ui/TCfgDlg.h"

namespace lk {
namespace {

using test::Find;

// Keeps the played file names in call order so a test can check which sound each play button
// started; event sounds are ignored.
class RecordingSound final : public ISoundPlayer {
 public:
  void PlayFile(const std::string& file_name) override { files.push_back(file_name); }
  void PlayEvent(const std::string&) override {}
  std::vector<std::string> files;
};

// Records every opened path or URL in order and always reports success, so nothing is really
// launched.
class RecordingLauncher final : public IProgramLauncher {
 public:
  bool Open(const std::string& path_or_url) override {
    opened.push_back(path_or_url);
    return true;
  }
  std::vector<std::string> opened;
};

// Alpha 100 is at index 0 and Beta 200 at index 1 of the router box. Only Alpha carries a vendor
// URL and comments, which the info-button test reads back.
TRouterList TwoRouters() {
  TRouterList list;
  TRouterEntry a;
  a.Name = "Alpha 100";
  a.VendorURL = "http://alpha.example";
  a.Comments = "Firmware 1.2";
  TRouterEntry b;
  b.Name = "Beta 200";
  list.Add(a);
  list.Add(b);
  return list;
}

class CfgDlgTest : public ::testing::Test {
 protected:
  // The German messages are loaded before each test, so the expected German box texts and the SMS
  // rules bound to the German interface apply.
  void SetUp() override { test::LoadGermanMessages(); }

  TCfgDlgContext Context() {
    TCfgDlgContext context;
    context.Routers = &routers_;
    context.Languages = {"Deutsch", "English"};
    context.CurrentLanguage = "Deutsch";
    context.Sound = &sound_;
    context.Launcher = &launcher_;
    // Each call records "caption|prompt" and hands out the queued answers first-in, first-out.
    // Once the queue is empty it returns false, which the dialog takes as a cancelled prompt.
    context.InputQuery = [this](const std::string& caption, const std::string& prompt,
                                std::string& value) {
      queries_.push_back(caption + "|" + prompt);
      if (answers_.empty()) return false;
      value = answers_.front();
      answers_.erase(answers_.begin());
      return true;
    };
    return context;
  }

  // RefreshInterval 45500 comes back as 45 seconds with the remainder dropped. Language is
  // Deutsch, so the SMS page is usable, and the offline sound is left empty.
  static TLinkKeeperCfg SampleCfg() {
    TLinkKeeperCfg cfg;
    cfg.Language = "Deutsch";
    cfg.RouterName = "Beta 200";
    cfg.RouterIP = "192.168.1.1";
    cfg.Username = "admin";
    cfg.RouterPassword = "geheim";
    cfg.RefreshInterval = 45500;
    cfg.OnlineSoundFileName = "/snd/on.wav";
    cfg.ProgramFileName = "/usr/bin/true %IP%";
    cfg.TraceModus = true;
    cfg.DynDNS.Active = true;
    cfg.DynDNS.AccountType = 2;
    cfg.DynDNS.Wildcards = true;
    cfg.DynDNS.Username = "dnsuser";
    cfg.DynDNS.Password = "dnspass";
    cfg.DynDNS.Hostnames = {"a.dyndns.org", "b.dyndns.org"};
    cfg.DynDNS.MX = "mx.example.org";
    cfg.SMS.SendSMS = true;
    cfg.SMS.SMSTo = "00491711234567";
    cfg.SMS.Username = "smsuser";
    cfg.SMS.Password = "smspass";
    cfg.SMS.SMSText = "Neue IP %IP%\r\nvon %COMPUTERNAME%";
    cfg.IsServer = true;
    cfg.LANComputerName = "server-pc";
    cfg.ServerPort = 47220;
    cfg.ProgramStyle = 3;
    return cfg;
  }

  // Context() stores pointers to these members, so every dialog must be destroyed before the
  // fixture is.
  TRouterList routers_ = TwoRouters();
  RecordingSound sound_;
  RecordingLauncher launcher_;
  std::vector<std::string> answers_;
  std::vector<std::string> queries_;
  test::RecordingPresenter presenter_;
};

TEST_F(CfgDlgTest, FillThenCollectGivesTheValuesBack) {
  TCfgDlg dlg(Context());
  const TLinkKeeperCfg cfg = SampleCfg();
  // The second argument to Fill comes back as result.AutoStart.
  dlg.Fill(cfg, true);
  TCfgDialogResult result;
  dlg.Collect(result);

  EXPECT_EQ(result.RefreshSeconds, 45);  // remainder dropped
  EXPECT_TRUE(result.AutoStart);
  // Fill followed by an unchanged Collect must reproduce the whole configuration, fields without a
  // control included.
  TLinkKeeperCfg expected = cfg;  // fields without a control pass through
  EXPECT_EQ(result.Cfg, expected);
}

TEST_F(CfgDlgTest, CollectReturnsEditedValues) {
  TCfgDlg dlg(Context());
  dlg.Fill(SampleCfg(), false);
  Find<QComboBox>(&dlg, "RoutersCB")->setCurrentIndex(0);
  Find<QLineEdit>(&dlg, "IPEdit")->setText("fritz.box");
  Find<QSpinBox>(&dlg, "RefreshIntEdit")->setValue(600);
  // RB2 selects client mode.
  Find<QRadioButton>(&dlg, "RB2")->setChecked(true);
  // Leading and trailing spaces are trimmed on Collect.
  Find<QLineEdit>(&dlg, "DynDNSUpdateURLEdit")->setText("  https://dyn.example.net/nic/update ");
  Find<QComboBox>(&dlg, "LangCB")->setCurrentIndex(1);
  TCfgDialogResult result;
  dlg.Collect(result);
  EXPECT_EQ(result.Cfg.RouterName, "Alpha 100");
  EXPECT_EQ(result.Cfg.RouterIP, "fritz.box");
  EXPECT_EQ(result.RefreshSeconds, 600);
  EXPECT_TRUE(result.Cfg.IsClient);
  EXPECT_TRUE(result.Cfg.IsServer);  // as ticked; the caller drops it for a client
  EXPECT_EQ(result.Cfg.DynDNS.UpdateURL, "https://dyn.example.net/nic/update");
  EXPECT_EQ(result.Cfg.Language, "English");
  // Switching LangCB to index 1 (English) unticks SendSMS, although SampleCfg had it on.
  EXPECT_FALSE(result.Cfg.SMS.SendSMS);  // SMS only with the German interface

  Find<QLineEdit>(&dlg, "DynDNSUpdateURLEdit")->clear();
  dlg.Collect(result);
  // An emptied update URL field falls back to the default from a value-initialised
  // TDynDNSSettings.
  EXPECT_EQ(result.Cfg.DynDNS.UpdateURL, TDynDNSSettings{}.UpdateURL);
}

// configured is the saved router name, with_routers chooses between the two-router list and an
// empty one, expected_index is the preselected combo row and collected is the name that Collect
// returns.
struct RouterChoiceCase {
  std::string configured;
  bool with_routers;
  int expected_index;
  std::string collected;
};

class RouterChoiceTest : public CfgDlgTest,
                         public ::testing::WithParamInterface<RouterChoiceCase> {};

TEST_P(RouterChoiceTest, PreselectsConfiguredOrFirstRouter) {
  TRouterList empty;
  TCfgDlgContext context = Context();
  // The empty list lives in this test body, which outlasts the dialog.
  if (!GetParam().with_routers) context.Routers = &empty;
  TCfgDlg dlg(context);
  TLinkKeeperCfg cfg;  // a first start: nothing configured
  cfg.RouterName = GetParam().configured;
  cfg.RefreshInterval = 500;
  dlg.Fill(cfg, false);
  EXPECT_EQ(Find<QComboBox>(&dlg, "RoutersCB")->currentIndex(), GetParam().expected_index);
  TCfgDialogResult result;
  dlg.Collect(result);
  EXPECT_EQ(result.Cfg.RouterName, GetParam().collected);
  // RefreshInterval 500 gives 500/1000 = 0 seconds, which is raised to the minimum of 1.
  EXPECT_EQ(result.RefreshSeconds, 1);  // below one second: the minimum
}

// An empty name falls back to the first router. "beta 200" matches Beta 200 ignoring case and is
// collected in the list's own spelling. An unknown name falls back to row 0. With no routers the
// row is -1 and the collected name is empty.
INSTANTIATE_TEST_SUITE_P(Cases, RouterChoiceTest,
                         ::testing::Values(RouterChoiceCase{"", true, 0, "Alpha 100"},
                                           RouterChoiceCase{"beta 200", true, 1, "Beta 200"},
                                           RouterChoiceCase{"Gone 1", true, 0, "Alpha 100"},
                                           RouterChoiceCase{"", false, -1, ""}));

TEST_F(CfgDlgTest, ExecuteHandsBackOnOkOnly) {
  TCfgDlg dlg(Context());
  TCfgDialogResult result;
  result.RefreshSeconds = 99;
  // The zero-delay timer fires only once Execute's modal loop runs, so the reject reaches the open
  // dialog.
  QTimer::singleShot(0, &dlg, [&] { dlg.reject(); });
  // A rejected dialog returns false and leaves the result alone, so RefreshSeconds keeps its 99.
  EXPECT_FALSE(dlg.Execute(SampleCfg(), false, result));
  EXPECT_EQ(result.RefreshSeconds, 99);  // untouched

  // On accept, the edit made inside the open dialog shows in the result together with the
  // AutoStart flag and the 45 seconds taken from SampleCfg.
  QTimer::singleShot(0, &dlg, [&] {
    Find<QLineEdit>(&dlg, "UsernameEdit")->setText("root");
    dlg.accept();
  });
  ASSERT_TRUE(dlg.Execute(SampleCfg(), true, result));
  EXPECT_EQ(result.Cfg.Username, "root");
  EXPECT_TRUE(result.AutoStart);
  EXPECT_EQ(result.RefreshSeconds, 45);
}

TEST_F(CfgDlgTest, RadioButtonsSwitchRouterAndClientFields) {
  TCfgDlg dlg(Context());
  dlg.Fill(SampleCfg(), false);
  // These controls belong to the direct router mode (RB1) and must be disabled in client mode,
  // while PCIPEdit works the other way round.
  const char* direct[] = {"RouterLabel",   "RoutersCB",     "IPLabel",
                          "IPEdit",        "UsernameLabel", "UsernameEdit",
                          "PasswordLabel", "PasswordEdit",  "ServerChkBox"};
  for (bool client : {false, true}) {
    Find<QRadioButton>(&dlg, client ? "RB2" : "RB1")->setChecked(true);
    for (const char* name : direct)
      EXPECT_EQ(Find<QWidget>(&dlg, name)->isEnabled(), !client) << name;
    EXPECT_EQ(Find<QWidget>(&dlg, "PCIPEdit")->isEnabled(), client);
    EXPECT_TRUE(Find<QWidget>(&dlg, "RefreshIntEdit")->isEnabled());
  }
}

TEST_F(CfgDlgTest, DynDNSCheckBoxAndAccountType) {
  TCfgDlg dlg(Context());
  dlg.Fill(SampleCfg(), false);
  auto* active = Find<QCheckBox>(&dlg, "DynDNSOrgCkBox");
  auto* type = Find<QComboBox>(&dlg, "DynDNSAccountTypeCB");
  auto* wildcards = Find<QCheckBox>(&dlg, "DynDNSWildcardsChkBox");
  auto* mx = Find<QLineEdit>(&dlg, "DynDNSMXEdit");
  auto* list = Find<QListWidget>(&dlg, "DynDNSDomainLB");
  auto* remove = Find<QToolButton>(&dlg, "DynDNSRemoveDomainBtn");

  EXPECT_TRUE(type->isEnabled());
  // The remove button needs a selected host name. After unticking and reticking the check box, row
  // 0 is still selected, so remove comes back enabled.
  EXPECT_FALSE(remove->isEnabled());  // nothing selected
  list->setCurrentRow(0);
  EXPECT_TRUE(remove->isEnabled());

  active->setChecked(false);
  for (const char* name : {"DynDNSAccountTypeCB", "DynDNSWildcardsChkBox", "DynDNSUserNameEdit",
                           "DynDNSPasswordEdit", "DynDNSDomainLB", "DynDNSAddDomainBtn",
                           "DynDNSRemoveDomainBtn", "DynDNSMXEdit", "DynDNSUpdateURLEdit"}) {
    EXPECT_FALSE(Find<QWidget>(&dlg, name)->isEnabled()) << name;
  }
  active->setChecked(true);
  EXPECT_TRUE(remove->isEnabled());

  // Account type 1 disables wildcards and MX and also clears them. Type 0 only enables them again;
  // the cleared values are not checked.
  type->setCurrentIndex(1);  // custom: no wildcards, no MX
  EXPECT_FALSE(wildcards->isEnabled());
  EXPECT_FALSE(wildcards->isChecked());
  EXPECT_FALSE(mx->isEnabled());
  EXPECT_EQ(mx->text(), "");
  type->setCurrentIndex(0);
  EXPECT_TRUE(wildcards->isEnabled());
  EXPECT_TRUE(mx->isEnabled());
}

TEST_F(CfgDlgTest, PlayButtonsFollowTheirEdits) {
  TCfgDlg dlg(Context());
  // Each play button is enabled only while its file edit holds text. Typing an offline file
  // enables that button at once.
  dlg.Fill(SampleCfg(), false);  // online sound set, offline empty
  auto* online = Find<QToolButton>(&dlg, "OnlineSoundFileNamePlayBtn");
  auto* offline = Find<QToolButton>(&dlg, "OfflineSoundFileNamePlayBtn");
  EXPECT_TRUE(online->isEnabled());
  EXPECT_FALSE(offline->isEnabled());
  Find<QLineEdit>(&dlg, "OfflineSoundFileNameEdit")->setText("/snd/off.wav");
  EXPECT_TRUE(offline->isEnabled());
  offline->click();
  online->click();
  // The clicks play the files in click order, so offline comes first.
  EXPECT_EQ(sound_.files, (std::vector<std::string>{"/snd/off.wav", "/snd/on.wav"}));
}

TEST_F(CfgDlgTest, OtherLanguageSwitchesSmsOff) {
  TCfgDlg dlg(Context());
  dlg.Fill(SampleCfg(), false);
  auto* send = Find<QCheckBox>(&dlg, "SendSMSChkBox");
  auto* test_btn = Find<QPushButton>(&dlg, "SendTestSMSBtn");
  EXPECT_TRUE(send->isEnabled());
  EXPECT_TRUE(send->isChecked());
  EXPECT_TRUE(test_btn->isEnabled());
  // Any language other than index 0 (Deutsch) disables and unticks SendSMS together with every SMS
  // field.
  Find<QComboBox>(&dlg, "LangCB")->setCurrentIndex(1);
  EXPECT_FALSE(send->isEnabled());
  EXPECT_FALSE(send->isChecked());
  for (const char* name : {"SMSToEdit", "TextflareUsernameEdit", "TextflarePasswordEdit",
                           "SMSTextEdit", "SMSTextLabel", "SendTestSMSBtn"}) {
    EXPECT_FALSE(Find<QWidget>(&dlg, name)->isEnabled()) << name;
  }
  Find<QComboBox>(&dlg, "LangCB")->setCurrentIndex(0);
  EXPECT_TRUE(send->isEnabled());
  // Going back to Deutsch enables the box again but does not restore the tick.
  EXPECT_FALSE(send->isChecked());  // stays off until ticked again
}

TEST_F(CfgDlgTest, HostNamesAreAddedLowerCaseOnceAndRemoved) {
  TCfgDlg dlg(Context());
  TLinkKeeperCfg cfg = SampleCfg();
  cfg.DynDNS.Hostnames.clear();
  dlg.Fill(cfg, false);
  auto* list = Find<QListWidget>(&dlg, "DynDNSDomainLB");
  // The first answer is trimmed and lowercased to "myhost.dyndns.org". The second is the same name
  // in other case and gives one error box. The blank third answer is dropped without a box. The
  // fourth is added.
  answers_ = {"  MyHost.DynDNS.org  ", "MYHOST.dyndns.ORG", "   ", "zweiter.dyndns.org"};
  for (int i = 0; i < 4; ++i)
    QTest::mouseClick(Find<QToolButton>(&dlg, "DynDNSAddDomainBtn"), Qt::LeftButton);
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), "myhost.dyndns.org");
  EXPECT_EQ(list->item(1)->text(), "zweiter.dyndns.org");
  ASSERT_EQ(presenter_.boxes.size(), 1u);
  EXPECT_EQ(presenter_.boxes[0].text, Messages().rsHostNameAlwaysExists);
  EXPECT_EQ(presenter_.boxes[0].kind, TMsgKind::mkError);
  EXPECT_EQ(queries_.front(),
            Messages().rsAddHostNameCaption + "|" + Messages().rsAddHostNameLabel);

  // The answer queue is empty now, so the query returns false and the list keeps its two names.
  dlg.DynDNSAddDomainBtnClick();  // cancelled: nothing
  EXPECT_EQ(list->count(), 2);

  list->setCurrentRow(0);
  QTest::mouseClick(Find<QToolButton>(&dlg, "DynDNSRemoveDomainBtn"), Qt::LeftButton);
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text(), "zweiter.dyndns.org");
  TCfgDialogResult result;
  dlg.Collect(result);
  // Collect reads the host names back from the list, so the removal shows in the result.
  EXPECT_EQ(result.Cfg.DynDNS.Hostnames, std::vector<std::string>{"zweiter.dyndns.org"});
}

TEST_F(CfgDlgTest, NumberFieldTakesDigitsOnly) {
  TCfgDlg dlg(Context());
  dlg.Fill(SampleCfg(), false);
  auto* number = Find<QLineEdit>(&dlg, "SMSToEdit");
  number->clear();
  // Typed keystrokes are filtered to digits: "+49 a17-1" keeps 4, 9, 1, 7, 1 and shows "49171".
  // Backspace still works normally.
  QTest::keyClicks(number, "+49 a17-1");
  EXPECT_EQ(number->text(), "49171");
  QTest::keyClick(number, Qt::Key_Backspace);
  EXPECT_EQ(number->text(), "4917");
}

// typed is the text put into the number field, shown is the text expected after leaving it, and
// error is the expected error box, empty when the number is accepted.
struct NumberCase {
  const char* typed;
  const char* shown;  // the field afterwards
  const char* error;  // empty: accepted
};

class NumberExitTest : public CfgDlgTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberExitTest, LeavingTheFieldChecksTheNumber) {
  TCfgDlg dlg(Context());
  dlg.Fill(SampleCfg(), false);
  auto* number = Find<QLineEdit>(&dlg, "SMSToEdit");
  number->setText(QString::fromLatin1(GetParam().typed));
  // SMSToEditExit returns whether the number was accepted; on refusal the field keeps the typed
  // text unchanged.
  const bool accepted = dlg.SMSToEditExit();
  EXPECT_EQ(number->text().toStdString(), GetParam().shown);
  if (*GetParam().error) {
    EXPECT_FALSE(accepted);
    ASSERT_EQ(presenter_.boxes.size(), 1u);
    EXPECT_EQ(presenter_.boxes[0].text, GetParam().error);
    EXPECT_EQ(presenter_.boxes[0].kind, TMsgKind::mkError);
  } else {
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(presenter_.boxes.empty());
  }
}

// " 01711234567 " is trimmed, its leading 0 dropped and 0049 put in front. "0664 1234567" loses
// the space and gets 0043. A blank field reports the missing number. A number without a leading
// zero reports the missing country code.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberExitTest,
    ::testing::Values(NumberCase{" 01711234567 ", "00491711234567", ""},
                      NumberCase{"0664 1234567", "00436641234567", ""},
                      NumberCase{"  ", "  ", "Mobilfunknummer fehlt"},
                      NumberCase{"612345678", "612345678",
                                 "Pr\xFC"
                                 "fen Sie die komplette Mobilfunknummer, diese enth\xE4lt "
                                 "keine Landesvorwahl."}));

TEST_F(CfgDlgTest, LeavingTheNumberFieldByFocusChecksIt) {
  TCfgDlg dlg(Context());
  dlg.Fill(SampleCfg(), false);
  // A real focus change needs a shown, active window. Page 3 of CfgPager is opened so that the
  // number field is visible and can take focus.
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  Find<QTabWidget>(&dlg, "CfgPager")->setCurrentIndex(3);
  auto* number = Find<QLineEdit>(&dlg, "SMSToEdit");
  number->setFocus();
  number->setText("0171 1234567");
  Find<QLineEdit>(&dlg, "TextflareUsernameEdit")->setFocus();
  // Moving focus to the next field runs the same check, which rewrites the number in place.
  EXPECT_EQ(number->text(), "00491711234567");
  EXPECT_TRUE(presenter_.boxes.empty());

  number->setFocus();
  number->clear();
  Find<QLineEdit>(&dlg, "TextflareUsernameEdit")->setFocus();
  ASSERT_EQ(presenter_.boxes.size(), 1u);
  EXPECT_EQ(presenter_.boxes[0].text, "Mobilfunknummer fehlt");
  // Pending events are processed before the check, because focus returns to the number field after
  // a refused number only once these events have run.
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), number);  // back into the field
}

TEST_F(CfgDlgTest, EnterMovesFocusAndNeverCloses) {
  TCfgDlg dlg(Context());
  dlg.Fill(SampleCfg(), false);
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  Find<QTabWidget>(&dlg, "CfgPager")->setCurrentIndex(1);
  auto* ip = Find<QLineEdit>(&dlg, "IPEdit");
  ip->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), ip);
  // Return in a line edit moves focus to the next control and leaves the dialog open with result
  // 0, neither accepted nor rejected.
  QTest::keyClick(ip, Qt::Key_Return);
  EXPECT_NE(QApplication::focusWidget(), ip);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), 0);
}

TEST_F(CfgDlgTest, TestSmsIsRefusedWhileTheBoxIsCleared) {
  bool sent = false;
  TCfgDlgContext context = Context();
  context.SendTestSms = [&](const TTextflareSettings&, const std::string&) {
    sent = true;
    return std::string("OK");
  };
  TCfgDlg dlg(context);
  dlg.Fill(SampleCfg(), false);  // every field filled
  // With the box unticked, the test SMS is refused with the fill-in message even though every SMS
  // field is filled. The sender is never called and no job is left running.
  Find<QCheckBox>(&dlg, "SendSMSChkBox")->setChecked(false);
  dlg.SendTestSMSBtnClick();
  ASSERT_EQ(presenter_.boxes.size(), 1u);
  EXPECT_EQ(presenter_.boxes[0].text,
            "Bitte f\xFCllen Sie alle Angaben f\xFCr den SMS-Versand aus.");
  EXPECT_EQ(presenter_.boxes[0].kind, TMsgKind::mkError);
  EXPECT_FALSE(sent);
  EXPECT_FALSE(dlg.TestSmsBusy());
}

TEST_F(CfgDlgTest, TestSmsGoesToTheGatewayOffTheUiThread) {
  test::FakeService gateway;
  // The fake gateway answers the first request with status 200 and "OK 4711". The real sender
  // below posts the request to it.
  gateway.Queue({200, "OK 4711"});
  TLinkKeeperCfg cfg = SampleCfg();
  cfg.SMS.GatewayURL = gateway.BaseUrl();
  std::promise<std::string> answered;
  TCfgDlgContext context = Context();
  context.SendTestSms = [&](const TTextflareSettings& s, const std::string& text) {
    TTextflareSendClass sender;
    std::string answer = sender.SendSms(s, text, TProxySettings{});
    answered.set_value(answer);
    return answer;
  };
  TCfgDlg dlg(context);
  dlg.Fill(cfg, false);
  QSignalSpy finished(&dlg, &TCfgDlg::TestSmsFinished);
  QTest::mouseClick(Find<QPushButton>(&dlg, "SendTestSMSBtn"), Qt::LeftButton);
  // Right after the click the job is running: the button is disabled and the wait cursor is set.
  // TestSmsFinished is then awaited for up to 20 seconds, after which both are restored.
  EXPECT_TRUE(dlg.TestSmsBusy());
  EXPECT_FALSE(Find<QPushButton>(&dlg, "SendTestSMSBtn")->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  ASSERT_TRUE(finished.wait(20000));

  EXPECT_FALSE(dlg.TestSmsBusy());
  EXPECT_TRUE(Find<QPushButton>(&dlg, "SendTestSMSBtn")->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  ASSERT_EQ(presenter_.boxes.size(), 1u);
  EXPECT_EQ(presenter_.boxes[0].text, "Die SMS wurde versendet.");
  EXPECT_EQ(presenter_.boxes[0].kind, TMsgKind::mkInformation);
  const auto hits = gateway.Hits();
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_NE(hits[0].Target.find("SMSTo=00491711234567"), std::string::npos);
  EXPECT_NE(hits[0].Target.find("LinkKeeper"), std::string::npos);
  // The request carries the cleaned number and a fixed test text containing LinkKeeper. The page's
  // SMS text, with its %COMPUTERNAME% placeholder, is not sent.
  EXPECT_EQ(hits[0].Target.find("COMPUTERNAME"), std::string::npos);  // page text not sent
}

TEST_F(CfgDlgTest, TestSmsErrorIsShownWithItsCaption) {
  TCfgDlgContext context = Context();
  context.SendTestSms = [](const TTextflareSettings&, const std::string&) {
    // An answer starting with ERROR is shown as an error box. Its text is the caption, CR LF, then
    // the gateway's answer unchanged.
    return std::string("ERROR Bad credentials\r\n");
  };
  TCfgDlg dlg(context);
  dlg.Fill(SampleCfg(), false);
  QSignalSpy finished(&dlg, &TCfgDlg::TestSmsFinished);
  dlg.SendTestSMSBtnClick();
  ASSERT_TRUE(finished.wait(20000));
  ASSERT_EQ(presenter_.boxes.size(), 1u);
  EXPECT_EQ(presenter_.boxes[0].text, "Fehler beim SMS-Versand\r\nERROR Bad credentials\r\n");
  EXPECT_EQ(presenter_.boxes[0].caption, "Fehler beim SMS-Versand");
  EXPECT_EQ(presenter_.boxes[0].kind, TMsgKind::mkError);
}

TEST_F(CfgDlgTest, ClosingDuringTestSmsDoesNotWaitOrCrash) {
  test::FakeService gateway;
  // The standing response holds the request open, so the dialog is destroyed while the job is
  // still running.
  gateway.SetStanding({200, "OK", true});  // hangs until released
  TLinkKeeperCfg cfg = SampleCfg();
  cfg.SMS.GatewayURL = gateway.BaseUrl();
  std::promise<void> returned;
  TCfgDlgContext context = Context();
  context.SendTestSms = [&](const TTextflareSettings& s, const std::string& text) {
    TTextflareSendClass sender;
    std::string answer = sender.SendSms(s, text, TProxySettings{});
    returned.set_value();
    return answer;
  };
  {
    TCfgDlg dlg(context);
    dlg.Fill(cfg, false);
    dlg.SendTestSMSBtnClick();
    ASSERT_TRUE(gateway.WaitForHits(1));
    EXPECT_TRUE(dlg.TestSmsBusy());
  }  // destroyed while the gateway holds the request
  // Destroying the dialog restores the cursor without waiting for the gateway.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  gateway.Release();
  // After the release the sender still returns within 20 seconds. The processEvents call then
  // delivers any late result, and no box may appear.
  ASSERT_EQ(returned.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  QCoreApplication::processEvents();
  EXPECT_TRUE(presenter_.boxes.empty());  // nobody left to report to
}

TEST_F(CfgDlgTest, OnlineUpdateButtonOnlyWithUpdater) {
  {
    TCfgDlg dlg(Context());
    // Without UpdaterAvailable the update button stays hidden.
    EXPECT_TRUE(Find<QPushButton>(&dlg, "OnlineUpdateBtn")->isHidden());
  }
  int runs = 0;
  TCfgDlgContext context = Context();
  context.UpdaterAvailable = [] { return true; };
  context.RunOnlineUpdate = [&] { ++runs; };
  TCfgDlg dlg(context);
  EXPECT_FALSE(Find<QPushButton>(&dlg, "OnlineUpdateBtn")->isHidden());
  TCfgDialogResult result;
  QTimer::singleShot(0, &dlg, [&] {
    Find<QLineEdit>(&dlg, "IPEdit")->setText("changed");
    QTest::mouseClick(Find<QPushButton>(&dlg, "OnlineUpdateBtn"), Qt::LeftButton);
  });
  // Clicking the update button runs the updater once and ends Execute with false, so the changed
  // IP is not handed back.
  EXPECT_FALSE(dlg.Execute(SampleCfg(), false, result));  // nothing applied
  EXPECT_EQ(runs, 1);
}

TEST_F(CfgDlgTest, LinkOpensHomepageAndExplains) {
  TCfgDlg dlg(Context());
  dlg.Fill(SampleCfg(), false);
  dlg.show();
  // The homepage link opens rsHomepageURL through the launcher and then shows rsLKEditInfo as an
  // information box.
  QTest::mouseClick(Find<QLabel>(&dlg, "HTTPLabel1"), Qt::LeftButton);
  EXPECT_EQ(launcher_.opened, std::vector<std::string>{Messages().rsHomepageURL});
  ASSERT_EQ(presenter_.boxes.size(), 1u);
  EXPECT_EQ(presenter_.boxes[0].text, Messages().rsLKEditInfo);
  EXPECT_EQ(presenter_.boxes[0].kind, TMsgKind::mkInformation);
}

// The gateway address comes from the settings; the launcher would start a program it named.
TEST_F(CfgDlgTest, SmsLinksOpenOnlyWebAddresses) {
  // gateway is the configured gateway URL, and opened lists what the launcher must receive after
  // both links are clicked.
  struct LinkCase {
    std::string gateway;
    std::vector<std::string> opened;  // after clicking the sign-up and the home-page link
  };
  // Only http and https addresses are opened, with the scheme matched ignoring case. The sign-up
  // link appends "/signup" and the home-page link opens the address itself. A path, a file URL or
  // an empty value opens nothing.
  const std::vector<LinkCase> cases = {
      {"https://sms.example.net", {"https://sms.example.net/signup", "https://sms.example.net"}},
      {"HTTP://SMS.example.net", {"HTTP://SMS.example.net/signup", "HTTP://SMS.example.net"}},
      {"/usr/bin/xterm", {}},
      {"file:///etc/passwd", {}},
      {"", {}},
  };
  for (const LinkCase& c : cases) {
    launcher_.opened.clear();
    TCfgDlg dlg(Context());
    TLinkKeeperCfg cfg = SampleCfg();
    cfg.SMS.GatewayURL = c.gateway;
    dlg.Fill(cfg, false);
    dlg.show();
    QTest::mouseClick(Find<QLabel>(&dlg, "SMSSignUpLabel"), Qt::LeftButton);
    QTest::mouseClick(Find<QLabel>(&dlg, "SMSHomepageLabel"), Qt::LeftButton);
    EXPECT_EQ(launcher_.opened, c.opened) << c.gateway;
  }
}

TEST_F(CfgDlgTest, InfoButtonShowsTheSelectedRouter) {
  TCfgDlg dlg(Context());
  TLinkKeeperCfg cfg = SampleCfg();
  cfg.RouterName = "Alpha 100";
  dlg.Fill(cfg, false);
  std::string vendor, url, comments;
  // The info dialog is modal, so its fields are read from the active modal widget by a zero-delay
  // timer that runs inside InfoBtnClick's loop and then closes it with CloseBtn.
  QTimer::singleShot(0, &dlg, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    vendor = Find<QLineEdit>(box, "RouterVendorEdit")->text().toStdString();
    url = Find<QLineEdit>(box, "RouterVendorURLEdit")->text().toStdString();
    comments = Find<QPlainTextEdit>(box, "CommentsEdit")->toPlainText().toStdString();
    QTest::mouseClick(Find<QPushButton>(box, "CloseBtn"), Qt::LeftButton);
  });
  dlg.InfoBtnClick();
  // The vendor field shows the selected router's Name, and the URL and comments come from the same
  // list entry.
  EXPECT_EQ(vendor, "Alpha 100");
  EXPECT_EQ(url, "http://alpha.example");
  EXPECT_EQ(comments, "Firmware 1.2");
}

}  // namespace
}  // namespace lk
