#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "fakes/FakeService.h"
#include "i18n/MessageCatalogue.h"
#include "notify/ComputerName.h"
#include "notify/TIPPublisherClass.h"
#include "notify/TIPPublisherThread.h"
#include "platform/LoopDispatcher.h"
#include "support/RecordingPresenter.h"

namespace lk {
namespace {

using namespace std::chrono_literals;
using test::FakeService;
using test::RecordingPresenter;

TDynDNSSettings DynSettings(const std::string& base) {
  TDynDNSSettings d;
  d.Active = true;
  d.Username = "dynuser";
  d.Password = "dyn:secret";
  d.Hostnames = {"a.example.org", "b.example.org"};
  d.UpdateURL = base + "/nic/update";
  return d;
}

struct QueryCase {
  const char* name;
  uint8_t account;
  bool wildcards;
  std::string mx;
  std::vector<std::string> hosts;
  std::string query;
};

class BuildQueryTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(BuildQueryTest, IsExact) {
  TDynDNSSettings d;
  d.AccountType = GetParam().account;
  d.Wildcards = GetParam().wildcards;
  d.MX = GetParam().mx;
  d.Hostnames = GetParam().hosts;
  EXPECT_EQ(TIPPublisherThread::BuildQuery(d, "1.2.3.4"), GetParam().query);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, BuildQueryTest,
    ::testing::Values(
        QueryCase{"TwoHostsNoMx",
                  0,
                  false,
                  "",
                  {"a.org", "b.org"},
                  "?system=dyndns&hostname=a.org,b.org&myip=1.2.3.4&wildcard=OFF&mx=&backmx=NO&"
                  "offline=NO"},
        QueryCase{"CustomWildcardMx",
                  1,
                  true,
                  "mx.a.org",
                  {"a.org"},
                  "?system=custom&hostname=a.org&myip=1.2.3.4&wildcard=ON&mx=mx.a.org&backmx=NO&"
                  "offline=NO"},
        QueryCase{"Static",
                  2,
                  false,
                  "",
                  {"a.org"},
                  "?system=statdns&hostname=a.org&myip=1.2.3.4&wildcard=OFF&mx=&backmx=NO&"
                  "offline=NO"},
        QueryCase{"UnknownTypeNoHosts",
                  3,
                  false,
                  "",
                  {},
                  "?system=&hostname=&myip=1.2.3.4&wildcard=OFF&mx=&backmx=NO&offline=NO"}),
    [](const auto& info) { return std::string(info.param.name); });

class PublisherTest : public ::testing::Test {
 protected:
  // Runs the UI queue until the worker has finished `count` updates.
  bool WaitForUpdates(TIPPublisherClass& publisher, unsigned count) {
    return ui.runUntil(
        [&] { return publisher.Thread() && publisher.Thread()->Completed() >= count; }, 10s);
  }

  RecordingPresenter presenter;
  FakeService service;
  LoopDispatcher ui;
};

TEST_F(PublisherTest, UpdateSendsTheExactRequestWithAuthAndAgent) {
  service.SetStanding({200, "good 1.2.3.4"});
  TIPPublisherClass publisher(ui);
  publisher.DynDNS = DynSettings(service.BaseUrl());
  publisher.Publish("1.2.3.4", true, false);
  ASSERT_TRUE(WaitForUpdates(publisher, 1));
  EXPECT_TRUE(publisher.Thread()->Succeeded());
  EXPECT_EQ(publisher.Thread()->ResultText(), "good 1.2.3.4");
  const auto hits = service.Hits();
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].Target,
            "/nic/update?system=dyndns&hostname=a.example.org,b.example.org&myip=1.2.3.4"
            "&wildcard=OFF&mx=&backmx=NO&offline=NO");
  EXPECT_EQ(hits[0].Header("Authorization"),
            "Basic ZHludXNlcjpkeW46c2VjcmV0");  // dynuser:dyn:secret
  EXPECT_EQ(hits[0].Header("User-Agent"), "LinkKeeper 2.00");
  EXPECT_TRUE(presenter.boxes.empty());
}

struct AnswerCase {
  const char* name;
  int status;
  std::string body;
  bool ok;
  std::string result;
};

class PublisherAnswerTest : public PublisherTest,
                            public ::testing::WithParamInterface<AnswerCase> {};

const std::string kRemark =
    std::string(" (return codes on ") + TIPPublisherThread::kReturnCodesUrl + ")";

