#pragma once
// A router's web interface on 127.0.0.1 (a free port) for tests. It serves scripted
// answers per path, basic authentication, an HTML form login that sets a session
// cookie and a sign-off page, and records every request it receives, so tests can
// assert exactly what the engine sent.
//
// How a request is answered, first match wins:
//   1. the next queued answer of its path (QueueResponses), whatever else is set up;
//   2. 401 with a Basic challenge while basic authentication is required and the
//      Authorization header does not carry the expected user and password;
//   3. the form login and the sign-off page, unless a standing page is set for their
//      path (which then replaces them);
//   4. the "session missing" answer when the form login requires a session and the
//      request carries no valid session cookie;
//   5. the standing page of the path (SetPage);
//   6. the default answer (404).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace lk::test {

using FakeHeaders = std::vector<std::pair<std::string, std::string>>;

struct FakeRequest {
  std::string Method;
  std::string Path;     // URL-decoded, without the query: "/status.htm"
  std::string Target;   // the request target as sent: "/status.htm?x=a%20b"
  std::string Query;    // the part of Target after its first "?", as sent
  FakeHeaders Headers;  // names as sent; sorted by name (case ignored), not in wire order
  std::string Body;

  bool HasHeader(std::string_view name) const;
  // The first value of the header name (case ignored); empty when absent.
  std::string Header(std::string_view name) const;
  // The value of cookie name in the Cookie header; empty when absent.
  std::string Cookie(std::string_view name) const;
};

struct FakeResponse {
  enum class Action {
    Answer,        // send Status, Headers and Body
    Reset,         // drop the connection with a TCP reset (the client sees ECONNRESET)
    Close,         // close the connection in order (FIN) without answering
    RawThenClose,  // write Body as raw bytes, without any HTTP framing, then close
  };

  Action Do = Action::Answer;
  int Status = 200;
  std::string Body;  // any bytes, zero bytes included
  std::string ContentType = "text/html";
  FakeHeaders Headers;  // extra headers; a name may repeat (Set-Cookie)
  // Wait for ReleaseHeld() before acting; when the fake ends first, the connection is
  // closed without an answer. The request is recorded before the wait, so a test can
  // wait for it and then cut the client's request.
  bool Hold = false;

  static FakeResponse Page(std::string body, int status = 200);
  // status with a short HTML body naming it.
  static FakeResponse Error(int status);
  static FakeResponse Redirect(std::string location, int status = 302);
  static FakeResponse ResetConnection();
  static FakeResponse CloseConnection();
  static FakeResponse RawThenClose(std::string bytes);

  FakeResponse WithHeader(std::string name, std::string value) const;
  FakeResponse Held() const;
};

struct FakeFormLogin {
  std::string Path = "/login.cgi";
  std::string UserField = "username";
  std::string PasswordField = "password";
  std::string User;
  std::string Password;
  std::string CookieName = "SID";
  // Other pages answer SessionMissing unless the request carries a session cookie of a
  // successful login that has not been signed off.
  bool RequireSession = true;
  FakeResponse SessionMissing = FakeResponse::Error(403);
  // A login with the wrong user or password (the fields are read from the query and
  // from a form-encoded body).
  FakeResponse Failure = FakeResponse::Page("<html><body>Login failed</body></html>");
};

class FakeRouter {
 public:
  // Listens on 127.0.0.1 at a free port; throws std::runtime_error when it cannot.
  FakeRouter();
  // Releases held requests, closes open connections, stops and joins the server.
  ~FakeRouter();
  FakeRouter(const FakeRouter&) = delete;
  FakeRouter& operator=(const FakeRouter&) = delete;

  int Port() const { return port_; }
  // "127.0.0.1:PORT", the router address to give the engine.
  std::string Address() const;
  // "http://127.0.0.1:PORT/" + path (a leading "/" of path is not doubled).
  std::string Url(std::string_view path) const;

  // Paths may be given with or without their leading "/"; they are compared with the
  // decoded request path, without the query.
  void SetPage(std::string_view path, FakeResponse response);
  void SetPage(std::string_view path, std::string body) {
    SetPage(path, FakeResponse::Page(std::move(body)));
  }
  void RemovePage(std::string_view path);
  // Answers for path, one per request in order, before its standing answer.
  void QueueResponses(std::string_view path, std::vector<FakeResponse> responses);
  // The answer for a path without any (initially a 404 page).
  void SetDefaultResponse(FakeResponse response);

  void RequireBasicAuth(std::string user, std::string password);
  void ClearBasicAuth();

  void EnableFormLogin(FakeFormLogin login);
  void DisableFormLogin();
  // A request to path ends the session of its cookie and answers 200.
  void EnableSignOff(std::string_view path = "/logout.cgi");
  // Sessions opened by a successful form login and not signed off.
  std::size_t ActiveSessions() const;

  std::vector<FakeRequest> Requests() const;
  std::vector<FakeRequest> RequestsTo(std::string_view path) const;
  std::size_t RequestCount() const;
  // Waits until at least count requests were recorded (since the last ClearRequests);
  // false on time-out. Requests that cpp-httplib rejects as malformed are not recorded.
  bool WaitForRequests(std::size_t count,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  void ClearRequests();

  // Lets every request held so far go on.
  void ReleaseHeld();

 private:
  struct Decision {
    FakeResponse Response;
    std::string SetCookie;  // value of a Set-Cookie header to add, if not empty
  };

  void Handle(const httplib::Request& req, httplib::Response& res);
  Decision Decide(const FakeRequest& request);
  // Waits until a release after generation (true), or the fake's end (false).
  bool WaitWhileHeld(unsigned long long generation);
  // Carries out Reset, Close and RawThenClose on the connection of req. False when
  // its socket could not be found.
  bool DropConnection(const httplib::Request& req, const FakeResponse& response);
  void ShutDownOpenConnections() const;

  std::unique_ptr<httplib::Server> server_;
  std::thread listener_;
  std::atomic<bool> listen_ended_ = false;
  int port_ = 0;
  int placeholder_fd_ = -1;  // /dev/null, put in place of a connection we close

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<FakeRequest> requests_;
  std::map<std::string, FakeResponse> pages_;
  std::map<std::string, std::vector<FakeResponse>> queues_;
  FakeResponse default_ = FakeResponse::Error(404);
  bool basic_auth_ = false;
  std::string basic_user_;
  std::string basic_password_;
  bool form_login_enabled_ = false;
  FakeFormLogin form_login_;
  std::string sign_off_path_;
  std::set<std::string> sessions_;
  unsigned long long next_session_ = 1;
  unsigned long long release_generation_ = 0;
  bool stopping_ = false;
};

}  // namespace lk::test
