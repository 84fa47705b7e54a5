// One poll cycle against the fake router: the requests of every stage and the reports
// and trace lines the engine raises, on the success path.
#include <gtest/gtest.h>

#include "PollHarness.h"

namespace lk::test {
namespace {

// The separator the engine traces after each stage: seventy dashes.
const std::string kSep(70, '-');

// Adds to the shared harness a four-page model with a sign-off, plus the matching pages on the
// fake router.
class PollCycleTest : public PollHarness {
 protected:
  // Each key list pairs a report name with the marker whose following text is the value, as Down=
  // yields 16000.
  TRouterEntry FourPageModel() const {
    TRouterEntry e = BasicModel(router_.Port());
    e.Status2Page = "status2.htm";
    e.Status2Keys = KeyList({{"Downstream", "Down="}, {"Upstream", "Up="}});
    e.Status3Page = "status3.htm";
    e.Status3Keys = KeyList({{"Firmware", "FW:"}});
    e.Status4Page = "status4.htm";
    e.Status4Keys = KeyList({{"Uptime", "Uptime:"}});
    e.SignOffRequest = "logout.cgi";
    return e;
  }
  void ServeFourPages() {
    router_.SetPage("status1.htm", "<html>\r\n<b>State:</b> Online<br>\r\nWAN-IP: 84.12.3.4<br>");
    router_.SetPage("status2.htm", "Down=16000;Up=1024;");
    router_.SetPage("status3.htm", "FW:\t1.2.3<br>");
    // The entity becomes a plain space in the value, as the expected report 3 days shows.
    router_.SetPage("status4.htm", "Uptime: 3&nbsp;days<br>");
    router_.EnableSignOff("/logout.cgi");
  }
};

TEST_F(PollCycleTest, BasicAuthCycleSendsFourPagesAndSignOffWithTheExactHeaders) {
  Start({FourPageModel()});
  ServeFourPages();
  router_.RequireBasicAuth("admin", "s3cret");
  ASSERT_TRUE(PollCycles(1));

  const std::vector<FakeRequest> requests = router_.Requests();
  const std::vector<std::string> paths = {"/status1.htm", "/status2.htm", "/status3.htm",
                                          "/status4.htm", "/logout.cgi"};
  // Paths() lists the requests made, to show what went wrong if the count differs.
  ASSERT_EQ(requests.size(), paths.size()) << Paths();
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    const FakeRequest& r = requests[i];
    EXPECT_EQ(r.Method, "GET");
    EXPECT_EQ(r.Target, paths[i]);
    EXPECT_EQ(r.Header("User-Agent"), kAgent);
    EXPECT_EQ(r.Header("Authorization"), "Basic YWRtaW46czNjcmV0");  // admin:s3cret
    // Page requests name their own full URL, port included, as the referer.
    EXPECT_EQ(r.Header("Referer"), P("http://127.0.0.1:PORT") + paths[i]);
    EXPECT_EQ(r.Header("Content-Type"), "text/html");
    // Basic auth only, no cookie, and GET bodies stay empty.
    EXPECT_FALSE(r.HasHeader("Cookie"));
    EXPECT_TRUE(r.Body.empty());
  }

