// The configuration dialog's result applied in order; the first start; the close request
// and the 30-day update question.
#include <gtest/gtest.h>

#include "ControllerFixture.h"
#include "lan/TLKClient.h"
#include "lan/TLKServer.h"
#include "notify/TIPPublisherClass.h"

namespace lk::test {
namespace {

// Fixture for the configuration dialog tests. Each test calls Start first, because that call
// builds ctl_, and Answer reads from ctl_.
class CfgApplyTest : public ControllerTest {
 protected:
  // The dialog as OK would leave it: the current configuration, changed by the test.
  TCfgDialogResult Answer() const {
    TCfgDialogResult r;
    r.Cfg = ctl_->Config();
    // RefreshSeconds must mirror the stored interval, or an unchanged OK would alter
    // RefreshInterval. For example, 30000 ms becomes 30.0 seconds here, and the controller turns
    // that back into 30000.
    r.RefreshSeconds = r.Cfg.RefreshInterval / 1000.0;
    return r;
  }
};

// An empty answer stands for Cancel. The dialog still runs once, but the configuration must still
// equal the copy taken before, and SaveSettings must not be called.
TEST_F(CfgApplyTest, CancelAppliesAndSavesNothing) {
  Start(Cfg());
  const TLinkKeeperCfg before = ctl_->Config();
  dialog_.answer.reset();
  ctl_->CfgBtnClick();
  EXPECT_EQ(dialog_.runs, 1);
  EXPECT_EQ(ctl_->Config(), before);
  EXPECT_TRUE(saved_.empty());
}

// Passing false to Start hands the controller a null dialog, so the click must do nothing and save
// nothing.
TEST_F(CfgApplyTest, WithoutADialogNothingHappens) {
  Start(Cfg(), false);
  ctl_->CfgBtnClick();
  EXPECT_TRUE(saved_.empty());
}

TEST_F(CfgApplyTest, DialogIsFilledWithTheCurrentLanguageAndAutostart) {
  TLinkKeeperCfg cfg = Cfg();
  cfg.Language = "Klingon";  // not offered: the first language is current
  Start(cfg);
  ctl_->IsAutoStartEnabled = [] { return true; };
  ctl_->CfgBtnClick();
  // The dialog shows "Test", the first language listed in the fixture's LinkKeeper.lng, because
  // the configured language is not in that list.
  EXPECT_EQ(dialog_.shown.Language, "Test");
  EXPECT_EQ(dialog_.shown.RouterName, kRouter);
  // The autostart flag comes from IsAutoStartEnabled. It is installed after Start, so only the
  // click reads it.
  EXPECT_TRUE(dialog_.shown_auto_start);
  EXPECT_EQ(ctl_->Config().Language, "Klingon");  // the stored value is kept
}

// One case pairs the seconds typed in the dialog with the milliseconds expected in the
// configuration, in the engine and in the single save.
struct IntervalCase {
  double seconds;
  int32_t stored;
};

class IntervalTest : public CfgApplyTest, public ::testing::WithParamInterface<IntervalCase> {};

// Traces of the cases: 2.4996 s is 2499.6 ms, which rounds to 2500. 0.2 s is raised to the lower
// bound, 1000. 900 s is lowered to 600000.
TEST_P(IntervalTest, SecondsBecomeRoundedMilliseconds) {
  Start(Cfg());
  TCfgDialogResult r = Answer();
  r.RefreshSeconds = GetParam().seconds;
  dialog_.answer = r;
  ctl_->CfgBtnClick();
  EXPECT_EQ(ctl_->Config().RefreshInterval, GetParam().stored);
  EXPECT_EQ(ctl_->Engine()->Interval(), GetParam().stored);
  ASSERT_EQ(saved_.size(), 1u);
  EXPECT_EQ(saved_[0].RefreshInterval, GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Values, IntervalTest,
                         ::testing::Values(IntervalCase{30, 30000}, IntervalCase{2.4996, 2500},
                                           IntervalCase{1.0004, 1000},
                                           // the field's bounds: 1 to 600 seconds
                                           IntervalCase{0.2, 1000}, IntervalCase{900, 600000}));

// DynDNS without a host name and SMS with a blank password are both expected to be switched off,
// while their other fields are kept. The SMS texts lose spaces, tabs and the trailing CR LF on
// both sides.
TEST_F(CfgApplyTest, IncompleteDynDnsAndSmsAreSwitchedOffAndSmsFieldsTrimmed) {
  Start(Cfg());
  TCfgDialogResult r = Answer();
  r.Cfg.DynDNS.Active = true;
  r.Cfg.DynDNS.Username = "user";
  r.Cfg.DynDNS.Password = "pw";
  r.Cfg.DynDNS.Hostnames = {};  // no host name
  r.Cfg.SMS.SendSMS = true;
  r.Cfg.SMS.SMSTo = "01701234567";
  r.Cfg.SMS.Username = "  sms-user ";
  r.Cfg.SMS.Password = " \t ";  // only blanks
  r.Cfg.SMS.SMSText = " IP %IP%\r\n";
  dialog_.answer = r;
  ctl_->CfgBtnClick();
  const TLinkKeeperCfg& c = ctl_->Config();
  EXPECT_FALSE(c.DynDNS.Active);
  EXPECT_EQ(c.DynDNS.Username, "user");
  EXPECT_FALSE(c.SMS.SendSMS);
  // The blanks on both sides of the user name are cut; the whitespace-only password becomes empty.
  EXPECT_EQ(c.SMS.Username, "sms-user");
  EXPECT_EQ(c.SMS.Password, "");
  EXPECT_EQ(c.SMS.SMSText, "IP %IP%");
  ASSERT_EQ(saved_.size(), 1u);
  EXPECT_FALSE(saved_[0].DynDNS.Active);  // switched off before the save
  EXPECT_FALSE(saved_[0].SMS.SendSMS);
}

// Asking for both roles is expected to resolve to client only. The server started by Start stops,
// the client starts, the router engine stops polling and the server label is hidden.
TEST_F(CfgApplyTest, ClientAndServerTogetherMakeAClientThatDoesNotServe) {
  TLinkKeeperCfg cfg = Cfg();
  cfg.IsServer = true;
  Start(cfg);
  ASSERT_TRUE(ctl_->Server()->Active());
  TCfgDialogResult r = Answer();
  r.Cfg.IsClient = true;
  r.Cfg.IsServer = true;
  dialog_.answer = r;
  ctl_->CfgBtnClick();
  EXPECT_TRUE(ctl_->Config().IsClient);
  EXPECT_FALSE(ctl_->Config().IsServer);
  EXPECT_FALSE(ctl_->Server()->Active());
  EXPECT_TRUE(ctl_->Client()->Active());
  EXPECT_FALSE(ctl_->Engine()->Active());
  EXPECT_FALSE(view_.server_label_visible);
  EXPECT_TRUE(boxes_.boxes.empty());  // a client needs no router
}

// An empty router name leaves RouterIndex at -1 and the engine inactive, and it raises exactly one
// error box that offers OK only.
TEST_F(CfgApplyTest, NoRouterSelectedIsReportedAndPollingStaysOff) {
  Start(Cfg());
  ASSERT_TRUE(ctl_->Engine()->Active());
  TCfgDialogResult r = Answer();
  r.Cfg.RouterName.clear();
  dialog_.answer = r;
  ctl_->CfgBtnClick();
  EXPECT_FALSE(ctl_->Engine()->Active());
  EXPECT_EQ(ctl_->Engine()->RouterIndex(), -1);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, Messages().rsNoRouterSelected);
  EXPECT_EQ(boxes_.boxes[0].kind, TMsgKind::mkError);
  EXPECT_EQ(boxes_.boxes[0].buttons, mbOK);
}

// The answer is set before Start, because Start itself runs the dialog when the configuration has
// no router. RouterIndex 0 is kRouter, the first model written to Routers.dat.
TEST_F(CfgApplyTest, FirstStartWithoutRouterOpensTheDialogAndItsChoiceStartsPolling) {
  TLinkKeeperCfg cfg = Cfg();
  cfg.RouterName.clear();
  // The dialog preselects the first router; OK takes it.
  TCfgDialogResult r;
  r.Cfg = cfg;
  r.Cfg.RouterName = kRouter;
  dialog_.answer = r;
  Start(cfg);
  EXPECT_EQ(dialog_.runs, 1);
  EXPECT_TRUE(ctl_->Engine()->Active());
  EXPECT_EQ(ctl_->Engine()->RouterIndex(), 0);
}

struct RepublishCase {
  const char* name;
  std::string router;
  bool dyndns_active;
  bool reset;  // PublishedIP emptied
};

class RepublishTest : public CfgApplyTest, public ::testing::WithParamInterface<RepublishCase> {};

TEST_P(RepublishTest, RouterOrDynDnsChangeLetsTheNextReportPublishAgain) {
  const RepublishCase& c = GetParam();
  TLinkKeeperCfg cfg = Cfg();
  // An active DynDNS entry with one host name, whose update URL points at the fake router.
  cfg.DynDNS = {true, 0, false, "user", "pw", {"home.example.org"}, "", router_.Url("nic/update")};
  Start(cfg);
  ctl_->ShowState(true, "192.0.2.1");
  ASSERT_EQ(ctl_->PublishedIP(), "192.0.2.1");
  TCfgDialogResult r = Answer();
  r.Cfg.RouterName = c.router;
  r.Cfg.DynDNS.Active = c.dyndns_active;
  dialog_.answer = r;
  ctl_->CfgBtnClick();
  EXPECT_EQ(ctl_->PublishedIP(), c.reset ? "" : "192.0.2.1");
  ctl_->TrayMenuOpening();
  EXPECT_EQ(view_.manual_update, c.reset && c.dyndns_active);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RepublishTest,
    ::testing::Values(RepublishCase{"Nothing", ControllerTest::kRouter, true, false},
                      RepublishCase{"OtherRouter", ControllerTest::kOtherRouter, true, true},
                      RepublishCase{"DynDnsOff", ControllerTest::kRouter, false, true},
                      // No router: nothing to publish for.
                      RepublishCase{"NoRouter", "", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CfgApplyTest, DynDnsSwitchedOnWhileOnlinePublishesAfterTheSave) {
  Start(Cfg());
  ctl_->ShowState(true, "192.0.2.1");
  ASSERT_TRUE(saved_.empty());
  TCfgDialogResult r = Answer();
  r.Cfg.DynDNS = {
      true, 0, false, "user", "pw", {"home.example.org"}, "", router_.Url("nic/update")};
  dialog_.answer = r;
  ctl_->CfgBtnClick();
  // First the dialog's save, then the publish with its own.
  ASSERT_EQ(saved_.size(), 2u);
  EXPECT_TRUE(saved_[0].DynDNS.Active);
  EXPECT_EQ(saved_[0].LastUploadedIP, "");
  EXPECT_EQ(saved_[1].LastUploadedIP, "192.0.2.1");
  EXPECT_NE(ctl_->Publisher()->Thread(), nullptr);
}

// Two clicks reuse one answer. The first shows the trace window without a close option and enables
// engine tracing. The second reverses both. SetAutoStart receives each AutoStart value in order.
TEST_F(CfgApplyTest, TraceSwitchAndAutostartAreApplied) {
  Start(Cfg());
  std::vector<bool> autostart;
  ctl_->SetAutoStart = [&](bool on) { autostart.push_back(on); };
  TCfgDialogResult r = Answer();
  r.Cfg.TraceModus = true;
  r.AutoStart = true;
  dialog_.answer = r;
  ctl_->CfgBtnClick();
  EXPECT_TRUE(view_.trace_shown);
  EXPECT_FALSE(view_.trace_closable);
  EXPECT_TRUE(ctl_->Engine()->TraceEnabled);
  r.Cfg.TraceModus = false;
  r.AutoStart = false;
  dialog_.answer = r;
  ctl_->CfgBtnClick();
  EXPECT_FALSE(view_.trace_shown);
  EXPECT_TRUE(view_.trace_closable);
  EXPECT_FALSE(ctl_->Engine()->TraceEnabled);
  EXPECT_EQ(autostart, (std::vector<bool>{true, false}));
}

// Start applies the language once and the click applies it a second time. The state label turns
// from "ON" to "AN", the Other catalogue's rsOnline text, while the IP label keeps 192.0.2.1.
TEST_F(CfgApplyTest, LanguageChangeWhileOnlineRelabelsAndKeepsTheIP) {
  Start(Cfg());
  EXPECT_EQ(view_.languages_applied, 1);
  ctl_->ShowState(true, "192.0.2.1");
  ASSERT_EQ(view_.state, "ON");
  TCfgDialogResult r = Answer();
  r.Cfg.Language = "Other";
  dialog_.answer = r;
  ctl_->CfgBtnClick();
  EXPECT_EQ(view_.languages_applied, 2);
  EXPECT_EQ(view_.state, "AN");
  EXPECT_EQ(view_.ip, "192.0.2.1");
  EXPECT_EQ(ctl_->Config().Language, "Other");
}

// The first ExitBtnClick, made while the trace window is shown, only raises the error box. After
// the test hides the window, the second click quits once and stops the engine.
TEST_F(CfgApplyTest, CloseIsRefusedWhileTheTraceWindowIsShown) {
  TLinkKeeperCfg cfg = Cfg();
  cfg.TraceModus = true;
  Start(cfg);
  ASSERT_TRUE(view_.trace_shown);
  ctl_->ExitBtnClick();
  EXPECT_EQ(view_.quits, 0);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, Messages().rsDeactivateDebugWindow);
  EXPECT_EQ(boxes_.boxes[0].kind, TMsgKind::mkError);
  EXPECT_TRUE(ctl_->Engine()->Active());

  view_.trace_shown = false;
  ctl_->ExitBtnClick();
  EXPECT_EQ(view_.quits, 1);
  EXPECT_FALSE(ctl_->Engine()->Active());
}

// days_since is added to the stored LastUpdate to form Now; hook decides whether OnRunOnlineUpdate
// is installed; answer is the reply given to the question box; asked, ran and saved are the
// expectations.
struct UpdateCase {
  const char* name;
  double days_since;
  bool hook;
  int answer;
  bool asked;
  bool ran;
  bool saved;
};

class UpdateQuestionTest : public CfgApplyTest, public ::testing::WithParamInterface<UpdateCase> {};

// With no box ever shown for 30.9 days, nothing runs and nothing is saved. Yes runs the hook
// without saving. No saves Now as the new LastUpdate.
TEST_P(UpdateQuestionTest, AskedOnlyWhenDueAndAnUpdaterExists) {
  const UpdateCase& c = GetParam();
  Start(Cfg());
  const double now = ctl_->Config().LastUpdate + c.days_since;
  ctl_->Now = [now] { return now; };
  bool ran = false;
  if (c.hook) ctl_->OnRunOnlineUpdate = [&] { ran = true; };
  boxes_.answer = c.answer;
  ctl_->FirstShow();
  EXPECT_EQ(boxes_.boxes.size(), c.asked ? 1u : 0u);
  if (c.asked) {
    EXPECT_EQ(boxes_.boxes[0].caption, "LinkKeeper");
    EXPECT_EQ(boxes_.boxes[0].kind, TMsgKind::mkConfirmation);
    EXPECT_EQ(boxes_.boxes[0].buttons, mbYesNo);
  }
  EXPECT_EQ(ran, c.ran);
  EXPECT_EQ(saved_.size(), c.saved ? 1u : 0u);
  if (c.saved) {
    EXPECT_DOUBLE_EQ(saved_[0].LastUpdate, now);
  }
}

// NoUpdater uses 400 days to show that even a long-overdue question is skipped when no hook is
// installed.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateQuestionTest,
    ::testing::Values(UpdateCase{"DueYes", 31.5, true, idYes, true, true, false},
                      UpdateCase{"DueNo", 31.5, true, idNo, true, false, true},
                      UpdateCase{"ThirtyDaysAndAHalfIsNotDue", 30.9, true, idYes, false, false,
                                 false},
                      UpdateCase{"NoUpdater", 400, false, idYes, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lk::test
