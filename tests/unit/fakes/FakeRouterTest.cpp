// The fake router's less obvious behaviour: how it drops connections, the order in
// which scripted answers, authentication and sessions apply, what it records, and
// held requests.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "fakes/FakeRouter.h"
#include "platform/CookieStore.h"
#include "platform/HttpClient.h"

namespace lk::test {
namespace {

using namespace std::chrono_literals;

// Status and body of one request, since HttpClient::Get hands the body back through an out
// parameter.
struct Fetched {
  HttpResult result;
  std::string body;
};

// Runs one GET and gathers both parts into a Fetched. The client keeps its settings and cookies
// between calls.
Fetched Get(HttpClient& client, const std::string& url) {
  Fetched f;
  f.result = client.Get(url, f.body);
  return f;
}

// A scripted reset shows up as ConnectionReset with osError 104 (ECONNRESET on Linux) and code -1,
// since no status line arrived. The router then answers the next page normally, and RequestCount
// includes the reset request, giving 2.
TEST(FakeRouter, ResetReachesTheClientAsConnectionResetAndTheFakeServesOn) {
  FakeRouter router;
  router.SetPage("/status.htm", FakeResponse::ResetConnection());
  router.SetPage("/other.htm", "fine");
  HttpClient client;

  const Fetched reset = Get(client, router.Url("status.htm"));
  EXPECT_FALSE(reset.result.ok);
  EXPECT_TRUE(reset.result.ConnectionReset()) << reset.result.error;
  EXPECT_EQ(reset.result.osError, 104);
  EXPECT_EQ(reset.result.code, -1);

  const Fetched next = Get(client, router.Url("other.htm"));
  EXPECT_TRUE(next.result.ok) << next.result.error;
  EXPECT_EQ(next.body, "fine");
  EXPECT_EQ(router.RequestCount(), 2u);
}

// CloseConnection differs from a reset: the request fails with code -1 and an empty body, but
// ConnectionReset stays false.
TEST(FakeRouter, CloseEndsTheConnectionWithoutAnswerAndWithoutReset) {
  FakeRouter router;
  router.SetPage("/login.cgi", FakeResponse::CloseConnection());
  HttpClient client;
  const Fetched f = Get(client, router.Url("login.cgi"));
  EXPECT_FALSE(f.result.ok);
  EXPECT_FALSE(f.result.ConnectionReset()) << f.result.error;
  EXPECT_EQ(f.result.code, -1);
  EXPECT_TRUE(f.body.empty());
}

// The raw reply promises 100 body bytes but sends 7. The request fails, yet the status 200 and the
// partial body are still reported.
TEST(FakeRouter, RawBytesArriveBeforeTheConnectionCloses) {
  FakeRouter router;
  router.SetPage("/status.htm", FakeResponse::RawThenClose(
                                    "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial"));
  HttpClient client;
  const Fetched f = Get(client, router.Url("status.htm"));
  EXPECT_FALSE(f.result.ok);
  EXPECT_EQ(f.result.code, 200);
  EXPECT_EQ(f.body, "partial");
}

// Queued answers come before both the standing page and the authentication check. The first two
// requests get 401 although the credentials are right, and the third gets "third". Once the queue
// is empty, the standing page answers. The queue is keyed by status.htm without a slash and still
// applies to /status.htm.
TEST(FakeRouter, QueuedAnswersComeFirstInOrderThenTheStandingPage) {
  FakeRouter router;
  router.RequireBasicAuth("admin", "secret");
  router.SetPage("/status.htm", "standing");
  router.QueueResponses("status.htm", {FakeResponse::Error(401), FakeResponse::Error(401),
                                       FakeResponse::Page("third")});
  HttpClient client;
  client.SetUserName("admin");
  client.SetPassword("secret");
  client.SetBasicAuth(true);

  std::vector<int> codes;
  std::vector<std::string> bodies;
  for (int i = 0; i < 4; ++i) {
    const Fetched f = Get(client, router.Url("status.htm"));
    codes.push_back(f.result.code);
    bodies.push_back(f.body);
  }
  EXPECT_EQ(codes, (std::vector<int>{401, 401, 200, 200}));
  EXPECT_EQ(bodies[2], "third");
  EXPECT_EQ(bodies[3], "standing");
}

struct BasicAuthCase {
  const char* name;
  bool send;
  const char* user;
  const char* password;
  int code;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const BasicAuthCase& c, std::ostream* os) { *os << c.name; }

class FakeRouterBasicAuth : public ::testing::TestWithParam<BasicAuthCase> {};

TEST_P(FakeRouterBasicAuth, AnswersByTheAuthorizationHeader) {
  const BasicAuthCase& c = GetParam();
  FakeRouter router;
  // The Right case passes only if the fake keeps the whole password, @ and colon included, when it
  // reads the header.
  router.RequireBasicAuth("admin", "p@ss:word");
  router.SetPage("/status.htm", "ok");
  HttpClient client;
  client.SetUserName(c.user);
  client.SetPassword(c.password);
  client.SetBasicAuth(c.send);
  const Fetched f = Get(client, router.Url("status.htm"));
  EXPECT_EQ(f.result.code, c.code);
  const FakeRequest sent = router.Requests().at(0);
  // The header goes out exactly when SetBasicAuth is on, whatever the user and password. A wrong
  // pair still sends it and gets 401.
  EXPECT_EQ(sent.HasHeader("Authorization"), c.send);
  if (c.code == 401) {
    // The challenge a browser or libcurl answers with a login.
    EXPECT_NE(f.body.find("401"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FakeRouterBasicAuth,
    ::testing::Values(BasicAuthCase{"NoHeader", false, "admin", "p@ss:word", 401},
                      BasicAuthCase{"WrongPassword", true, "admin", "wrong", 401},
                      BasicAuthCase{"WrongUser", true, "root", "p@ss:word", 401},
                      BasicAuthCase{"Right", true, "admin", "p@ss:word", 200}),
    [](const auto& info) { return std::string(info.param.name); });

// Trace: before login the page is 403. A wrong password answers 200 with a failure page and opens
// no session. The right one opens a session whose SID cookie the store sends back. The sign-off
// page ends that session, and a second cookie store never had it.
TEST(FakeRouter, FormLoginOpensASessionThatSignOffEnds) {
  FakeRouter router;
  FakeFormLogin login;
  login.User = "admin";
  login.Password = "a&b c";
  router.EnableFormLogin(login);
  router.EnableSignOff("logout.cgi");
  router.SetPage("/status.htm", "status page");
  auto cookies = CookieStore::Create();
  // The client is built on a shared store so the session cookie set by the login is sent on later
  // requests.
  HttpClient client(cookies);
  std::string body;

  EXPECT_EQ(Get(client, router.Url("status.htm")).result.code, 403);

  const HttpResult wrong = client.Post(router.Url("login.cgi"), "username=admin&password=a", body);
  EXPECT_EQ(wrong.code, 200);
  EXPECT_EQ(body, "<html><body>Login failed</body></html>");
  EXPECT_EQ(router.ActiveSessions(), 0u);
  EXPECT_EQ(Get(client, router.Url("status.htm")).result.code, 403);

  // Form values arrive encoded; the fake compares them decoded.
  const HttpResult right =
      client.Post(router.Url("login.cgi"), "username=admin&password=a%26b+c", body);
  EXPECT_EQ(right.code, 200);
  EXPECT_EQ(router.ActiveSessions(), 1u);
  const Fetched page = Get(client, router.Url("status.htm"));
  EXPECT_EQ(page.result.code, 200);
  EXPECT_EQ(page.body, "status page");
  // The first successful login on a fresh router gives the session id fake-session-1.
  EXPECT_EQ(router.Requests().back().Cookie("SID"), "fake-session-1");

  EXPECT_EQ(Get(client, router.Url("logout.cgi")).result.code, 200);
  EXPECT_EQ(router.ActiveSessions(), 0u);
  EXPECT_EQ(Get(client, router.Url("status.htm")).result.code, 403);

  // A fresh cookie store is a fresh browser: no session.
  HttpClient other(CookieStore::Create());
  EXPECT_EQ(Get(other, router.Url("status.htm")).result.code, 403);
}

// With RequireSession false a login still counts a session, but pages answer without one. The
// credentials may also come in the query of a GET.
TEST(FakeRouter, FormLoginAlsoReadsTheQueryAndAStandingPageReplacesIt) {
  FakeRouter router;
  FakeFormLogin login;
  login.User = "u";
  login.Password = "p";
  login.RequireSession = false;
  router.EnableFormLogin(login);
  router.SetPage("/status.htm", "open");
  HttpClient client;
  EXPECT_EQ(Get(client, router.Url("login.cgi?username=u&password=p")).body,
            "<html><body>Login OK</body></html>");
  EXPECT_EQ(router.ActiveSessions(), 1u);
  EXPECT_EQ(Get(client, router.Url("status.htm")).result.code, 200);  // no session needed

  // Setting a page on the login path replaces the login handling: the request is reset and the
  // session count stays at 1.
  router.SetPage("login.cgi", FakeResponse::ResetConnection());
  EXPECT_TRUE(Get(client, router.Url("login.cgi?username=u&password=p")).result.ConnectionReset());
  EXPECT_EQ(router.ActiveSessions(), 1u);
}

// The body holds a NUL byte, so it is built with an explicit length of 16, and the record must
// keep it whole.
TEST(FakeRouter, RecordsRequestsAsSent) {
  FakeRouter router;
  router.SetPage("/connect.cgi", "done");
  HttpClient client;
  client.SetUserAgent("Mozilla/3.0 (compatible; LinkKeeper 2.00)");
  client.SetReferer("http://example.test/connect.cgi");
  client.SetContentType("application/x-www-form-urlencoded");
  std::string body;
  client.Post(router.Url("connect.cgi?x=a%2Bb+c"), std::string("action=connect\0z", 16), body);
  // Waits until the router has recorded at least one request before the list is read.
  ASSERT_TRUE(router.WaitForRequests(1));

  const FakeRequest r = router.Requests().at(0);
  EXPECT_EQ(r.Method, "POST");
  EXPECT_EQ(r.Path, "/connect.cgi");
  // Target keeps the query as sent, Path drops it, and Query stays percent-encoded, since the
  // record does no decoding.
  EXPECT_EQ(r.Target, "/connect.cgi?x=a%2Bb+c");
  EXPECT_EQ(r.Query, "x=a%2Bb+c");
  EXPECT_EQ(r.Body, std::string("action=connect\0z", 16));
  // Header names are looked up without regard to case.
  EXPECT_EQ(r.Header("user-agent"), "Mozilla/3.0 (compatible; LinkKeeper 2.00)");
  EXPECT_EQ(r.Header("Referer"), "http://example.test/connect.cgi");
  EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_FALSE(r.HasHeader("Authorization"));
  // RequestsTo accepts a path with or without the leading slash.
  EXPECT_EQ(router.RequestsTo("connect.cgi").size(), 1u);
  EXPECT_TRUE(router.RequestsTo("/status.htm").empty());

  // Only one request came, so waiting for two returns false after 50 ms. ClearRequests then
  // empties the record.
  EXPECT_FALSE(router.WaitForRequests(2, 50ms));
  router.ClearRequests();
  EXPECT_EQ(router.RequestCount(), 0u);
}

// The redirect carries a Set-Cookie header, so the followed request to /new.htm brings the cookie
// back. The body with NUL bytes passes through intact, and a path with no page answers 404.
TEST(FakeRouter, AnswersCarryStatusHeadersAndZeroBytes) {
  FakeRouter router;
  router.SetPage("/old.htm", FakeResponse::Redirect("/new.htm").WithHeader("Set-Cookie", "a=1"));
  router.SetPage("/new.htm", FakeResponse::Page(std::string("\0<html>x\0y", 10)));
  auto cookies = CookieStore::Create();
  HttpClient client(cookies);
  client.SetFollowRedirects(true);
  const Fetched f = Get(client, router.Url("old.htm"));
  EXPECT_EQ(f.result.code, 200);
  EXPECT_EQ(f.body, std::string("\0<html>x\0y", 10));
  const auto requests = router.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].Path, "/new.htm");
  EXPECT_EQ(requests[1].Cookie("a"), "1");

  EXPECT_EQ(Get(client, router.Url("missing.htm")).result.code, 404);
}

// The held answer is sent only after ReleaseHeld. The request is recorded at once, but its future
// stays pending until then.
TEST(FakeRouter, HeldRequestWaitsForRelease) {
  FakeRouter router;
  router.SetPage("/status.htm", FakeResponse::Page("late").Held());
  auto answer = std::async(std::launch::async, [&] {
    HttpClient client;
    return Get(client, router.Url("status.htm"));
  });
  ASSERT_TRUE(router.WaitForRequests(1));
  // Recorded, but not answered before the release.
  EXPECT_EQ(answer.wait_for(0s), std::future_status::timeout);
  router.ReleaseHeld();
  const Fetched f = answer.get();
  EXPECT_EQ(f.result.code, 200);
  EXPECT_EQ(f.body, "late");
}

TEST(FakeRouter, EndingTheFakeReleasesHeldRequestsAndOpenConnections) {
  std::future<Fetched> answer;
  HttpClient idle;  // keeps its connection alive after its answer
  {
    FakeRouter router;
    router.SetPage("/a.htm", "a");
    router.SetPage("/status.htm", FakeResponse::Page("late").Held());
    EXPECT_EQ(Get(idle, router.Url("a.htm")).result.code, 200);
    // The lambda copies the URL rather than capturing the router, since the router is destroyed
    // while the future is still pending.
    answer = std::async(std::launch::async, [url = router.Url("status.htm")] {
      HttpClient client;
      return Get(client, url);
    });
    // Both the a.htm request and the held one are recorded before the router goes out of scope.
    ASSERT_TRUE(router.WaitForRequests(2));
  }
  // The destructor returned although a client kept its connection open, and the held
  // request ended without an answer.
  const Fetched f = answer.get();
  EXPECT_FALSE(f.result.ok);
  EXPECT_EQ(f.result.code, -1) << f.result.error;
}

}  // namespace
}  // namespace lk::test
