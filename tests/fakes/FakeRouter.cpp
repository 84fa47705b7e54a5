/*
 * Runs a cpp-httplib server on a background thread whose catch-all handler turns each request into
 * a FakeRequest, asks Decide for an answer, records the request and then either fills the httplib
 * response or tears the connection down itself. The test-facing setters and the handler share
 * mutex_ and the condition variable changed_, which wakes both request waiters and held handlers.
 * Connections are found through /proc/self/fd by their ports, and a /dev/null descriptor is dup2'd
 * over a socket to close it while the server keeps the descriptor number. The destructor sets
 * stopping_ before stopping the server, so held handlers return, and shuts down open connections
 * before joining the listener thread.
 */
#include "fakes/FakeRouter.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace lk::test {
namespace {

// ASCII comparison that ignores case, e.g. "cookie" matches "Cookie". The cast to unsigned char
// keeps tolower defined for bytes above 127, and the size check lets std::equal walk only a's
// length.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Gives every stored path the leading "/" that req.path carries, so "status.htm" and "/status.htm"
// both become "/status.htm" and "" becomes "/".
std::string NormalizePath(std::string_view path) {
  std::string out(path);
  if (out.empty() || out.front() != '/') out.insert(out.begin(), '/');
  return out;
}

// Strips only spaces and tabs, which is what follows the ";" between cookies.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// name=value pairs of a query or a form-encoded body, decoded.
void AddFormFields(std::string_view text, std::multimap<std::string, std::string>& fields) {
  while (!text.empty()) {
    // With no "&" left, npos makes substr take the rest, and the break below ends the loop. For
    // "a=1&b", this yields ("a","1") and ("b",""). A trailing "&" leaves the text empty and stops
    // the loop.
    const size_t amp = text.find('&');
    const std::string_view piece = text.substr(0, amp);
    const size_t eq = piece.find('=');
    const std::string name(piece.substr(0, eq));
    const std::string value(eq == std::string_view::npos ? std::string_view()
                                                         : piece.substr(eq + 1));
    // The true argument makes decode_url turn "+" into a space, as form encoding requires.
    fields.emplace(httplib::detail::decode_url(name, true),
                   httplib::detail::decode_url(value, true));
    if (amp == std::string_view::npos) break;
    text.remove_prefix(amp + 1);
  }
}

// A missing field gives an empty string, so it compares equal to an empty configured value.
std::string Field(const std::multimap<std::string, std::string>& fields, const std::string& name) {
  const auto it = fields.find(name);
  return it == fields.end() ? std::string() : it->second;
}

int PortOf(const sockaddr_storage& addr) {
  if (addr.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
  }
  if (addr.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
  }
  // Other families, such as Unix sockets, give -1, which no TCP port equals.
  return -1;
}

// The process's connected TCP sockets whose local port is localPort (and, when
// remotePort >= 0, whose peer port is remotePort). cpp-httplib does not hand its
// connection sockets to handlers, so they are found by their addresses.
std::vector<int> FindServerSockets(int localPort, int remotePort) {
  std::vector<int> found;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return found;
  // The descriptor of this directory listing is open too and is skipped.
  const int own = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    // Entries like "." and ".." are not whole numbers and are skipped.
    if (end == entry->d_name || *end != '\0' || fd == own) continue;
    struct stat st {};
    if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t localLen = sizeof(local);
    socklen_t peerLen = sizeof(peer);
    // getpeername fails on the listening socket, so only connected sockets remain. A client socket
    // of this process connected to the fake has the fake's port as its peer, not its local port,
    // so it does not match.
    if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localLen) != 0 ||
        getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) {
      continue;
    }
    // A remotePort of -1 selects every connection accepted on localPort.
    if (PortOf(local) == localPort && (remotePort < 0 || PortOf(peer) == remotePort)) {
      found.push_back(static_cast<int>(fd));
    }
  }
  closedir(dir);
  return found;
}

