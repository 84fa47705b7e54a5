#pragma once
// HTTP client for internet services (dynamic-DNS update, SMS gateway), over libcurl.
// Unlike the router client it verifies TLS certificates against the system store, can
// use a proxy, and has fixed time-outs. One request at a time per client; AbortRequest
// may be called from any other thread.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace lk {

struct ServiceRequest {
  std::string Url;
  // Basic authentication towards the server, only when BasicAuth is set.
  bool BasicAuth = false;
  std::string UserName;
  std::string Password;
  std::string UserAgent;  // none sent when empty
  // Proxy: none when ProxyHost is empty (environment proxies are ignored too).
  std::string ProxyHost;
  int ProxyPort = 0;
  bool ProxyAuth = false;  // basic authentication towards the proxy
  std::string ProxyUserName;
  std::string ProxyPassword;
};

struct ServiceResult {
  bool ok = false;       // a response with a status below 400 arrived
  int code = -1;         // status of the response, -1 when none arrived
  bool aborted = false;  // AbortRequest ended it
  std::string body;      // response body (capped), also for error statuses
  std::string error;     // empty when ok: the status line, or libcurl's message
};

class ServiceHttpClient {
 public:
  static constexpr std::chrono::seconds kConnectTimeout{15};
  static constexpr std::chrono::seconds kRequestTimeout{60};
  static constexpr std::size_t kMaxBodyBytes = 1u << 20;

  ServiceHttpClient();
  ~ServiceHttpClient();
  ServiceHttpClient(const ServiceHttpClient&) = delete;
  ServiceHttpClient& operator=(const ServiceHttpClient&) = delete;

  // Only http and https URLs are fetched; redirects are not followed.
  ServiceResult Get(const ServiceRequest& request);

  // Any thread: ends the request in progress at once, and makes every later request
  // fail without being sent (an abort between requests is not lost).
  void AbortRequest();
  bool AbortRequested() const { return abort_.load(); }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::atomic<bool> abort_{false};
};

// url with the value of every "Password=" query parameter and any password in the
// user-info part replaced by "***", for traces and messages.
std::string MaskServiceUrl(const std::string& url);

}  // namespace lk
