#include <gtest/gtest.h>

#include <future>
#include <string>

#include "fakes/FakeService.h"
#include "notify/TTextflareSendClass.h"

namespace lk {
namespace {

using test::FakeService;
using test::ServiceAnswer;

struct EncodeCase {
  std::string in;
  std::string out;
};

class EncodeParamTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeParamTest, Escapes) {
  EXPECT_EQ(TTextflareSendClass::EncodeParam(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Characters, EncodeParamTest,
                         ::testing::Values(EncodeCase{"Neue IP: 1.2.3.4", "Neue+IP%3A+1.2.3.4"},
                                           EncodeCase{"a&b=c", "a%26b%3Dc"},
                                           EncodeCase{"!#%+,@$()*-._~'\"[]^`{|}",
                                                      "!#%+,@$()*-._~'\"[]^`{|}"},
                                           EncodeCase{"&/:;<=>?\\", "%26%2F%3A%3B%3C%3D%3E%3F%5C"},
                                           EncodeCase{"\xE4\xFF\x7F\x80", "%E4%FF%7F%80"},
                                           EncodeCase{std::string("\n\t\x01", 3), "%0A%09%01"},
                                           EncodeCase{"AZaz09", "AZaz09"}, EncodeCase{"", ""}));

TTextflareSettings Settings(const std::string& gateway) {
  TTextflareSettings s;
  s.Username = "user&x=1";
  s.Password = "p&w=d";
  s.SMSTo = "00491711234567";
  s.GatewayURL = gateway;
  return s;
}

TEST(TTextflareSendClass, SendsTheExactQueryAndReturnsLinesWithCrLf) {
  FakeService gateway;
  gateway.SetStanding({200, "OK\nID 42"});
  TTextflareSendClass sender;
  TTextflareSettings s = Settings(gateway.BaseUrl() + "/");
  s.HTTPS = true;  // kept for the settings file; the address's scheme decides
  const std::string answer = sender.SendSms(s, "Neue IP: 1.2.3.4", TProxySettings{});
  EXPECT_EQ(answer, "OK\r\nID 42\r\n");
  ASSERT_EQ(gateway.Hits().size(), 1u);
  EXPECT_EQ(gateway.Hits()[0].Target,
            "/client/sendsms.php?Username=user&x=1&Password=p%26w%3Dd&SMSTo=00491711234567"
            "&SMSType=V1&SMSText=Neue+IP%3A+1.2.3.4");
}

TEST(TTextflareSendClass, SenderAddressGivesTypeV2) {
  TTextflareSettings s = Settings("http://h");
  s.WithSenderAddress = true;
  EXPECT_NE(TTextflareSendClass::BuildUrl(s, "x").find("&SMSType=V2&"), std::string::npos);
  s.WithSenderAddress = false;
  EXPECT_NE(TTextflareSendClass::BuildUrl(s, "x").find("&SMSType=V1&"), std::string::npos);
}

TEST(TTextflareSendClass, RetriesOnceAfterAPause) {
  FakeService gateway;
  gateway.Queue({500, "busy"});
  gateway.SetStanding({200, "OK"});
  TTextflareSendClass sender;
  EXPECT_EQ(sender.SendSms(Settings(gateway.BaseUrl()), "hi", {}), "OK\r\n");
  const auto hits = gateway.Hits();
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].Target, hits[1].Target);
  // The pause is a wait for the retry delay, never cut short.
  EXPECT_GE(hits[1].At - hits[0].At, std::chrono::milliseconds(450));
}

TEST(TTextflareSendClass, SecondFailureGivesErrorLine) {
  FakeService gateway;
  gateway.SetStanding({500, "busy"});
  TTextflareSendClass sender;
  EXPECT_EQ(sender.SendSms(Settings(gateway.BaseUrl()), "hi", {}),
            "ERROR HTTP/1.1 500 Internal Server Error\r\n");
  EXPECT_EQ(gateway.Hits().size(), 2u);
}

TEST(TTextflareSendClass, UnreachableGatewayGivesError) {
  std::string url;
  {
    FakeService gone;
    url = gone.BaseUrl();
  }
  TTextflareSendClass sender;
  std::vector<std::string> lines{"old"};
  EXPECT_FALSE(sender.ExecuteRequest(url + "/client/sendsms.php", {}, lines));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("ERROR ", 0), 0u) << lines[0];
}