std::string ReasonText(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    // Unlisted codes get a generic word, e.g. 418 gives "418 Status" in Error.
    default:
      return "Status";
  }
}

}  // namespace

// --- FakeRequest ---

bool FakeRequest::HasHeader(std::string_view name) const {
  return std::any_of(Headers.begin(), Headers.end(),
                     [&](const auto& h) { return SameName(h.first, name); });
}

std::string FakeRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : Headers) {
    if (SameName(key, name)) return value;
  }
  return {};
}

// Looks through every Cookie header. Within one, it splits on ";", trims each pair and compares
// the cookie name with case kept. For "a=1; SID=x", Cookie("SID") gives "x". Pairs without "=" are
// skipped.
std::string FakeRequest::Cookie(std::string_view name) const {
  for (const auto& [key, value] : Headers) {
    if (!SameName(key, "Cookie")) continue;
    std::string_view rest = value;
    while (!rest.empty()) {
      const size_t semi = rest.find(';');
      const std::string_view pair = Trim(rest.substr(0, semi));
      const size_t eq = pair.find('=');
      if (eq != std::string_view::npos && pair.substr(0, eq) == name) {
        return std::string(pair.substr(eq + 1));
      }
      if (semi == std::string_view::npos) break;
      rest.remove_prefix(semi + 1);
    }
  }
  return {};
}

// --- FakeResponse ---

FakeResponse FakeResponse::Page(std::string body, int status) {
  FakeResponse r;
  r.Status = status;
  r.Body = std::move(body);
  return r;
}

FakeResponse FakeResponse::Error(int status) {
  // E.g. 404 gives the body "<html><body><h1>404 Not Found</h1></body></html>".
  const std::string text = std::to_string(status) + " " + ReasonText(status);
  return Page("<html><body><h1>" + text + "</h1></body></html>", status);
}

FakeResponse FakeResponse::Redirect(std::string location, int status) {
  FakeResponse r = Page("<html><body>Moved</body></html>", status);
  r.Headers.emplace_back("Location", std::move(location));
  return r;
}

// Status and Body keep their defaults; nothing reads them once the connection is dropped.
FakeResponse FakeResponse::ResetConnection() {
  FakeResponse r;
  r.Do = Action::Reset;
  return r;
}

FakeResponse FakeResponse::CloseConnection() {
  FakeResponse r;
  r.Do = Action::Close;
  return r;
}

FakeResponse FakeResponse::RawThenClose(std::string bytes) {
  FakeResponse r;
  r.Do = Action::RawThenClose;
  // Body carries the raw bytes; DropConnection sends them unframed.
  r.Body = std::move(bytes);
  return r;
}

FakeResponse FakeResponse::WithHeader(std::string name, std::string value) const {
  // Works on a copy, so calls chain on temporaries, as in Error(401).WithHeader(...).
  FakeResponse r = *this;
  r.Headers.emplace_back(std::move(name), std::move(value));
  return r;
}

FakeResponse FakeResponse::Held() const {
  FakeResponse r = *this;
  r.Hold = true;
  return r;
}

// --- FakeRouter ---