TEST_P(PublisherAnswerTest, ManualUpdateShowsFailures) {
  const AnswerCase& c = GetParam();
  service.SetStanding({c.status, c.body});
  TIPPublisherClass publisher(ui);
  publisher.DynDNS = DynSettings(service.BaseUrl());
  publisher.Publish("1.2.3.4", true, true);
  ASSERT_TRUE(WaitForUpdates(publisher, 1));
  EXPECT_EQ(publisher.Thread()->Succeeded(), c.ok);
  EXPECT_EQ(publisher.Thread()->ResultText(), c.result);
  if (c.ok) {
    EXPECT_TRUE(presenter.boxes.empty());
  } else {
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].text, Messages().rsIPUploadFailed + c.result);
    EXPECT_EQ(presenter.boxes[0].kind, TMsgKind::mkError);
    EXPECT_EQ(presenter.boxes[0].buttons, unsigned{mbOK});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PublisherAnswerTest,
    ::testing::Values(
        AnswerCase{"Good", 200, "good 1.2.3.4", true, "good 1.2.3.4"},
        AnswerCase{"OneHostGoodOneNot", 200, "good 1.2.3.4\nnohost", true, "good 1.2.3.4\nnohost"},
        AnswerCase{"Unchanged", 200, "nochg 1.2.3.4", false,
                   "DynDNS.org Update: nochg 1.2.3.4" + kRemark},
        AnswerCase{"BadAuth", 200, "badauth", false, "DynDNS.org Update: badauth" + kRemark},
        AnswerCase{"NoHost", 200, "nohost", false, "DynDNS.org Update: nohost" + kRemark},
        AnswerCase{"GoodIsCaseSensitive", 200, "GOOD", false, "DynDNS.org Update: GOOD" + kRemark},
        AnswerCase{"HttpError", 401, "good", false,
                   "DynDNS.org Update: HTTP/1.1 401 Unauthorized"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PublisherTest, AutomaticUpdateFailsSilently) {
  service.SetStanding({200, "badauth"});
  TIPPublisherClass publisher(ui);
  publisher.DynDNS = DynSettings(service.BaseUrl());
  publisher.Publish("1.2.3.4", false, false);
  ASSERT_TRUE(WaitForUpdates(publisher, 1));
  EXPECT_FALSE(publisher.Thread()->Succeeded());
  EXPECT_TRUE(presenter.boxes.empty());
}

TEST_F(PublisherTest, UnreachableServiceGivesTheClientsMessage) {
  std::string base;
  {
    FakeService gone;
    base = gone.BaseUrl();
  }
  TIPPublisherClass publisher(ui);
  publisher.DynDNS = DynSettings(base);
  publisher.Publish("1.2.3.4", false, false);
  ASSERT_TRUE(WaitForUpdates(publisher, 1));
  const std::string text = publisher.Thread()->ResultText();
  EXPECT_EQ(text.rfind("DynDNS.org Update: ", 0), 0u) << text;
  EXPECT_GT(text.size(), std::string("DynDNS.org Update: ").size());
  EXPECT_EQ(text.find("secret"), std::string::npos);
}

TEST_F(PublisherTest, BusyWorkerSkipsTheSecondAddress) {
  service.Queue({200, "good 1.2.3.4", true});
  service.SetStanding({200, "good"});
  TIPPublisherClass publisher(ui);
  publisher.DynDNS = DynSettings(service.BaseUrl());
  publisher.Publish("1.2.3.4", false, false);
  ASSERT_TRUE(service.WaitForHits(1));
  EXPECT_FALSE(publisher.Thread()->Suspended());
  publisher.Publish("5.6.7.8", false, false);
  service.Release();
  ASSERT_TRUE(WaitForUpdates(publisher, 1));
  EXPECT_TRUE(publisher.Thread()->Suspended());
  EXPECT_EQ(publisher.Thread()->Completed(), 1u);
  EXPECT_EQ(service.Hits().size(), 1u);
  // Idle again: the next address goes out.
  publisher.Publish("5.6.7.8", false, false);
  ASSERT_TRUE(WaitForUpdates(publisher, 2));
  ASSERT_EQ(service.Hits().size(), 2u);
  EXPECT_NE(service.Hits()[1].Target.find("&myip=5.6.7.8&"), std::string::npos);
}

TEST_F(PublisherTest, DestroyingDuringAHangingUpdateReturns) {
  service.SetStanding({200, "good", true});  // held until the fake ends
  auto publisher = std::make_unique<TIPPublisherClass>(ui);
  publisher->DynDNS = DynSettings(service.BaseUrl());
  publisher->Publish("1.2.3.4", true, false);
  ASSERT_TRUE(service.WaitForHits(1));
  auto destroyed = std::async(std::launch::async, [&] { publisher.reset(); });
  // A bound for a hang, not a speed check: the fake never answers on its own.
  ASSERT_EQ(destroyed.wait_for(30s), std::future_status::ready);
  EXPECT_TRUE(presenter.boxes.empty());  // an abort at shutdown is not reported
}

TEST_F(PublisherTest, DestroyingDuringAHangingSmsReturns) {
  service.SetStanding({200, "OK", true});  // held until the fake ends
  auto publisher = std::make_unique<TIPPublisherClass>(ui);
  publisher->SMS.SendSMS = true;
  publisher->SMS.GatewayURL = service.BaseUrl();
  publisher->Publish("1.2.3.4", false, false);  // returns at once: the SMS is on a worker
  ASSERT_TRUE(service.WaitForHits(1));
  auto destroyed = std::async(std::launch::async, [&] { publisher.reset(); });
  ASSERT_EQ(destroyed.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(service.Hits().size(), 1u);  // no retry after the abort
}

TEST_F(PublisherTest, InactiveDynDnsSendsOnlyTheSms) {
  service.SetStanding({200, "OK"});
  TIPPublisherClass publisher(ui);
  publisher.SMS.SendSMS = true;
  publisher.SMS.SMSText = "IP %ip% on %ComputerName%";
  publisher.SMS.GatewayURL = service.BaseUrl();
  publisher.ComputerName = "DESKTOP";
  publisher.Publish("1.2.3.4", false, false);
  EXPECT_EQ(publisher.Thread(), nullptr);
  ASSERT_TRUE(ui.runUntil([&] { return publisher.SmsSent() == 1; }, 10s));
  const auto hits = service.Hits();
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].Path, "/client/sendsms.php");
  EXPECT_NE(hits[0].Target.find("&SMSText=IP+1.2.3.4+on+DESKTOP"), std::string::npos)
      << hits[0].Target;
}