struct ProxyCase {
  const char* name;
  std::string user;
  std::string password;
  bool auth;
};

class ProxyChoiceTest : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(ProxyChoiceTest, AuthenticatesOnlyWithHostUserAndPassword) {
  FakeService proxy;  // answers the absolute-form request like a proxy would
  proxy.SetStanding({200, "OK"});
  TProxySettings p{"127.0.0.1", proxy.Port(), GetParam().user, GetParam().password};
  TTextflareSendClass sender;
  EXPECT_EQ(sender.SendSms(Settings("http://gateway.invalid"), "hi", p), "OK\r\n");
  const auto hits = proxy.Hits();
  ASSERT_EQ(hits.size(), 1u);
  const auto& hit = hits[0];
  EXPECT_EQ(hit.Target.rfind("http://gateway.invalid/client/sendsms.php?", 0), 0u) << hit.Target;
  EXPECT_EQ(hit.HasHeader("Proxy-Authorization"), GetParam().auth);
  if (GetParam().auth) {
    EXPECT_EQ(hit.Header("Proxy-Authorization"), "Basic cHU6cHA=");  // pu:pp
  }
}

INSTANTIATE_TEST_SUITE_P(Proxy, ProxyChoiceTest,
                         ::testing::Values(ProxyCase{"UserAndPassword", "pu", "pp", true},
                                           ProxyCase{"NoUser", "", "pp", false},
                                           ProxyCase{"NoPassword", "pu", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TTextflareSendClass, EmptyProxyHostGoesDirectAndIgnoresThePort) {
  FakeService gateway;
  gateway.SetStanding({200, "OK"});
  TProxySettings p{"", 1, "pu", "pp"};
  TTextflareSendClass sender;
  EXPECT_EQ(sender.SendSms(Settings(gateway.BaseUrl()), "hi", p), "OK\r\n");
  ASSERT_EQ(gateway.Hits().size(), 1u);
  EXPECT_FALSE(gateway.Hits()[0].HasHeader("Proxy-Authorization"));
}

TEST(TTextflareSendClass, TraceShowsThePasswordMasked) {
  FakeService gateway;
  gateway.SetStanding({200, "OK"});
  TTextflareSendClass sender;
  std::vector<std::string> trace;
  sender.OnTrace = [&](const std::string& line) { trace.push_back(line); };
  sender.SendSms(Settings(gateway.BaseUrl()), "hi", {});
  ASSERT_FALSE(trace.empty());
  bool shown = false;
  for (const auto& line : trace) {
    EXPECT_EQ(line.find("p%26w%3Dd"), std::string::npos) << line;
    if (line.find("&Password=***&SMSTo=") != std::string::npos) shown = true;
  }
  EXPECT_TRUE(shown);
}

TEST(TTextflareSendClass, AbortEndsAHangingRequest) {
  FakeService gateway;
  gateway.SetStanding({200, "late", true});
  TTextflareSendClass sender;
  auto sent = std::async(std::launch::async,
                         [&] { return sender.SendSms(Settings(gateway.BaseUrl()), "hi", {}); });
  ASSERT_TRUE(gateway.WaitForHits(1));
  sender.AbortRequest();
  EXPECT_EQ(sent.get(), "ERROR Request aborted\r\n");
  EXPECT_EQ(gateway.Hits().size(), 1u);  // no retry after an abort
}

}  // namespace
}  // namespace lk