FakeRouter::FakeRouter() : server_(std::make_unique<httplib::Server>()) {
  // cpp-httplib writes without MSG_NOSIGNAL: a client that gives up mid-answer must not
  // kill the test program.
  std::signal(SIGPIPE, SIG_IGN);
  // Opened before binding so a bind failure can close it. O_CLOEXEC keeps it out of programs
  // started by exec.
  placeholder_fd_ = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (placeholder_fd_ < 0) throw std::runtime_error("FakeRouter: cannot open /dev/null");

  const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    Handle(req, res);
  };
  // The ".*" pattern matches every path, so each of these methods reaches Handle.
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  server_->Put(".*", handler);
  server_->Delete(".*", handler);
  server_->Options(".*", handler);
  // Header and body go out in separate writes; without this, Nagle's algorithm and
  // delayed ACKs add 40 ms to many answers.
  server_->set_tcp_nodelay(true);
  // The default adds SO_REUSEPORT, which would let another server share the port.
  server_->set_socket_options([](socket_t sock) {
    const int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });

  // Returns the chosen port, or a value of zero or below on failure.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    close(placeholder_fd_);
    throw std::runtime_error("FakeRouter: cannot bind to 127.0.0.1");
  }
  listener_ = std::thread([this] {
    server_->listen_after_bind();
    // Set whenever the loop returns, even at once on failure, so the wait below cannot spin for
    // ever.
    listen_ended_ = true;
  });
  // stop() is ignored until the accept loop runs; the socket already listens, so this
  // only guards the destructor.
  while (!server_->is_running() && !listen_ended_) std::this_thread::yield();
}

FakeRouter::~FakeRouter() {
  {
    std::lock_guard lock(mutex_);
    // With stopping_ set and changed_ notified, each held handler's WaitWhileHeld returns false,
    // and its connection is closed.
    stopping_ = true;
  }
  changed_.notify_all();
  server_->stop();
  // Connections kept alive by clients would hold the server's workers for seconds.
  ShutDownOpenConnections();
  listener_.join();
  // Closed only after the join, because handlers still running could dup2 from it.
  close(placeholder_fd_);
}

std::string FakeRouter::Address() const { return "127.0.0.1:" + std::to_string(port_); }

std::string FakeRouter::Url(std::string_view path) const {
  std::string p(path);
  if (!p.empty() && p.front() == '/') p.erase(0, 1);
  return "http://" + Address() + "/" + p;
}

void FakeRouter::SetPage(std::string_view path, FakeResponse response) {
  std::lock_guard lock(mutex_);
  // Replaces any earlier page; a page given here is copied into each answer, so it serves every
  // request.
  pages_[NormalizePath(path)] = std::move(response);
}

void FakeRouter::RemovePage(std::string_view path) {
  std::lock_guard lock(mutex_);
  pages_.erase(NormalizePath(path));
}

void FakeRouter::QueueResponses(std::string_view path, std::vector<FakeResponse> responses) {
  std::lock_guard lock(mutex_);
  auto& queue = queues_[NormalizePath(path)];
  // Appends to answers still queued for the path instead of replacing them.
  queue.insert(queue.end(), std::make_move_iterator(responses.begin()),
               std::make_move_iterator(responses.end()));
}

void FakeRouter::SetDefaultResponse(FakeResponse response) {
  std::lock_guard lock(mutex_);
  default_ = std::move(response);
}

void FakeRouter::RequireBasicAuth(std::string user, std::string password) {
  std::lock_guard lock(mutex_);
  basic_auth_ = true;
  basic_user_ = std::move(user);
  basic_password_ = std::move(password);
}

void FakeRouter::ClearBasicAuth() {
  std::lock_guard lock(mutex_);
  // Only the flag is cleared; the stored user and password stay until the next RequireBasicAuth.
  basic_auth_ = false;
}

void FakeRouter::EnableFormLogin(FakeFormLogin login) {
  std::lock_guard lock(mutex_);
  // Normalized so the comparison with the decoded request path in Decide matches.
  login.Path = NormalizePath(login.Path);
  form_login_ = std::move(login);
  form_login_enabled_ = true;
}

void FakeRouter::DisableFormLogin() {
  std::lock_guard lock(mutex_);
  form_login_enabled_ = false;
  // Sessions are dropped here but kept by EnableFormLogin, so re-enabling keeps earlier logins
  // valid.
  sessions_.clear();
}

void FakeRouter::EnableSignOff(std::string_view path) {
  std::lock_guard lock(mutex_);
  // An empty sign_off_path_ means no sign-off page. EnableSignOff("") sets "/".
  sign_off_path_ = NormalizePath(path);
}

