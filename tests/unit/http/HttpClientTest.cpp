/*
 * Runs HttpClient against servers on the loopback interface. TestHttpServer is an httplib server
 * that records each request it gets. RawSocketServer sends fixed bytes and then resets, closes or
 * holds the connection. The tests check each HttpResult field (ok, failure, code, error, osError)
 * along with ResponseCode and Port. They also cover outgoing headers and bodies, redirects
 * including one to HTTPS, cookies shared through a CookieStore, the body limit, the proxy
 * environment, and an abort from another thread.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <future>
#include <optional>

#include "RawSocketServer.h"
#include "TestHttpServer.h"
#include "platform/HttpClient.h"
#include "support/TempDir.h"

// The process environment, handed to posix_spawnp so openssl runs with the test's own environment.
extern char** environ;

namespace lk {
namespace {

using namespace std::chrono_literals;
using test::RawSocketServer;
using test::TestHttpServer;

constexpr auto kGenerous = 20s;  // bounds a wait that should end at once; never a speed check

class HttpClientTest : public ::testing::Test {
 protected:
  // Each test gets its own server with /hello and /form, and tests add further handlers as they
  // need them. The ASSERT stops the test before its body if the server does not start.
  void SetUp() override {
    http_.server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello router", "text/html");
    });
    http_.server().Post("/form", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("form taken", "text/plain");
    });
    ASSERT_TRUE(http_.Start());
  }

  TestHttpServer http_;
  // Output buffer for response bodies, reused across requests within a test.
  std::string body_;
};

TEST_F(HttpClientTest, GetDeliversBodyCodeAndPort) {
  HttpClient client;
  // Port 0 here is overridden by the port the URL carries.
  client.SetPort(0);
  HttpResult result = client.Get(http_.Url("/hello"), body_);
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.failure, HttpFailure::None);
  EXPECT_EQ(result.code, 200);
  EXPECT_EQ(client.ResponseCode(), 200);
  EXPECT_EQ(body_, "hello router");
  EXPECT_TRUE(result.error.empty());
  // The URL carries the port; afterwards Port shows the one the connection used.
  EXPECT_EQ(client.Port(), http_.port());
}

// A 404 fails with failure HttpStatus and the status line as error, but the page body is still
// delivered.
TEST_F(HttpClientTest, ErrorStatusFailsWithCodeAndPage) {
  http_.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("no such page", "text/html");
  });
  HttpClient client;
  HttpResult result = client.Get(http_.Url("/missing"), body_);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.failure, HttpFailure::HttpStatus);
  EXPECT_EQ(result.code, 404);
  EXPECT_EQ(client.ResponseCode(), 404);
  EXPECT_EQ(result.error, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(body_, "no such page");
}

struct AuthCase {
  const char* name;
  bool basic_auth;
  std::string user;
  std::string password;
  std::optional<std::string> authorization;  // the header expected, nullopt: none
};

class HttpClientAuth : public HttpClientTest, public ::testing::WithParamInterface<AuthCase> {};

// The Authorization header is sent only with SetBasicAuth(true), and then even with an empty
// password. The expected header values come from the table.
TEST_P(HttpClientAuth, CredentialsGoOutOnlyWhenSwitchedOn) {
  const AuthCase& c = GetParam();
  HttpClient client;
  client.SetUserName(c.user);
  client.SetPassword(c.password);
  client.SetBasicAuth(c.basic_auth);
  ASSERT_TRUE(client.Get(http_.Url("/hello"), body_).ok);
  auto requests = http_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Has("Authorization"), c.authorization.has_value());
  if (c.authorization) {
    EXPECT_EQ(requests[0].Header("Authorization"), *c.authorization);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpClientAuth,
    ::testing::Values(AuthCase{"On", true, "admin", "secret", "Basic YWRtaW46c2VjcmV0"},
                      // A colon in the password is the password's, not a separator.
                      AuthCase{"ColonInPassword", true, "admin", "a:b", "Basic YWRtaW46YTpi"},
                      AuthCase{"EmptyPassword", true, "admin", "", "Basic YWRtaW46"},
                      AuthCase{"Off", false, "admin", "secret", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The first request carries all three headers and the query. After the fields are set to empty
// strings, the second carries none of them.
TEST_F(HttpClientTest, RequestHeadersAreSentAsSet) {
  HttpClient client;
  client.SetUserAgent("Mozilla/3.0 (compatible; LinkKeeper 2.00)");
  client.SetReferer("http://192.168.1.1/status.htm");
  client.SetContentType("text/html");
  ASSERT_TRUE(client.Get(http_.Url("/hello?x=1"), body_).ok);
  // Empty fields send no header at all.
  client.SetReferer("");
  client.SetContentType("");
  client.SetUserAgent("");
  ASSERT_TRUE(client.Get(http_.Url("/hello"), body_).ok);

  auto requests = http_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/hello?x=1");
  EXPECT_EQ(requests[0].Header("User-Agent"), "Mozilla/3.0 (compatible; LinkKeeper 2.00)");
  EXPECT_EQ(requests[0].Header("Referer"), "http://192.168.1.1/status.htm");
  EXPECT_EQ(requests[0].Header("Content-Type"), "text/html");
  EXPECT_FALSE(requests[1].Has("Referer"));
  EXPECT_FALSE(requests[1].Has("Content-Type"));
  EXPECT_FALSE(requests[1].Has("User-Agent"));
}

// Bodies go out byte for byte: one holds a NUL, a 0xFF and CR LF (16 bytes, hence the explicit
// length), and one is empty. No Expect header is sent. A GET after the POSTs goes out as GET with
// no body, so the client does not keep the POST setting.
TEST_F(HttpClientTest, PostSendsBodyAndContentTypeExactly) {
  struct Case {
    std::string content_type;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"application/x-www-form-urlencoded", "user=admin&pass=a%26b+c&empty="},
      {"text/plain", std::string("bytes\0and\xff\r\nmore", 16)},
      {"application/x-www-form-urlencoded", ""},
  };
  HttpClient client;
  for (const Case& c : cases) {
    client.SetContentType(c.content_type);
    std::string response;
    HttpResult result = client.Post(http_.Url("/form"), c.body, response);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(response, "form taken");
  }
  // A GET after a POST is a GET again.
  EXPECT_TRUE(client.Get(http_.Url("/hello"), body_).ok);

  auto requests = http_.Requests();
  ASSERT_EQ(requests.size(), cases.size() + 1);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(requests[i].method, "POST");
    EXPECT_EQ(requests[i].path, "/form");
    EXPECT_EQ(requests[i].Header("Content-Type"), cases[i].content_type);
    EXPECT_EQ(requests[i].body, cases[i].body);
    EXPECT_FALSE(requests[i].Has("Expect"));
  }
  EXPECT_EQ(requests.back().method, "GET");
  EXPECT_TRUE(requests.back().body.empty());
}

// With following on, the 302 is followed to /hello and the result is the final 200. With it off,
// the 302 itself is returned and still counts as ok. The server sees three requests: /moved,
// /hello, /moved.
TEST_F(HttpClientTest, RedirectsAreFollowedOnlyWhenSwitchedOn) {
  http_.server().Get("/moved", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("/hello");
  });
  HttpClient client;
  client.SetFollowRedirects(true);
  HttpResult followed = client.Get(http_.Url("/moved"), body_);
  EXPECT_TRUE(followed.ok) << followed.error;
  EXPECT_EQ(followed.code, 200);
  EXPECT_EQ(body_, "hello router");

  client.SetFollowRedirects(false);
  HttpResult not_followed = client.Get(http_.Url("/moved"), body_);
  EXPECT_TRUE(not_followed.ok) << not_followed.error;
  EXPECT_EQ(not_followed.code, 302);

  auto requests = http_.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].path, "/moved");
  EXPECT_EQ(requests[1].path, "/hello");
  EXPECT_EQ(requests[2].path, "/moved");
}

// Makes a throw-away self-signed certificate with the openssl command; false when the
// command is missing or fails.
bool MakeCertificate(const test::TempDir& dir) {
  // Key and certificate go into the temporary folder, so they go away with it.
  const std::string key = (dir / "key.pem").string();
  const std::string cert = (dir / "cert.pem").string();
  // A one-day self-signed certificate for 127.0.0.1. The key is unencrypted (-nodes), so no
  // passphrase prompt blocks the run.
  std::vector<std::string> args = {"openssl", "req",     "-x509", "-newkey",      "rsa:2048",
                                   "-nodes",  "-keyout", key,     "-out",         cert,
                                   "-days",   "1",       "-subj", "/CN=127.0.0.1"};
  std::vector<char*> argv;
  // posix_spawnp takes a null-terminated array of non-const char pointers, which std::string::data
  // provides from C++17 on.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // openssl's stdout and stderr go to /dev/null to keep test output quiet.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawnp searches PATH. A non-zero return, for example when openssl is missing, means no
  // child was started.
  int rc = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  // Success requires a normal exit with status 0.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The plain server redirects to an HTTPS one with the self-signed certificate, and the request
// succeeds, so the client accepts that certificate. Port afterwards reports the HTTPS port, the
// one of the final connection.
TEST_F(HttpClientTest, RedirectToHttpsWithSelfSignedCertificate) {
  test::TempDir dir;
  if (!MakeCertificate(dir)) GTEST_SKIP() << "openssl could not make a certificate";
  TestHttpServer https(std::make_unique<httplib::SSLServer>((dir / "cert.pem").string().c_str(),
                                                            (dir / "key.pem").string().c_str()));
  https.server().Get("/secure", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("over tls", "text/html");
  });
  ASSERT_TRUE(https.Start());
  const std::string target = https.Url("/secure", "https");
  // target is captured by reference. It stays valid because it lives until the end of the test, as
  // the request does.
  http_.server().Get("/to-tls", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(target);
  });

  HttpClient client;
  client.SetFollowRedirects(true);
  HttpResult result = client.Get(http_.Url("/to-tls"), body_);
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(body_, "over tls");
  EXPECT_EQ(client.Port(), https.port());
  EXPECT_EQ(https.Requests().size(), 1u);
}

// The store, not the client, keeps the cookie. Request 0 sets it, and requests 1 and 2 (a new
// client on the same store) send it. Requests 3 (another store) and 4 (a client with its own
// store) do not.
TEST_F(HttpClientTest, CookiesLiveInTheirStore) {
  http_.server().Get("/login", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Set-Cookie", "session=abc123; Path=/");
    res.set_content("logged in", "text/html");
  });
  auto store = CookieStore::Create();
  {
    HttpClient first(store);
    ASSERT_TRUE(first.Get(http_.Url("/login"), body_).ok);
    ASSERT_TRUE(first.Get(http_.Url("/hello"), body_).ok);
  }
  // A new client on the same store (as after replacing a broken one) still has it.
  HttpClient replacement(store);
  // Cookies returns the very store the client was built with.
  EXPECT_EQ(replacement.Cookies(), store);
  ASSERT_TRUE(replacement.Get(http_.Url("/hello"), body_).ok);
  // Another store, and a client without one, know nothing of it.
  HttpClient other(CookieStore::Create());
  ASSERT_TRUE(other.Get(http_.Url("/hello"), body_).ok);
  HttpClient own;
  ASSERT_TRUE(own.Get(http_.Url("/hello"), body_).ok);

  auto requests = http_.Requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_FALSE(requests[0].Has("Cookie"));
  EXPECT_EQ(requests[1].Header("Cookie"), "session=abc123");
  EXPECT_EQ(requests[2].Header("Cookie"), "session=abc123");
  EXPECT_FALSE(requests[3].Has("Cookie"));
  EXPECT_FALSE(requests[4].Has("Cookie"));
}

TEST_F(HttpClientTest, BodyWithZeroBytesArrivesWhole) {
  const std::string page("\0<html>\0mid\0", 12);
  // page is captured by reference and lives for the whole test, beyond any request.
  http_.server().Get("/zeros", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(page, "text/html");
  });
  HttpClient client;
  ASSERT_TRUE(client.Get(http_.Url("/zeros"), body_).ok);
  EXPECT_EQ(body_, page);
}

// A body of exactly kMaxBodyBytes is accepted. One byte more fails as TooLarge, while code still
// holds the 200 that arrived, and the kept body is never longer than the limit.
TEST_F(HttpClientTest, BodyIsCappedAtTheLimit) {
  const std::string limit(HttpClient::kMaxBodyBytes, 'x');
  http_.server().Get("/limit", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(limit, "text/plain");
  });
  http_.server().Get("/over", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(limit + "y", "text/plain");
  });
  HttpClient client;
  HttpResult at_limit = client.Get(http_.Url("/limit"), body_);
  EXPECT_TRUE(at_limit.ok) << at_limit.error;
  EXPECT_EQ(body_.size(), HttpClient::kMaxBodyBytes);

  HttpResult over = client.Get(http_.Url("/over"), body_);
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.failure, HttpFailure::TooLarge);
  EXPECT_NE(over.error.find("Response too large"), std::string::npos) << over.error;
  EXPECT_EQ(over.code, 200);
  EXPECT_LE(body_.size(), HttpClient::kMaxBodyBytes);
}

// Sets (or, with nullptr, removes) an environment variable while it lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is saved before the change so the destructor can restore it; old_ stays
    // nullopt when the variable was unset.
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  // Only the pointer is kept, so name must outlive the object, as the string literals used here
  // do.
  const char* name_;
  std::optional<std::string> old_;
};

// http_proxy points at a server that resets every connection, and both spellings of no_proxy are
// removed so nothing exempts the local address. The request succeeds and the proxy counts no
// requests, so the client ignores the variable.
TEST_F(HttpClientTest, ProxyEnvironmentIsIgnored) {
  // A proxy that resets every connection: a request through it would fail.
  RawSocketServer dead_proxy("", RawSocketServer::Then::Reset);
  const std::string proxy = dead_proxy.Url("");
  ScopedEnv http_proxy("http_proxy", proxy.c_str());
  ScopedEnv no_proxy("no_proxy", nullptr);
  ScopedEnv no_proxy_upper("NO_PROXY", nullptr);
  HttpClient client;
  HttpResult result = client.Get(http_.Url("/hello"), body_);
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(dead_proxy.Requests(), 0);
}

// A reset gives osError ECONNRESET, the number 104 in the error text, and code -1 in both the
// result and ResponseCode.
TEST(HttpClientFailure, ConnectionResetIsFlaggedWithItsNumber) {
  RawSocketServer server("", RawSocketServer::Then::Reset);
  HttpClient client;
  std::string body;
  HttpResult result = client.Get(server.Url("/status.htm"), body);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.ConnectionReset()) << result.error;
  EXPECT_EQ(result.osError, ECONNRESET);
  EXPECT_NE(result.error.find("Socket Error # 104"), std::string::npos) << result.error;
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(client.ResponseCode(), -1);
}

TEST(HttpClientFailure, RefusedConnectionHasNoResponseCode) {
  TestHttpServer http;
  http.server().Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("up", "text/plain");
  });
  ASSERT_TRUE(http.Start());
  // A port that was free a moment ago and has no listener.
  int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &length), 0);
  ::close(probe);

  HttpClient client;
  std::string body;
  // The first request sets ResponseCode to 200, so the -1 afterwards shows that a failure resets
  // it.
  ASSERT_TRUE(client.Get(http.Url("/"), body).ok);
  ASSERT_EQ(client.ResponseCode(), 200);
  HttpResult result =
      client.Get("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/", body);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.failure, HttpFailure::Other);
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(client.ResponseCode(), -1);
  EXPECT_EQ(result.osError, ECONNREFUSED);
  EXPECT_NE(result.error.find("Socket Error # 111"), std::string::npos) << result.error;
  // body held "up" from the first request; it is empty now, so a failed request clears the output.
  EXPECT_TRUE(body.empty());
}

// The reply announces 100 body bytes but sends 7 and closes. The failure is Other, and both the
// 200 and the partial body are kept.
TEST(HttpClientFailure, WhatArrivedBeforeTheConnectionClosedIsKept) {
  RawSocketServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial",
                         RawSocketServer::Then::Close);
  HttpClient client;
  std::string body;
  HttpResult result = client.Get(server.Url(), body);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.failure, HttpFailure::Other);
  EXPECT_EQ(result.code, 200);
  EXPECT_EQ(body, "partial");
  EXPECT_FALSE(result.error.empty());
}

// With a 1 s stall limit both cases end as TimedOut. With no reply, code stays -1; after the
// headers it is 200, and the body bytes received are kept.
TEST(HttpClientFailure, StalledServerHitsTheStallLimit) {
  struct Case {
    const char* reply;
    int code;
    const char* body;
  };
  const std::vector<Case> cases = {
      {"", -1, ""},                                                          // never answers
      {"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nstart", 200, "start"},  // stops midway
  };
  for (const Case& c : cases) {
    RawSocketServer server(c.reply, RawSocketServer::Then::Hold);
    HttpClient client;
    client.SetStallLimit(1s);
    std::string body;
    HttpResult result = client.Get(server.Url(), body);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failure, HttpFailure::TimedOut) << result.error;
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(body, c.body);
  }
}

// The request hangs because the server never answers. The abort comes only after the server has
// the request, so it cannot land before sending. The abort flag then stays set: the next Get fails
// as Aborted without reaching the server, until ResetAbort clears it.
TEST(HttpClientFailure, AbortFromAnotherThreadEndsTheRequestAndHoldsUntilReset) {
  RawSocketServer silent("", RawSocketServer::Then::Hold);
  TestHttpServer http;
  http.server().Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("back again", "text/plain");
  });
  ASSERT_TRUE(http.Start());

  HttpClient client;  // default stall limit: only the abort can end the request soon
  std::string body;
  // The lambda captures client and body by reference; both are used again only after pending.get()
  // has returned.
  auto pending = std::async(std::launch::async, [&] { return client.Get(silent.Url(), body); });
  ASSERT_TRUE(silent.WaitForRequest(kGenerous));
  client.AbortRequest();
  ASSERT_EQ(pending.wait_for(kGenerous), std::future_status::ready);
  HttpResult aborted = pending.get();
  EXPECT_FALSE(aborted.ok);
  EXPECT_EQ(aborted.failure, HttpFailure::Aborted);
  EXPECT_EQ(aborted.error, "Request aborted");
  EXPECT_EQ(aborted.code, -1);

  // Until the owner resets, nothing is sent.
  EXPECT_TRUE(client.AbortRequested());
  HttpResult refused = client.Get(http.Url("/"), body);
  EXPECT_EQ(refused.failure, HttpFailure::Aborted);
  EXPECT_TRUE(http.Requests().empty());

  client.ResetAbort();
  HttpResult again = client.Get(http.Url("/"), body);
  EXPECT_TRUE(again.ok) << again.error;
  EXPECT_EQ(body, "back again");
}

}  // namespace
}  // namespace lk