TEST_F(PublisherTest, ManualUpdateNeverSendsAnSms) {
  service.SetStanding({200, "good"});
  TIPPublisherClass publisher(ui);
  publisher.DynDNS = DynSettings(service.BaseUrl());
  publisher.SMS.SendSMS = true;
  publisher.SMS.GatewayURL = service.BaseUrl();
  publisher.Publish("1.2.3.4", true, true);
  ASSERT_TRUE(WaitForUpdates(publisher, 1));
  EXPECT_EQ(publisher.SmsQueued(), 0u);
  ASSERT_EQ(service.Hits().size(), 1u);
  EXPECT_EQ(service.Hits()[0].Path, "/nic/update");
}

struct ExpandCase {
  std::string text;
  std::string out;
};

class ExpandSmsTextTest : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandSmsTextTest, ReplacesIgnoringCase) {
  EXPECT_EQ(TIPPublisherClass::ExpandSmsText(GetParam().text, "1.2.3.4", "ABCDEFGHIJKLMNO"),
            GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Placeholders, ExpandSmsTextTest,
    ::testing::Values(ExpandCase{"Neue IP: %IP%", "Neue IP: 1.2.3.4"},
                      ExpandCase{"%ip% %computername%", "1.2.3.4 ABCDEFGHIJKLMNO"},
                      ExpandCase{"%Ip%/%CompuTerName%/%IP%", "1.2.3.4/ABCDEFGHIJKLMNO/1.2.3.4"},
                      ExpandCase{"no placeholder %IPX", "no placeholder %IPX"}));

TEST(ComputerName, FirstLabelOfAtMostFifteenCharacters) {
  EXPECT_EQ(ShortComputerName("ABCDEFGHIJKLMNO"), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(ShortComputerName("abcdefghijklmnopq"), "abcdefghijklmno");
  EXPECT_EQ(ShortComputerName("box.home.lan"), "box");
  EXPECT_LE(LocalComputerName().size(), 15u);
  EXPECT_EQ(LocalComputerName().find('.'), std::string::npos);
}

}  // namespace
}  // namespace lk