std::size_t FakeRouter::ActiveSessions() const {
  std::lock_guard lock(mutex_);
  return sessions_.size();
}

std::vector<FakeRequest> FakeRouter::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<FakeRequest> FakeRouter::RequestsTo(std::string_view path) const {
  // Only the decoded path is compared, so requests differing only in their query all match.
  const std::string wanted = NormalizePath(path);
  std::lock_guard lock(mutex_);
  std::vector<FakeRequest> out;
  std::copy_if(requests_.begin(), requests_.end(), std::back_inserter(out),
               [&](const FakeRequest& r) { return r.Path == wanted; });
  return out;
}

std::size_t FakeRouter::RequestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

bool FakeRouter::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The predicate is checked before waiting, so an already reached count returns true at once.
  // Handle notifies changed_ after each recording.
  return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void FakeRouter::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void FakeRouter::ReleaseHeld() {
  {
    std::lock_guard lock(mutex_);
    // A counter, not a flag: each held request waits for a change from the value it recorded. A
    // release therefore frees only requests recorded before it, and a later held request waits for
    // the next release.
    ++release_generation_;
  }
  changed_.notify_all();
}

bool FakeRouter::WaitWhileHeld(unsigned long long generation) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return stopping_ || release_generation_ != generation; });
  // Reports a release even when stopping_ was set at the same time.
  return release_generation_ != generation;
}

FakeRouter::Decision FakeRouter::Decide(const FakeRequest& request) {
  std::lock_guard lock(mutex_);
  Decision d;
  // A queued answer is taken before the authentication checks, so even a request without
  // credentials consumes it.
  if (auto q = queues_.find(request.Path); q != queues_.end() && !q->second.empty()) {
    d.Response = std::move(q->second.front());
    q->second.erase(q->second.begin());
    return d;
  }
  if (basic_auth_) {
    const auto expected = httplib::make_basic_authentication_header(basic_user_, basic_password_);
    // expected.second is the full header value, "Basic " plus base64 of user:password, compared as
    // an exact string.
    if (request.Header("Authorization") != expected.second) {
      d.Response =
          FakeResponse::Error(401).WithHeader("WWW-Authenticate", "Basic realm=\"FakeRouter\"");
      return d;
    }
  }
  const auto page = pages_.find(request.Path);
  const bool standing = page != pages_.end();
  // A standing page on the login path bypasses the login, and that page then falls under the
  // session check below.
  if (form_login_enabled_ && request.Path == form_login_.Path && !standing) {
    std::multimap<std::string, std::string> fields;
    AddFormFields(request.Query, fields);
    // Query fields are added for any method; body fields only for POST.
    if (request.Method == "POST") AddFormFields(request.Body, fields);
    if (Field(fields, form_login_.UserField) == form_login_.User &&
        Field(fields, form_login_.PasswordField) == form_login_.Password) {
      // Tokens run "fake-session-1", "fake-session-2" and so on, and the counter is never reset,
      // so a token is never reused within one fake. Here the cookie becomes "SID=fake-session-1;
      // Path=/" with the default name.
      const std::string token = "fake-session-" + std::to_string(next_session_++);
      sessions_.insert(token);
      d.Response = FakeResponse::Page("<html><body>Login OK</body></html>");
      d.SetCookie = form_login_.CookieName + "=" + token + "; Path=/";
    } else {
      d.Response = form_login_.Failure;
    }
    return d;
  }
  if (!sign_off_path_.empty() && request.Path == sign_off_path_ && !standing) {
    // Erasing an absent or empty cookie value changes nothing; the page answers either way. The
    // sign-off page is checked before the session check, so it never needs a session.
    if (form_login_enabled_) sessions_.erase(request.Cookie(form_login_.CookieName));
    d.Response = FakeResponse::Page("<html><body>Signed off</body></html>");
    return d;
  }
  if (form_login_enabled_ && form_login_.RequireSession &&
      sessions_.count(request.Cookie(form_login_.CookieName)) == 0) {
    d.Response = form_login_.SessionMissing;
    return d;
  }
  // The standing page is copied, so it answers later requests too.
  d.Response = standing ? page->second : default_;
  return d;
}

