// The engine's router commands against the fake router: the request each one sends,
// its referer and body, its trace lines and result.
#include <gtest/gtest.h>

#include "PollHarness.h"

namespace lk::test {
namespace {

using Command = bool (TLinkKeeper::*)();

// The commands run on the test thread with polling never switched on, and each test reads log_
// right after the call, so the trace lines are expected to be recorded by the time a command
// returns.
class RouterCommandsTest : public PollHarness {
 protected:
  // Every field of the model set, so each case changes only its own.
  TRouterEntry Model() const {
    TRouterEntry e = BasicModel(router_.Port());
    // The "<POST>" form goes out as a POST to the path part, with the query as the body; the
    // GoOnline case expects "/cgi-admin/net.cgi" and the body "do=connect&note=a%2Fb+c" unchanged.
    e.GoOnlineRequest = "<POST>/cgi-%USERNAME%/net.cgi?do=connect&note=a%2Fb+c";
    e.GoOfflineRequest = "<POST>/cgi-%USERNAME%/net.cgi?do=disconnect";
    e.SignOffRequest = "logout.cgi?u=%USERNAME%";
    // Actions 1 and 2 differ only in mode, so their cases can show that action 1 leaves %USERNAME%
    // in the body and referer while action 2 substitutes it.
    e.UserDef1Request = "<POST>/cgi-%USERNAME%/ud.cgi?%USERNAME%=on&mode=1";
    e.UserDef2Request = "<POST>/cgi-%USERNAME%/ud.cgi?%USERNAME%=on&mode=2";
    e.UserDef3Request = "reboot.cgi?u=%USERNAME%";
    return e;
  }
  void StartWith(const TRouterEntry& e) {
    Start({e});
    // Any target without a page of its own gets this 200 page; tests that need failures set error
    // pages for single paths afterwards.
    router_.SetDefaultResponse(FakeResponse::Page("<html>done</html>"));
  }
};

// traces holds each expected trace text without its "T " prefix and port suffix; the test adds
// both before comparing.
struct CommandCase {
  const char* name;
  Command command;
  std::string method;
  std::string target;
  std::string referer;  // empty: no Referer header
  std::string body;
  std::vector<std::string> traces;
};

class CommandRequestTest : public RouterCommandsTest,
                           public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandRequestTest, SendsItsRequestOnceWithTheDocumentedHeaders) {
  const CommandCase& c = GetParam();
  StartWith(Model());
  // The command runs through the member pointer, and every case expects success against the
  // default page.
  EXPECT_TRUE((engine_.get()->*c.command)());
  const std::vector<FakeRequest> requests = router_.Requests();
  ASSERT_EQ(requests.size(), 1u) << Paths();
  const FakeRequest& r = requests[0];
  EXPECT_EQ(r.Method, c.method);
  EXPECT_EQ(r.Target, c.target);
  EXPECT_EQ(r.HasHeader("Referer"), !c.referer.empty());
  EXPECT_EQ(r.Header("Referer"), c.referer);
  EXPECT_EQ(r.Body, c.body);
  EXPECT_EQ(r.Header("User-Agent"), kAgent);
  EXPECT_EQ(r.Header("Authorization"), "Basic YWRtaW46czNjcmV0");
  // Even a GET carries a Content-Type header, text/html, and only a POST carries the form type.
  EXPECT_EQ(r.Header("Content-Type"),
            c.method == "POST" ? "application/x-www-form-urlencoded" : "text/html");
  std::vector<std::string> expected;
  for (const auto& t : c.traces) expected.push_back(P("T " + t + "\r\n Port: PORT"));
  // log_ must equal the traces exactly: no reports appear because nothing polls, and P puts the
  // fake's port into each "\r\n Port: " suffix.
  EXPECT_EQ(log_, expected);
}

// GoOffline and SignOff trace only their result, while GoOnline and the user actions trace their
// request text first; the spacing after "ResultCode:" differs between commands, and the expected
// strings keep it exactly.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandRequestTest,
    ::testing::Values(
        // The referer of a connect is substituted; the form data pass as written
        // (decoded, then encoded again).
        CommandCase{"GoOnline",
                    &TLinkKeeper::GoOnline,
                    "POST",
                    "/cgi-admin/net.cgi",
                    "http://127.0.0.1/cgi-admin/net.cgi",
                    "do=connect&note=a%2Fb+c",
                    {"GoOnline: <POST>/cgi-admin/net.cgi?do=connect&note=a%2Fb+c",
                     "GoOnline ResultCode:200"}},
        CommandCase{"GoOffline",
                    &TLinkKeeper::GoOffline,
                    "POST",
                    "/cgi-admin/net.cgi",
                    "",
                    "do=disconnect",
                    {"GoOffline ResultCode:200"}},
        CommandCase{"SignOff",
                    &TLinkKeeper::SignOff,
                    "GET",
                    "/logout.cgi?u=admin",
                    "",
                    "",
                    {"SignOff ResultCode:200"}},
        // Action 1 keeps the raw text: placeholder in the form data, unsubstituted
        // referer; only the URL is substituted.
        CommandCase{"UserDef1",
                    &TLinkKeeper::UserDefFunction1,
                    "POST",
                    "/cgi-admin/ud.cgi",
                    "http://127.0.0.1/cgi-%USERNAME%/ud.cgi",
                    "%USERNAME%=on&mode=1",
                    {"UserDefFunction 1 <POST>/cgi-%USERNAME%/ud.cgi?%USERNAME%=on&mode=1",
                     "UserDefFunction 1 ResultCode: 200"}},
        // Actions 2 and 3 substitute their text first.
        CommandCase{"UserDef2",
                    &TLinkKeeper::UserDefFunction2,
                    "POST",
                    "/cgi-admin/ud.cgi",
                    "http://127.0.0.1/cgi-admin/ud.cgi",
                    "admin=on&mode=2",
                    {"UserDefFunction 2 <POST>/cgi-admin/ud.cgi?admin=on&mode=2",
                     "UserDefFunction 2 ResultCode: 200"}},
        CommandCase{"UserDef3",
                    &TLinkKeeper::UserDefFunction3,
                    "GET",
                    "/reboot.cgi?u=admin",
                    "http://127.0.0.1/reboot.cgi?u=admin",
                    "",
                    {"UserDefFunction 3 reboot.cgi?u=admin", "UserDefFunction 3 ResultCode: 200"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RouterCommandsTest, PagePathFormOfConnectSetsTheRefererAndDisconnectDoesNot) {
  TRouterEntry e = Model();
  e.GoOnlineRequest = "dial.cgi?u=%USERNAME%";
  e.GoOfflineRequest = "hangup.cgi?u=%USERNAME%";
  StartWith(e);
  EXPECT_TRUE(engine_->GoOnline());
  EXPECT_TRUE(engine_->GoOffline());
  const std::vector<FakeRequest> requests = router_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Target, "/dial.cgi?u=admin");
  EXPECT_EQ(requests[0].Header("Referer"), "http://127.0.0.1/dial.cgi?u=admin");
  EXPECT_EQ(requests[1].Target, "/hangup.cgi?u=admin");
  EXPECT_FALSE(requests[1].HasHeader("Referer"));
}

// A full URL goes out as a GET with no Referer; GoOnline traces the substituted URL, while action
// 1 traces its text with %USERNAME% still in it.
TEST_F(RouterCommandsTest, FullUrlsAreFetchedAsTheyStandAfterSubstitution) {
  TRouterEntry e = Model();
  e.GoOnlineRequest = router_.Url("dial.cgi?u=%USERNAME%");
  e.UserDef1Request = router_.Url("action.cgi?u=%USERNAME%");
  StartWith(e);
  EXPECT_TRUE(engine_->GoOnline());
  EXPECT_TRUE(engine_->UserDefFunction1());
  EXPECT_EQ(Paths(), "GET /dial.cgi?u=admin\nGET /action.cgi?u=admin\n");
  for (const FakeRequest& r : router_.Requests()) EXPECT_FALSE(r.HasHeader("Referer"));
  EXPECT_EQ(log_, (std::vector<std::string>{
                      P("T GoOnline: http://127.0.0.1:PORT/dial.cgi?u=admin\r\n Port: PORT"),
                      P("T GoOnline ResultCode:200\r\n Port: PORT"),
                      P("T UserDefFunction 1 http://127.0.0.1:PORT/action.cgi?u=%USERNAME%\r\n "
                        "Port: PORT"),
                      P("T UserDefFunction 1 ResultCode: 200\r\n Port: PORT")}));
}

// A 404 makes each command return false, and each command words its trace differently: a space
// before "Exception:" for GoOffline, none for GoOnline, and no "ResultCode" at all for action 3.
TEST_F(RouterCommandsTest, NotFoundIsTracedAsAnExceptionAndGivesFalse) {
  StartWith(Model());
  // In the model, GoOnline and GoOffline both post to this path, so one error page fails both.
  router_.SetPage("cgi-admin/net.cgi", FakeResponse::Error(404));
  router_.SetPage("reboot.cgi", FakeResponse::Error(404));
  EXPECT_FALSE(engine_->GoOffline());
  EXPECT_FALSE(engine_->GoOnline());
  EXPECT_FALSE(engine_->UserDefFunction3());
  EXPECT_EQ(Lines("T GoOffline"),
            std::vector<std::string>{
                P("T GoOffline ResultCode: Exception: HTTP/1.1 404 Not Found\r\n Port: PORT")});
  EXPECT_EQ(Lines("T GoOnline ResultCode"),
            std::vector<std::string>{
                P("T GoOnline ResultCode:Exception: HTTP/1.1 404 Not Found\r\n Port: PORT")});
  EXPECT_EQ(Lines("T UserDefFunction 3 Exception"),
            std::vector<std::string>{
                P("T UserDefFunction 3 Exception: HTTP/1.1 404 Not Found\r\n Port: PORT")});
}

TEST_F(RouterCommandsTest, RefusedConnectionGivesFalse) {
  TRouterEntry e = Model();
  {
    // Once the scope closes this fake, its port has no listener, so the connection is refused; 111
    // is the Linux error number for a refused connection.
    FakeRouter gone;  // a port that nothing listens on once it is closed
    e.Port = gone.Port();
  }
  StartWith(e);
  EXPECT_FALSE(engine_->SignOff());
  const std::vector<std::string> lines = Lines("T SignOff ResultCode: Exception: ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Socket Error # 111"), std::string::npos) << lines[0];
}

// With no sign-off request the command counts as done: it returns true without a request or a
// trace.
TEST_F(RouterCommandsTest, SignOffWithoutRequestIsDoneAtOnce) {
  TRouterEntry e = Model();
  e.SignOffRequest.clear();
  StartWith(e);
  EXPECT_TRUE(engine_->SignOff());
  EXPECT_EQ(router_.RequestCount(), 0u);
  EXPECT_TRUE(log_.empty());
}

// Unlike sign-off, an empty user action returns false; with an empty user name, "%USERNAME%"
// substitutes to an empty text and is treated as empty too.
TEST_F(RouterCommandsTest, EmptyUserActionsSendNothing) {
  TRouterEntry e = Model();
  e.UserDef1Request.clear();
  e.UserDef2Request = "%USERNAME%";  // empty once substituted
  // Start is called directly because StartWith offers no way to pass the empty user and password.
  Start({e}, "", "");
  EXPECT_FALSE(engine_->UserDefFunction1());
  EXPECT_FALSE(engine_->UserDefFunction2());
  EXPECT_EQ(router_.RequestCount(), 0u);
  EXPECT_TRUE(log_.empty());
}

// Connect and disconnect send whatever they hold: empty text becomes GET / and "none" becomes GET
// /none.
TEST_F(RouterCommandsTest, ConnectAndDisconnectSendEvenAnEmptyRequest) {
  TRouterEntry e = Model();
  e.GoOnlineRequest.clear();
  e.GoOfflineRequest = "none";
  StartWith(e);
  EXPECT_TRUE(engine_->GoOnline());
  EXPECT_TRUE(engine_->GoOffline());  // "none" only hides the button
  EXPECT_EQ(Paths(), "GET /\nGET /none\n");
}

// With no model selected, every command returns false, even the sign-off, which returns true for
// an empty request once a model is selected.
TEST_F(RouterCommandsTest, NoSelectedModelSendsAndTracesNothing) {
  StartWith(Model());
  engine_->SetRouterIndex(-1);
  for (Command command : {&TLinkKeeper::GoOnline, &TLinkKeeper::GoOffline, &TLinkKeeper::SignOff,
                          &TLinkKeeper::UserDefFunction1, &TLinkKeeper::UserDefFunction2,
                          &TLinkKeeper::UserDefFunction3}) {
    EXPECT_FALSE((engine_.get()->*command)());
  }
  EXPECT_EQ(router_.RequestCount(), 0u);
  EXPECT_TRUE(log_.empty());
}

// The model logs in through a form instead of basic authentication; the fake's form login expects
// the same user and password that Start sets by default.
class CommandFormLoginTest : public RouterCommandsTest {
 protected:
  void SetUp() override {
    TRouterEntry e = Model();
    e.BasicAuth = 0;
    e.LoginRequest = "<POST>/login.cgi?username=%USERNAME%&password=%PASSWORD%";
    e.GoOnlineRequest = "dial.cgi";
    StartWith(e);
    FakeFormLogin login;
    login.User = "admin";
    login.Password = "s3cret";
    router_.EnableFormLogin(login);
    router_.SetPage("dial.cgi", "dialling");
  }
};

// Two connects make four requests, a login and a dial each; the session cookie counts 1 and then
// 2, so each login opened a new session, and the second login sent no cookie from the first.
TEST_F(CommandFormLoginTest, EachCommandLogsInWithACookieStoreOfItsOwn) {
  EXPECT_TRUE(engine_->GoOnline());
  EXPECT_TRUE(engine_->GoOnline());
  const std::vector<FakeRequest> requests = router_.Requests();
  ASSERT_EQ(requests.size(), 4u) << Paths();
  for (int i = 0; i < 2; ++i) {
    const FakeRequest& login = requests[2 * i];
    const FakeRequest& dial = requests[2 * i + 1];
    EXPECT_EQ(login.Method, "POST");
    EXPECT_EQ(login.Target, "/login.cgi");
    EXPECT_EQ(login.Body, "username=admin&password=s3cret");
    EXPECT_EQ(login.Header("Referer"), "http://127.0.0.1/login.cgi");
    EXPECT_FALSE(login.HasHeader("Cookie"));  // nothing kept from the command before
    EXPECT_FALSE(login.HasHeader("Authorization"));
    EXPECT_EQ(dial.Target, "/dial.cgi");
    EXPECT_EQ(dial.Cookie("SID"), "fake-session-" + std::to_string(i + 1));
  }
  // The login comes first, then the command's own lines.
  EXPECT_EQ(log_[1], "T GoOnline: dial.cgi" + P("\r\n Port: PORT"));
  // log_[1] is the GoOnline trace because the first login's trace comes before it; this line
  // checks that both logins traced a 200.
  EXPECT_EQ(Lines("T HTML Form Auth"),
            std::vector<std::string>(2, P("T HTML Form Auth ResultCode: 200\r\n Port: PORT")));
}

// With RequireSession off, the dial succeeds without a cookie, so only the login's own failure is
// tested.
TEST_F(CommandFormLoginTest, LoginThatDropsTheConnectionIsIgnoredAndTheCommandGoesOn) {
  // The router takes the form, starts its answer and closes the connection.
  router_.EnableFormLogin(
      FakeFormLogin{.User = "admin", .Password = "s3cret", .RequireSession = false});
  const FakeResponse cut =
      FakeResponse::RawThenClose("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<html>partial");
  // One cut response is queued for each login attempt: the first is traced with its exception, the
  // second attempt's failure is traced as ignored, and the dial still goes out.
  router_.QueueResponses("login.cgi", {cut, cut});
  EXPECT_TRUE(engine_->GoOnline());
  EXPECT_EQ(Paths(), "POST /login.cgi\nPOST /login.cgi\nGET /dial.cgi\n");
  const std::vector<std::string> auth = Lines("T HTML Form Auth");
  ASSERT_EQ(auth.size(), 2u);
  EXPECT_EQ(auth[0].rfind("T HTML Form Auth ResultCode: 200 Exception ", 0), 0u) << auth[0];
  EXPECT_EQ(auth[1], P("T HTML Form Auth: Exception ignored\r\n Port: PORT"));
  EXPECT_EQ(log_.back(), P("T GoOnline ResultCode:200\r\n Port: PORT"));
}

// Two 503 answers give two login posts but only one form-auth trace line, and the connect still
// returns true.
TEST_F(CommandFormLoginTest, FailedLoginDoesNotStopTheCommand) {
  router_.QueueResponses("login.cgi", {FakeResponse::Page("", 503), FakeResponse::Page("", 503)});
  router_.EnableFormLogin(
      FakeFormLogin{.User = "admin", .Password = "s3cret", .RequireSession = false});
  EXPECT_TRUE(engine_->GoOnline());
  EXPECT_EQ(Paths(), "POST /login.cgi\nPOST /login.cgi\nGET /dial.cgi\n");
  EXPECT_EQ(Lines("T HTML Form Auth"),
            std::vector<std::string>{P("T HTML Form Auth ResultCode: 503 Exception HTTP/1.1 503 "
                                       "Service Unavailable\r\n Port: PORT")});
}

}  // namespace
}  // namespace lk::test