  // Stream-Size counts the body after its CR and LF bytes are dropped: the Status1 page is 55
  // bytes with four line-break bytes, giving 51. Each stage traces its request, its result, its
  // evaluation steps and a message, then reports. The digit before the IP in the Status1 message
  // is 0 when online. The sign-off stage traces only request and result, and the log ends with C.
  const std::vector<std::string> expected = {
      P("T Status1: http://127.0.0.1:PORT/status1.htm\r\n Port: PORT"),
      P("T Status1 ResultCode: 200 Stream-Size: 51 Contents: <html><b>State:</b> "
        "Online<br>WAN-IP: 84.12.3.4<br>\r\n Port: PORT"),
      "T GetStatus1",
      "T GetStatus1 Offline? Offline",
      "T GetStatus1 Online",
      "T GetStatus1 IP Start found",
      "T GetStatus1 IP: 84.12.3.4",
      "T Status1 Message 084.12.3.4",
      "S1 online 84.12.3.4",
      "T " + kSep,
      P("T Status2: http://127.0.0.1:PORT/status2.htm\r\n Port: PORT"),
      P("T Status2 ResultCode: 200 Stream-Size: 19 Contents: Down=16000;Up=1024;\r\n Port: PORT"),
      "T GetStatus2",
      "T GetStatus2 Key: Downstream Value: Down=",
      "T GetStatus2 Value: 16000",
      "T GetStatus2 Key: Upstream Value: Up=",
      "T GetStatus2 Value: 1024",
      "T Status2 Message: Downstream=16000\r\nUpstream=1024\r\n",
      "S2 Downstream=16000 Upstream=1024",
      "T " + kSep,
      P("T Status3: http://127.0.0.1:PORT/status3.htm\r\n Port: PORT"),
      P("T Status3 ResultCode: 200 Stream-Size: 13 Contents: FW:\\t1.2.3<br>\r\n Port: PORT"),
      "T GetStatus3",
      "T GetStatus3 Key: Firmware Value: FW:",
      "T GetStatus3 Value: 1.2.3",
      "T Status3 Message: Firmware=1.2.3\r\n",
      "S3 Firmware=1.2.3",
      "T " + kSep,
      P("T Status4: http://127.0.0.1:PORT/status4.htm\r\n Port: PORT"),
      P("T Status4 ResultCode: 200 Stream-Size: 23 Contents: Uptime: 3&nbsp;days<br>\r\n Port: "
        "PORT"),
      "T GetStatus4",
      "T GetStatus4 Key: Uptime Value: Uptime:",
      "T GetStatus4 Value: 3 days",
      "T Status4 Message: Uptime=3 days\r\n",
      "S4 Uptime=3 days",
      "T " + kSep,
      P("T SignOff: http://127.0.0.1:PORT/logout.cgi\r\n Port: PORT"),
      P("T SignOff ResultCode: 200 Stream-Size: 36 Contents: <html><body>Signed "
        "off</body></html>\r\n Port: PORT"),
      "C",
  };
  ASSERT_EQ(log_.size(), expected.size()) << ::testing::PrintToString(log_);
  // The index printed with each mismatch tells which entry differs.
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(log_[i], expected[i]) << i;
}

TEST_F(PollCycleTest, FormLoginPostsBeforeEveryPageAndThePagesCarryItsSessionCookie) {
  TRouterEntry e = BasicModel(router_.Port());
  e.BasicAuth = 0;
  // The <POST> prefix sends the query as a form body after filling in user and password. The
  // value-less empty= pair does not reach the body, while %2F and + pass through unchanged.
  e.LoginRequest =
      "<POST>/login.cgi?username=%USERNAME%&password=%PASSWORD%&page=%2Fstart&"
      "note=a+b&empty=";
  e.Status2Page = "status2.htm";
  e.Status2Keys = KeyList({{"Downstream", "Down="}});
  e.SignOffRequest = "logout.cgi";
  Start({e}, "admin", "s3cret");
  FakeFormLogin login;
  login.User = "admin";
  login.Password = "s3cret";
  router_.EnableFormLogin(login);
  router_.EnableSignOff("/logout.cgi");
  router_.SetPage("status1.htm", "WAN-IP: 10.0.0.7<br>");
  router_.SetPage("status2.htm", "Down=800;");
  ASSERT_TRUE(PollCycles(2));

  // Per cycle: login, Status1, login, Status2, login, sign-off (no pages of their own
  // for Status3/4). The session cookie lives across cycles in the worker's store.
  const std::vector<FakeRequest> requests = router_.Requests();
  // Six requests per cycle over two cycles.
  ASSERT_EQ(requests.size(), 12u) << Paths();
  const std::vector<std::string> targets = {"/login.cgi",   "/status1.htm", "/login.cgi",
                                            "/status2.htm", "/login.cgi",   "/logout.cgi"};
  int session = 0;  // the fake numbers its sessions 1, 2, ...
  for (size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(i);
    const FakeRequest& r = requests[i];
    EXPECT_EQ(r.Target, targets[i % 6]);
    EXPECT_EQ(r.Header("User-Agent"), kAgent);
    EXPECT_FALSE(r.HasHeader("Authorization"));
    const std::string cookie = r.Cookie("SID");
    // Logins sit at the even indices because one precedes each of the two pages and the sign-off.
    if (i % 2 == 0) {
      EXPECT_EQ(r.Method, "POST");
      EXPECT_EQ(r.Body, "username=admin&password=s3cret&page=%2Fstart&note=a+b");
      EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
      // The referer has no port: the address as configured, as the router's own pages
      // would name it.
      EXPECT_EQ(r.Header("Referer"), "http://127.0.0.1/login.cgi");
      // Worked through: request 0 sends no cookie and opens session 1; request 2 sends session 1
      // and opens session 2. Request 6, the second cycle's first login, still sends session 3 from
      // the first cycle.
      EXPECT_EQ(cookie, session == 0 ? "" : "fake-session-" + std::to_string(session));
      ++session;
    } else {
      EXPECT_EQ(r.Method, "GET");
      EXPECT_EQ(r.Header("Referer"), P("http://127.0.0.1:PORT") + r.Target);
      // Pages and the sign-off carry the session that the login just before them opened.
      EXPECT_EQ(cookie, "fake-session-" + std::to_string(session));
    }
  }
  // Status3 and Status4 have no page: their (empty) key lists run on the page fetched last.
  const std::vector<std::string> cycle = {"S1 online 10.0.0.7", "S2 Downstream=800", "S3", "S4",
                                          "C"};
  std::vector<std::string> both = cycle;
  both.insert(both.end(), cycle.begin(), cycle.end());
  EXPECT_EQ(Reports(), both);
  EXPECT_EQ(Lines("T HTML Form Auth"),
            std::vector<std::string>(6, P("T HTML Form Auth ResultCode: 200\r\n Port: PORT")));
  EXPECT_EQ(router_.ActiveSessions(), 4u);  // six logins, two sign-offs of the last one
}

TEST_F(PollCycleTest, EmptyLoginRequestStillGetsTheRootBeforeEachPage) {
  TRouterEntry e = BasicModel(router_.Port());
  e.BasicAuth = 0;
  // With Basic auth off and no login request, the engine fetches the root before the page. There
  // is only one page here, so there is only one root request.
  Start({e});
  router_.SetPage("/", "<html>root</html>");
  router_.SetPage("status1.htm", "WAN-IP: 10.0.0.8<br>");
  ASSERT_TRUE(PollCycles(1));
  const std::vector<FakeRequest> requests = router_.Requests();
  ASSERT_EQ(requests.size(), 2u) << Paths();
  EXPECT_EQ(requests[0].Method, "GET");
  EXPECT_EQ(requests[0].Target, "/");
  // As with a login, the root's referer has no port.
  EXPECT_EQ(requests[0].Header("Referer"), "http://127.0.0.1/");
  EXPECT_EQ(requests[1].Target, "/status1.htm");
  // Stages with no page and no keys still report, with nothing after the name.
  EXPECT_EQ(Reports(), (std::vector<std::string>{"S1 online 10.0.0.8", "S2", "S3", "S4", "C"}));
}

TEST_F(PollCycleTest, Status2KeysReadTheStatus1PageWhenTheModelHasNoStatus2Page) {
  TRouterEntry e = BasicModel(router_.Port());
  e.Status2Keys = KeyList({{"Firmware", "FW:"}, {"Line", "Line:"}});
  Start({e});
  router_.SetPage("status1.htm", "WAN-IP: 1.2.3.4<br>FW: 7.1<br>Line: up<br>");
  ASSERT_TRUE(PollCycles(1));
  // Only Status1 is fetched; Status2's keys run on that page.
  ASSERT_EQ(router_.RequestCount(), 1u) << Paths();
  EXPECT_EQ(Reports(), (std::vector<std::string>{"S1 online 1.2.3.4", "S2 Firmware=7.1 Line=up",
                                                 "S3", "S4", "C"}));
  // No request and so no request trace for the stages without a page.
  EXPECT_TRUE(Lines("T Status2:").empty());
}

struct AuthCase {
  const char* name;
  std::string user;
  std::string password;
  std::string header;  // expected Authorization, empty = none
};

class BasicAuthSwitchTest : public PollCycleTest, public ::testing::WithParamInterface<AuthCase> {};

TEST_P(BasicAuthSwitchTest, SendsCredentialsOnlyWhenAnyIsSet) {
  Start({BasicModel(router_.Port())}, GetParam().user, GetParam().password);
  router_.SetPage("status1.htm", "WAN-IP: 1.2.3.4<br>");
  ASSERT_TRUE(PollCycles(1));
  ASSERT_EQ(router_.RequestCount(), 1u);
  const FakeRequest r = router_.Requests()[0];
  EXPECT_EQ(r.Header("Authorization"), GetParam().header);
  // The header is present exactly when the expected value is non-empty.
  EXPECT_EQ(r.HasHeader("Authorization"), !GetParam().header.empty());
}

// Either half alone is enough to send a header, with the other half left empty in the
// user:password pair; only both empty sends none. The lambda names each case after its name field.
INSTANTIATE_TEST_SUITE_P(Credentials, BasicAuthSwitchTest,
                         ::testing::Values(AuthCase{"both_empty", "", "", ""},
                                           AuthCase{"user_only", "admin", "", "Basic YWRtaW46"},
                                           AuthCase{"password_only", "", "pw", "Basic OnB3"},
                                           AuthCase{"both", "admin", "pw", "Basic YWRtaW46cHc="}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PollCycleTest, ZeroBytesAtTheStartBecomeSpacesAndAZeroInTheMiddleEndsThePage) {
  Start({BasicModel(router_.Port())});
  // Cycle 1: the page starts with a zero byte. Cycle 2: zeros in both first bytes.
  // Cycle 3: a zero in the middle hides the offline marker behind it.
  router_.QueueResponses("status1.htm",
                         {FakeResponse::Page(std::string("\0<b>WAN-IP: 1.1.1.1</b>", 23)),
                          FakeResponse::Page(std::string("\0\0<b>WAN-IP: 2.2.2.2</b>", 24)),
                          FakeResponse::Page(std::string("<b>WAN-IP: 3.3.3.3</b>\0Offline", 30))});
  // The queued answers are used in order, one per cycle.
  ASSERT_TRUE(PollCycles(3));
  EXPECT_EQ(
      Lines("T Status1 ResultCode"),
      (std::vector<std::string>{P("T Status1 ResultCode: 200 Stream-Size: 23 Contents:  <b>WAN-IP: "
                                  "1.1.1.1</b>\r\n Port: PORT"),
                                // two spaces: the pair vanishes from the trace, the size keeps them
                                P("T Status1 ResultCode: 200 Stream-Size: 24 Contents: <b>WAN-IP: "
                                  "2.2.2.2</b>\r\n Port: PORT"),
                                P("T Status1 ResultCode: 200 Stream-Size: 22 Contents: <b>WAN-IP: "
                                  "3.3.3.3</b>\r\n Port: PORT")}));
  // The IP is found every time. Leading zero bytes do not stop parsing, and in cycle 3 the offline
  // marker after the zero is never seen.
  EXPECT_EQ(Lines("S1"), (std::vector<std::string>{"S1 online 1.1.1.1", "S1 online 2.2.2.2",
                                                   "S1 online 3.3.3.3"}));
}

TEST_F(PollCycleTest, EmptyStatus1BodyGivesNoStatus1ReportButTheLaterStagesRun) {
  TRouterEntry e = BasicModel(router_.Port());
  e.Status2Keys = KeyList({{"Firmware", "FW:"}});  // no page of its own
  e.Status3Page = "status3.htm";
  e.Status3Keys = KeyList({{"Firmware", "FW:"}});
  Start({e});
  router_.SetPage("status1.htm", "");
  router_.SetPage("status3.htm", "FW: 9<br>");
  ASSERT_TRUE(PollCycles(1));
  // Status2 has keys but no page, and Status4 has neither, so only two requests are made.
  EXPECT_EQ(Paths(), "GET /status1.htm\nGET /status3.htm\n");
  // Status2 would read the empty Status1 page: nothing to hand over either.
  EXPECT_EQ(Reports(), (std::vector<std::string>{"S3 Firmware=9", "S4", "C"}));
  // The empty body is still traced, with size 0.
  EXPECT_TRUE(Logged(P("T Status1 ResultCode: 200 Stream-Size: 0 Contents: \r\n Port: PORT")));
}

TEST_F(PollCycleTest, LineBreaksAreGoneAndTabsEscapedInTheResultTrace) {
  Start({BasicModel(router_.Port())});
  router_.SetPage("status1.htm", "a\r\nb\tc\n    d   e");
  ASSERT_TRUE(PollCycles(1));
  // The 16-byte body loses its three line-break bytes, giving 13, and the tab is shown as \t. In
  // the contents, four spaces before d vanish and three before e leave one. So spaces drop out of
  // the trace in pairs, while the size still counts them.
  EXPECT_EQ(Lines("T Status1 ResultCode"),
            std::vector<std::string>{
                P("T Status1 ResultCode: 200 Stream-Size: 13 Contents: ab\\tcd e\r\n Port: PORT")});
}

struct LineBreakCase {
  const char* name;
  std::string body;
  std::string text;  // the page text as traced
};

class LineBreakTest : public PollCycleTest, public ::testing::WithParamInterface<LineBreakCase> {};

TEST_P(LineBreakTest, PageTextHasNoCarriageReturnOrLineFeed) {
  Start({BasicModel(router_.Port())});
  router_.SetPage("status1.htm", GetParam().body);
  ASSERT_TRUE(PollCycles(1));
  const std::string& text = GetParam().text;
  // The size equals the traced text's length only because no case body holds spaces or tabs, which
  // the trace would alter.
  EXPECT_EQ(Lines("T Status1 ResultCode"),
            std::vector<std::string>{
                P("T Status1 ResultCode: 200 Stream-Size: " + std::to_string(text.size()) +
                  " Contents: " + text + "\r\n Port: PORT")});
  // A page of nothing but line breaks is empty: no report.
  EXPECT_EQ(Lines("S1").size(), text.empty() ? 0u : 1u);
}

// CR and LF bytes are removed wherever they stand, alone or in mixed runs.
INSTANTIATE_TEST_SUITE_P(Bodies, LineBreakTest,
                         ::testing::Values(LineBreakCase{"only_breaks", "\r\n\r\n\n\r", ""},
                                           LineBreakCase{"around", "\rA\n", "A"},
                                           LineBreakCase{"runs", "A\r\r\n\nB\n", "AB"},
                                           LineBreakCase{"lf_only", "\n\n<b>x</b>\nyz",
                                                         "<b>x</b>yz"},
                                           LineBreakCase{"cr_only", "<b>\rx</b>\r", "<b>x</b>"},
                                           LineBreakCase{"none", "plain", "plain"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PollCycleTest, RedirectsAreFollowed) {
  Start({BasicModel(router_.Port())});
  router_.SetPage("status1.htm", FakeResponse::Redirect("/real/status.htm"));
  router_.SetPage("real/status.htm", "WAN-IP: 5.6.7.8<br>");
  ASSERT_TRUE(PollCycles(1));
  // The redirect is followed with a second GET, and only the final page is evaluated.
  EXPECT_EQ(Paths(), "GET /status1.htm\nGET /real/status.htm\n");
  EXPECT_EQ(Lines("S1"), std::vector<std::string>{"S1 online 5.6.7.8"});
}

TEST_F(PollCycleTest, OfflinePageReportsOfflineWithoutIP) {
  Start({BasicModel(router_.Port())});
  router_.SetPage("status1.htm", "State: Offline<br>WAN-IP: 0.0.0.0<br>");
  ASSERT_TRUE(PollCycles(1));
  // An offline page reports no IP even though the page holds one, and the message digit is 1
  // instead of 0.
  EXPECT_EQ(Lines("S1"), std::vector<std::string>{"S1 offline "});
  EXPECT_TRUE(Logged("T Status1 Message 1"));
}

}  // namespace
}  // namespace lk::test
