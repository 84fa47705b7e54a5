/*
 * Performs one HTTP GET at a time through a libcurl multi handle that lives as long as the client.
 * Get builds an easy handle from the ServiceRequest, drives it with curl_multi_perform and
 * curl_multi_poll, and collects the body and status line through the Impl callbacks. AbortRequest
 * sets a sticky flag and wakes the poll, so the loop leaves early and every later Get returns
 * aborted at once. MaskServiceUrl hides passwords in a URL before it is shown.
 */
#include "notify/ServiceHttpClient.h"

#include <curl/curl.h>

#include <algorithm>

#include "platform/Ansi.h"
#include "platform/CurlGlobal.h"

namespace lk {

// State shared by the callbacks of the current request; Get resets it at the start, so it never
// carries over from one request to the next.
struct ServiceHttpClient::Impl {
  CURLM* multi = nullptr;
  std::string body;
  std::string status_line;
  bool too_large = false;

  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    const size_t n = size * count;
    // With kMaxBodyBytes of 1 MiB, a chunk that would go past that size is dropped whole and
    // too_large is set, which Get reports as "Response too large".
    if (self->body.size() + n > kMaxBodyBytes) {
      self->too_large = true;
      return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    self->body.append(data, n);
    return n;
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    const size_t n = size * count;
    // Only the first 512 bytes of a header line are examined. Each line starting with "HTTP/"
    // overwrites status_line, so after an interim response the final response's line is kept.
    std::string line(data, std::min<size_t>(n, 512));
    if (line.rfind("HTTP/", 0) == 0) {
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
      self->status_line = line;
    }
    return n;
  }
};

ServiceHttpClient::ServiceHttpClient() : impl_(std::make_unique<Impl>()) {
  CurlGlobalInit();
  impl_->multi = curl_multi_init();
}

ServiceHttpClient::~ServiceHttpClient() {
  if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

void ServiceHttpClient::AbortRequest() {
  abort_.store(true);
  // Wakes a curl_multi_poll in Get so the abort is seen at once, rather than after up to 1000 ms.
  if (impl_->multi) curl_multi_wakeup(impl_->multi);
}

ServiceResult ServiceHttpClient::Get(const ServiceRequest& request) {
  ServiceResult result;
  impl_->body.clear();
  impl_->status_line.clear();
  impl_->too_large = false;
  // With an abort already requested, nothing is sent. The flag is never cleared, so it holds for
  // the rest of the client's lifetime.
  if (abort_.load()) {
    result.aborted = true;
    result.error = "Request aborted";
    return result;
  }
  CURL* easy = curl_easy_init();
  if (!easy || !impl_->multi) {
    if (easy) curl_easy_cleanup(easy);
    result.error = "HTTP client could not be created";
    return result;
  }
  // libcurl writes its message here; the buffer must outlive the easy handle, which is cleaned up
  // before Get returns.
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(easy, CURLOPT_URL, request.Url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, impl_.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, impl_.get());
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::chrono::milliseconds(kConnectTimeout).count()));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                   static_cast<long>(std::chrono::milliseconds(kRequestTimeout).count()));
  // Internet services: verify the peer against the system's certificate store.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request.UserAgent.empty())
    curl_easy_setopt(easy, CURLOPT_USERAGENT, request.UserAgent.c_str());
  if (request.BasicAuth) {
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(easy, CURLOPT_USERNAME, request.UserName.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, request.Password.c_str());
  }
  // An empty proxy string switches off proxies, including those of the environment.
  curl_easy_setopt(easy, CURLOPT_PROXY, request.ProxyHost.c_str());
  if (!request.ProxyHost.empty()) {
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    curl_easy_setopt(easy, CURLOPT_PROXYPORT, static_cast<long>(request.ProxyPort));
    if (request.ProxyAuth) {
      curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
      curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, request.ProxyUserName.c_str());
      curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, request.ProxyPassword.c_str());
    }
  }

  curl_multi_add_handle(impl_->multi, easy);
  CURLcode code = CURLE_OK;
  bool finished = false;
  while (!finished) {
    // Each pass runs the transfer and then reads completion messages; only the DONE message for
    // this easy handle ends the loop, carrying its result code.
    if (abort_.load()) break;
    int running = 0;
    if (curl_multi_perform(impl_->multi, &running) != CURLM_OK) {
      code = CURLE_FAILED_INIT;
      break;
    }
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(impl_->multi, &queued)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
        code = msg->data.result;
        finished = true;
      }
    }
    if (finished || abort_.load()) break;
    curl_multi_poll(impl_->multi, nullptr, 0, 1000, nullptr);
  }
  long status = -1;
  if (finished || !abort_.load()) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curl_multi_remove_handle(impl_->multi, easy);
  curl_easy_cleanup(easy);

  result.body = impl_->body;
  // An unfinished transfer means an abort or a curl_multi_perform failure; the partial body is
  // still returned.
  if (!finished) {
    result.aborted = abort_.load();
    result.error = result.aborted ? "Request aborted" : "HTTP client failure";
    return result;
  }
  if (code != CURLE_OK) {
    if (impl_->too_large)
      result.error = "Response too large";
    else
      result.error = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(code));
    return result;
  }
  // A missing status (0) becomes -1. Codes of 400 and above are errors, reported with the status
  // line, such as "HTTP/1.1 401 Unauthorized".
  result.code = status > 0 ? static_cast<int>(status) : -1;
  if (result.code >= 400) {
    result.error = impl_->status_line.empty() ? "HTTP error " + std::to_string(result.code)
                                              : impl_->status_line;
    return result;
  }
  result.ok = true;
  return result;
}

std::string MaskServiceUrl(const std::string& url) {
  std::string out = url;
  // user:password@ in the authority
  const size_t scheme = out.find("://");
  if (scheme != std::string::npos) {
    const size_t start = scheme + 3;
    const size_t end = out.find_first_of("/?#", start);
    // The '@' is searched for only before the first '/', '?' or '#' after the scheme, and the
    // colon must lie between the host start and that '@'.
    const size_t at = out.rfind('@', end == std::string::npos ? out.size() : end);
    if (at != std::string::npos && at > start) {
      const size_t colon = out.find(':', start);
      if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
    }
  }
  const size_t query = out.find('?');
  if (query == std::string::npos) return out;
  size_t pos = query + 1;
  while (pos <= out.size()) {
    size_t end = out.find('&', pos);
    if (end == std::string::npos) end = out.size();
    const size_t eq = out.find('=', pos);
    if (eq != std::string::npos && eq < end &&
        ansi::SameText(std::string_view(out).substr(pos, eq - pos), "Password")) {
      out.replace(eq + 1, end - eq - 1, "***");
      // After the replacement the value is the three characters "***", so the parameter now ends
      // at eq + 4.
      end = eq + 4;
    }
    pos = end + 1;
  }
  return out;
}

}  // namespace lk