void FakeRouter::Handle(const httplib::Request& req, httplib::Response& res) {
  FakeRequest request;
  request.Method = req.method;
  request.Path = req.path;
  request.Target = req.target;
  // Query is taken raw from the target, while req.path is already decoded by the library.
  if (const size_t q = req.target.find('?'); q != std::string::npos) {
    request.Query = req.target.substr(q + 1);
  }
  request.Headers.assign(req.headers.begin(), req.headers.end());
  request.Body = req.body;

  // Deciding before recording means that, once a test sees the request, its effects (a consumed
  // queued answer, a new session) have already happened.
  Decision d = Decide(request);
  unsigned long long generation = 0;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
    // Taken with the recording, so a release right after a test saw the request counts.
    generation = release_generation_;
  }
  // Notified outside the lock, to wake WaitForRequests and nothing else waiting on a release.
  changed_.notify_all();

  // A request still held when the fake ends gets no answer: an answer would race with
  // the shutdown of the open connections.
  if (d.Response.Hold && !WaitWhileHeld(generation)) d.Response = FakeResponse::CloseConnection();

  if (d.Response.Do != FakeResponse::Action::Answer) {
    // On success, res is left alone; whatever the server then writes goes to /dev/null.
    if (!DropConnection(req, d.Response)) {
      res.status = 500;
      res.set_content("FakeRouter: the connection's socket was not found", "text/plain");
    }
    return;
  }
  res.status = d.Response.Status;
  for (const auto& [name, value] : d.Response.Headers) res.set_header(name, value);
  // The login cookie comes after the scripted headers.
  if (!d.SetCookie.empty()) res.set_header("Set-Cookie", d.SetCookie);
  res.set_content(d.Response.Body, d.Response.ContentType);
}

bool FakeRouter::DropConnection(const httplib::Request& req, const FakeResponse& response) {
  // The request's own local and peer ports identify its connection. No match, for example when the
  // client has already gone, or more than one match gives false.
  const std::vector<int> sockets = FindServerSockets(req.local_port, req.remote_port);
  if (sockets.size() != 1) return false;
  const int fd = sockets.front();
  switch (response.Do) {
    case FakeResponse::Action::Reset: {
      // Closing with a zero linger time sends RST instead of FIN.
      const linger hard{1, 0};
      // The reset itself happens when dup2 below closes this descriptor.
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
      break;
    }
    case FakeResponse::Action::RawThenClose: {
      size_t sent = 0;
      // Loops because send may write only part of the buffer. MSG_NOSIGNAL turns a vanished peer
      // into an error instead of SIGPIPE, and an error ends the loop.
      while (sent < response.Body.size()) {
        const ssize_t n =
            send(fd, response.Body.data() + sent, response.Body.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      // Sends FIN after the bytes, so the client reads them and then end of stream.
      shutdown(fd, SHUT_WR);
      break;
    }
    case FakeResponse::Action::Close:
      shutdown(fd, SHUT_WR);
      break;
    case FakeResponse::Action::Answer:
      break;
  }
  // The server still owns the descriptor number and will write its answer to it and
  // close it: putting /dev/null in its place closes the connection now, and what the
  // server writes afterwards goes nowhere.
  return dup2(placeholder_fd_, fd) >= 0;
}

void FakeRouter::ShutDownOpenConnections() const {
  // Every connection accepted on the port, whatever its peer. SHUT_RDWR wakes workers blocked
  // reading on keep-alive connections, while the server still closes the descriptors itself.
  for (const int fd : FindServerSockets(port_, -1)) shutdown(fd, SHUT_RDWR);
}

}  // namespace lk::test
