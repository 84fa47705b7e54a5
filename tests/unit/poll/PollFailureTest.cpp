// The failure paths of a poll cycle: 401 with sign-off and retries, error statuses,
// a reset connection, a form login that drops the connection.
#include <gtest/gtest.h>

#include <algorithm>

#include "PollHarness.h"

namespace lk::test {
namespace {

// Adds a model with Status1, a one-key Status2 page and a sign-off, plus the pages that satisfy
// it.
class PollFailureTest : public PollHarness {
 protected:
  TRouterEntry Model() const {
    TRouterEntry e = BasicModel(router_.Port());
    e.Status2Page = "status2.htm";
    e.Status2Keys = KeyList({{"Downstream", "Down="}});
    e.SignOffRequest = "logout.cgi";
    return e;
  }
  void ServePages() {
    router_.SetPage("status1.htm", "WAN-IP: 84.1.2.3<br>");
    router_.SetPage("status2.htm", "Down=500;");
    router_.EnableSignOff("/logout.cgi");
  }
};

struct UnauthorizedCase {
  const char* name;
  int refusals;  // 401 answers before the page
  // Expected requests, each written as method, space, target and newline.
  std::string paths;
  std::vector<std::string> reports;
};

class Status1UnauthorizedTest : public PollFailureTest,
                                public ::testing::WithParamInterface<UnauthorizedCase> {};

TEST_P(Status1UnauthorizedTest, SignsOffOnceAndFetchesAtMostThreeTimes) {
  const UnauthorizedCase& c = GetParam();
  Start({Model()});
  ServePages();
  // The queued 401s are answered first; once they are used up, the page set by ServePages is
  // served.
  router_.QueueResponses("status1.htm",
                         std::vector<FakeResponse>(c.refusals, FakeResponse::Error(401)));
  ASSERT_TRUE(PollCycles(1));
  // once: the 401 brings a sign-off and a second fetch that succeeds, then the normal cycle
  // follows. twice: the second 401 brings a third fetch without another sign-off. three_times: the
  // third 401 ends the cycle, with no Status2 and no closing sign-off.
  EXPECT_EQ(Paths(), c.paths);
  EXPECT_EQ(Reports(), c.reports);
  // The sign-off is the engine's command: its own trace wording, its own client.
  const std::string signed_off = P("T SignOff ResultCode:200\r\n Port: PORT");
  // The engine's sign-off trace has no space after ResultCode, unlike the stage trace, so the
  // normal sign-off at the cycle's end is not counted.
  EXPECT_EQ(std::count(log_.begin(), log_.end(), signed_off), 1);
  const std::vector<FakeRequest> signoff = router_.RequestsTo("logout.cgi");
  ASSERT_FALSE(signoff.empty());
  // Unlike page requests, the engine's sign-off sends no referer, but it keeps the agent and the
  // credentials.
  EXPECT_FALSE(signoff[0].HasHeader("Referer"));
  EXPECT_EQ(signoff[0].Header("User-Agent"), kAgent);
  EXPECT_EQ(signoff[0].Header("Authorization"), "Basic YWRtaW46czNjcmV0");
  // Only the refusal that ends the stage is traced as the Status1 result; the earlier ones leave
  // no such line.
  if (c.refusals == 3) {
    EXPECT_EQ(Lines("T Status1 ResultCode"),
              std::vector<std::string>{
                  P("T Status1 ResultCode: Exception HTTP/1.1 401 Unauthorized\r\n Port: PORT")});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, Status1UnauthorizedTest,
    ::testing::Values(
        UnauthorizedCase{"once",
                         1,
                         "GET /status1.htm\nGET /logout.cgi\nGET /status1.htm\n"
                         "GET /status2.htm\nGET /logout.cgi\n",
                         {"S1 online 84.1.2.3", "S2 Downstream=500", "S3", "S4", "C"}},
        UnauthorizedCase{"twice",
                         2,
                         "GET /status1.htm\nGET /logout.cgi\nGET /status1.htm\nGET "
                         "/status1.htm\nGET /status2.htm\nGET /logout.cgi\n",
                         {"S1 online 84.1.2.3", "S2 Downstream=500", "S3", "S4", "C"}},
        // Three refusals: the failure path, nothing after Status1.
        UnauthorizedCase{"three_times",
                         3,
                         "GET /status1.htm\nGET /logout.cgi\nGET /status1.htm\nGET "
                         "/status1.htm\n",
                         {"E", "C"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct StatusFailureCase {
  const char* name;
  FakeResponse answer;
  std::string message;  // what the trace shows after "Exception "
};

class Status1FailureTest : public PollFailureTest,
                           public ::testing::WithParamInterface<StatusFailureCase> {};

TEST_P(Status1FailureTest, EndsTheCycleWithErrorAndNoFurtherRequests) {
  Start({Model()});
  ServePages();
  router_.QueueResponses("status1.htm", {GetParam().answer});
  ASSERT_TRUE(PollCycles(1));
  // Neither Status2 nor a sign-off follows the failure.
  EXPECT_EQ(Paths(), "GET /status1.htm\n");
  EXPECT_EQ(Reports(), (std::vector<std::string>{"E", "C"}));
  const std::vector<std::string> traces = Lines("T Status1 ResultCode");
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_EQ(traces[0],
            P("T Status1 ResultCode: Exception " + GetParam().message + "\r\n Port: PORT"));
  // The error evaluation ends with the separator line, after the report.
  EXPECT_EQ(log_[log_.size() - 3], "E");
  EXPECT_EQ(log_[log_.size() - 2], "T " + std::string(70, '-'));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Status1FailureTest,
    ::testing::Values(
        StatusFailureCase{"not_found", FakeResponse::Error(404), "HTTP/1.1 404 Not Found"},
        StatusFailureCase{"server_error", FakeResponse::Error(500),
                          "HTTP/1.1 500 Internal Server Error"},
        StatusFailureCase{"closed", FakeResponse::CloseConnection(), "Empty reply from server"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PollFailureTest, ResetAtStatus1ReplacesTheClientAndTheNextCycleWorks) {
  Start({Model()});
  ServePages();
  router_.QueueResponses("status1.htm", {FakeResponse::ResetConnection()});
  ASSERT_TRUE(PollCycles(1));
  const std::vector<std::string> traces = Lines("T Status1 ResultCode");
  ASSERT_EQ(traces.size(), 1u);
  // The failure text carries the socket error from the reset.
  EXPECT_NE(traces[0].find("Socket Error # 104"), std::string::npos) << traces[0];
  EXPECT_EQ(Reports(), (std::vector<std::string>{"E", "C"}));

  // Cleared so that Reports sees only the second cycle.
  log_.clear();
  ASSERT_TRUE(PollCycles(1));
  EXPECT_EQ(Reports(),
            (std::vector<std::string>{"S1 online 84.1.2.3", "S2 Downstream=500", "S3", "S4", "C"}));
  // The client is replaced after the failed cycle's notice; looked at once the next
  // cycle is over. The first client and its replacement:
  EXPECT_EQ(engine_->Thread()->ClientsMade(), 2);
}

TEST_F(PollFailureTest, OtherFailuresKeepTheClient) {
  Start({Model()});
  ServePages();
  router_.QueueResponses("status1.htm", {FakeResponse::Error(404), FakeResponse::Error(500)});
  ASSERT_TRUE(PollCycles(3));
  // Cycles 1 and 2 use the two queued errors; only cycle 3 gets the page.
  EXPECT_EQ(Lines("S1"), std::vector<std::string>{"S1 online 84.1.2.3"});
  // Unlike a reset, a 404 or a 500 makes no new client.
  EXPECT_EQ(engine_->Thread()->ClientsMade(), 1);
}

TEST_F(PollFailureTest, FailedStatus2ReportsAnErrorAndTheCycleGoesOn) {
  TRouterEntry e = Model();
  e.Status3Page = "status3.htm";
  e.Status3Keys = KeyList({{"Firmware", "FW:"}});
  Start({e});
  ServePages();
  router_.SetPage("status3.htm", "FW: 2<br>");
  router_.QueueResponses("status2.htm", {FakeResponse::Error(404)});
  ASSERT_TRUE(PollNotices(2));  // the failed stage's notice and the cycle's
  // The failed Status2 stops neither Status3 nor the sign-off.
  EXPECT_EQ(Paths(), "GET /status1.htm\nGET /status2.htm\nGET /status3.htm\nGET /logout.cgi\n");
  // Status4 has no page: it reads the page fetched last (Status3's).
  EXPECT_EQ(Reports(),
            (std::vector<std::string>{"S1 online 84.1.2.3", "E", "C", "S3 Firmware=2", "S4", "C"}));
  EXPECT_TRUE(Logged(P("T Status2 ResultCode: Exception HTTP/1.1 404 Not Found\r\n Port: PORT")));
}

TEST_F(PollFailureTest, FailedSignOffIsOnlyTraced) {
  Start({Model()});
  ServePages();
  router_.QueueResponses("logout.cgi", {FakeResponse::Error(404)});
  ASSERT_TRUE(PollCycles(1));
  // A failing sign-off changes no report: the cycle ends normally, and only a trace records the
  // failure.
  EXPECT_EQ(Reports(),
            (std::vector<std::string>{"S1 online 84.1.2.3", "S2 Downstream=500", "S3", "S4", "C"}));
  EXPECT_TRUE(Logged(P("T SignOff ResultCode: Exception HTTP/1.1 404 Not Found\r\n Port: PORT")));
}

TEST_F(PollFailureTest, SignOffStageAlwaysGetsEvenAPostRequest) {
  TRouterEntry e = Model();
  e.SignOffRequest = "<POST>/logout.cgi?bye=1";
  Start({e});
  ServePages();
  // The default answer serves any target that has no page of its own.
  router_.SetDefaultResponse(FakeResponse::Page("ok"));
  ASSERT_TRUE(PollCycles(1));
  const std::vector<FakeRequest> requests = router_.Requests();
  ASSERT_EQ(requests.size(), 3u) << Paths();
  // The <POST> marker is not read for the sign-off: it is sent as a GET with the marker left in
  // its target.
  EXPECT_EQ(requests[2].Method, "GET");
  EXPECT_EQ(requests[2].Target, "/<POST>/logout.cgi?bye=1");
}

// A form-login model whose pages need no session.
class FormLoginFailureTest : public PollFailureTest {
 protected:
  // RequireSession false lets the pages succeed whatever the login does. No sign-off is set, so
  // only logins and pages are requested.
  void SetUp() override {
    TRouterEntry e = Model();
    e.BasicAuth = 0;
    e.LoginRequest = "<POST>/login.cgi?username=%USERNAME%&password=%PASSWORD%";
    e.SignOffRequest.clear();
    Start({e});
    FakeFormLogin login;
    login.User = "admin";
    login.Password = "s3cret";
    login.RequireSession = false;
    router_.EnableFormLogin(login);
    ServePages();
  }
};

TEST_F(FormLoginFailureTest, DroppedLoginIsTriedTwiceThenIgnoredAndTheCycleGoesOn) {
  router_.QueueResponses("login.cgi",
                         {FakeResponse::CloseConnection(), FakeResponse::ResetConnection()});
  ASSERT_TRUE(PollCycles(1));
  // Two failed attempts come before Status1; the login before Status2 works once the queue is used
  // up.
  EXPECT_EQ(Paths(),
            "POST /login.cgi\nPOST /login.cgi\nGET /status1.htm\nPOST /login.cgi\nGET "
            "/status2.htm\n");
  EXPECT_EQ(Reports(),
            (std::vector<std::string>{"S1 online 84.1.2.3", "S2 Downstream=500", "S3", "S4", "C"}));
  const std::vector<std::string> auth = Lines("T HTML Form Auth");
  ASSERT_EQ(auth.size(), 3u);
  // Only the second attempt's failure is traced, with -1 where no HTTP status came back; the next
  // line says the failure was ignored.
  EXPECT_EQ(auth[0].rfind("T HTML Form Auth (Thread) ResultCode: -1 Exception ", 0), 0u) << auth[0];
  EXPECT_NE(auth[0].find("Socket Error # 104"), std::string::npos) << auth[0];
  EXPECT_EQ(auth[1], P("T HTML Form Auth: Exception ignored\r\n Port: PORT"));
  EXPECT_EQ(auth[2], P("T HTML Form Auth ResultCode: 200\r\n Port: PORT"));
}

TEST_F(FormLoginFailureTest, LoginErrorWithABodyIsIgnoredToo) {
  router_.QueueResponses("login.cgi", {FakeResponse::Error(500), FakeResponse::Error(500)});
  ASSERT_TRUE(PollCycles(1));
  // With an HTTP error, the trace carries its real code, 500.
  EXPECT_EQ(Lines("T HTML Form Auth")[0],
            P("T HTML Form Auth (Thread) ResultCode: 500 Exception HTTP/1.1 500 Internal Server "
              "Error\r\n Port: PORT"));
  EXPECT_EQ(Lines("T HTML Form Auth")[1], P("T HTML Form Auth: Exception ignored\r\n Port: PORT"));
  EXPECT_EQ(Lines("S1"), std::vector<std::string>{"S1 online 84.1.2.3"});
}

TEST_F(FormLoginFailureTest, FailedLoginBeforeStatus2TurnsItsPageIntoAnError) {
  // Status1's login works; both attempts before Status2 get an error without a body.
  router_.QueueResponses("login.cgi", {FakeResponse::Page("ok"), FakeResponse::Page("", 503),
                                       FakeResponse::Page("", 503)});
  ASSERT_TRUE(PollCycles(1));
  // Both attempts before Status2 fail, and the page is still fetched.
  EXPECT_EQ(Paths(),
            "POST /login.cgi\nGET /status1.htm\nPOST /login.cgi\nPOST /login.cgi\nGET "
            "/status2.htm\n");
  // The page fetched after the failed login is reported as an error, not evaluated.
  EXPECT_EQ(Reports(), (std::vector<std::string>{"S1 online 84.1.2.3", "E", "S3", "S4", "C"}));
  // An error with an empty body is not ignored, unlike the ones above, which is why Status2
  // reports E.
  EXPECT_FALSE(Logged("T HTML Form Auth: Exception ignored" + P("\r\n Port: PORT")));
}

TEST_F(FormLoginFailureTest, FailedLoginBeforeStatus1DoesNotStopTheStage) {
  router_.QueueResponses("login.cgi", {FakeResponse::Page("", 503), FakeResponse::Page("", 503)});
  ASSERT_TRUE(PollCycles(1));
  // The same failure before Status1 still lets that stage report normally.
  EXPECT_EQ(Lines("S1"), std::vector<std::string>{"S1 online 84.1.2.3"});
}

}  // namespace
}  // namespace lk::test
