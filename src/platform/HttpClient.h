#pragma once
// The HTTP client the router engine talks to routers with (over libcurl). One client
// belongs to one thread; only AbortRequest may be called from another one.
//
// Fixed behaviour, chosen for home routers:
// - no proxy, whatever http_proxy and friends say;
// - TLS (reached through "https" redirect targets) without peer or host verification,
//   because routers use self-signed certificates; protocol versions are OpenSSL's;
// - a connect time-out and a stall limit, so a hung router cannot hold a request for
//   ever;
// - response bodies are capped at kMaxBodyBytes.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "platform/CookieStore.h"

namespace lk {

enum class HttpFailure {
  None,
  HttpStatus,       // a status of 400 or above arrived; the code stays readable
  ConnectionReset,  // the peer reset the connection (ECONNRESET): worth a fresh client
  Aborted,          // AbortRequest
  TimedOut,         // connect time-out or stall limit
  TooLarge,         // the body passed HttpClient::kMaxBodyBytes
  Other,            // refused, unresolvable host, TLS, malformed URL, ...
};

struct HttpResult {
  bool ok = false;
  // Status of the last response received, -1 when none arrived.
  int code = -1;
  HttpFailure failure = HttpFailure::Other;
  // Empty when ok. For an error status the status line ("HTTP/1.1 404 Not Found"); else
  // libcurl's message, followed for socket errors by "(Socket Error # <errno> ...)".
  std::string error;
  // errno of the failed socket call, 0 when the failure was not a socket error.
  int osError = 0;

  bool ConnectionReset() const { return failure == HttpFailure::ConnectionReset; }
};

class HttpClient {
 public:
  static constexpr std::size_t kMaxBodyBytes = 16u << 20;
  static constexpr std::chrono::milliseconds kDefaultConnectTimeout{15000};
  static constexpr std::chrono::seconds kDefaultStallLimit{60};

  // Attaches the client to cookies; without a store it makes a private one.
  explicit HttpClient(std::shared_ptr<CookieStore> cookies = nullptr);
  ~HttpClient();
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // GET url. body is emptied first and receives the response body; after a failure it
  // holds whatever had arrived (an error page, or the part before the connection broke).
  HttpResult Get(const std::string& url, std::string& body);
  // POST body to url with the ContentType set on the client (libcurl's
  // "application/x-www-form-urlencoded" when that is empty). response as body in Get.
  HttpResult Post(const std::string& url, const std::string& body, std::string& response);

  // Status of the last exchange, -1 when it brought none.
  int ResponseCode() const { return response_code_; }

  // Callable from any thread. Makes the request in progress fail at once (the
  // connection is dropped), and every later request fail without being sent, until
  // the owner calls ResetAbort: an abort that arrives between two requests is never
  // lost. The owner resets when it wants to send again (e.g. on resuming a paused
  // worker). Must not overlap the client's destruction or move.
  void AbortRequest();
  void ResetAbort();
  bool AbortRequested() const;

  // Request fields, used by every following request.
  void SetUserName(std::string user) { user_name_ = std::move(user); }
  void SetPassword(std::string password) { password_ = std::move(password); }
  // The credentials go out as HTTP basic authentication only while this is on.
  void SetBasicAuth(bool on) { basic_auth_ = on; }
  void SetUserAgent(std::string agent) { user_agent_ = std::move(agent); }
  // Sent as Referer when non-empty.
  void SetReferer(std::string referer) { referer_ = std::move(referer); }
  // Sent as Content-Type on every request when non-empty.
  void SetContentType(std::string type) { content_type_ = std::move(type); }
  void SetFollowRedirects(bool on) { follow_redirects_ = on; }
  // The URL decides which port is used; Port is the number traces show. Callers set it
  // before a request, and each exchange sets it to the port of the last URL requested
  // (after redirects), as the connection used.
  void SetPort(int port) { port_ = port; }
  void SetConnectTimeout(std::chrono::milliseconds timeout) { connect_timeout_ = timeout; }
  // A request fails when less than a byte a second arrives for this long (at least one
  // second; libcurl averages over a few seconds, so a stall after a burst of data takes
  // a few seconds more to notice).
  void SetStallLimit(std::chrono::seconds limit) { stall_limit_ = limit; }

  const std::string& UserName() const { return user_name_; }
  const std::string& Password() const { return password_; }
  bool BasicAuth() const { return basic_auth_; }
  const std::string& UserAgent() const { return user_agent_; }
  const std::string& Referer() const { return referer_; }
  const std::string& ContentType() const { return content_type_; }
  bool FollowRedirects() const { return follow_redirects_; }
  int Port() const { return port_; }
  const std::shared_ptr<CookieStore>& Cookies() const { return cookies_; }

 private:
  struct Impl;  // the libcurl handles

  void ApplyOptions(const std::string& url, const std::string* post_body);
  HttpResult Perform(const std::string& url, const std::string* post_body, std::string& sink);

  std::unique_ptr<Impl> impl_;
  std::shared_ptr<CookieStore> cookies_;
  std::string user_name_;
  std::string password_;
  bool basic_auth_ = false;
  std::string user_agent_;
  std::string referer_;
  std::string content_type_;
  bool follow_redirects_ = false;
  int port_ = 80;
  std::chrono::milliseconds connect_timeout_ = kDefaultConnectTimeout;
  std::chrono::seconds stall_limit_ = kDefaultStallLimit;
  int response_code_ = -1;
};

}  // namespace lk
