#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/CurlGlobal.h"

namespace lk {
namespace {

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// How long one wait for socket activity may last before the loop looks again; an
// abort wakes the wait at once, so this only bounds a lost wake-up.
constexpr int kPollMs = 1000;

// The system's description of err, in English whatever the locale (a Qt program runs
// with the user's locale, and its strerror texts would not be Windows-1252).
std::string SystemErrorText(int err) {
  const char* text = strerrordesc_np(err);
  return text ? text : "Unknown error " + std::to_string(err);
}

// The port of url, filling in the scheme's default; 0 when url does not parse.
int PortOf(const char* url) {
  int port = 0;
  CURLU* parsed = curl_url();
  if (!parsed) return 0;
  char* text = nullptr;
  if (curl_url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_PORT, &text, CURLU_DEFAULT_PORT) == CURLUE_OK) {
    port = std::atoi(text);
  }
  curl_free(text);
  curl_url_cleanup(parsed);
  return port;
}

constexpr const char* kAbortedText = "Request aborted";

struct Transfer {
  CURLcode code = CURLE_OK;
  bool aborted = false;
  std::string multi_error;
};

// Runs one transfer through the multi interface, so AbortRequest can wake the wait at
// once (curl_multi_wakeup); an abort through the progress callback alone can take a
// second on a stalled line.
Transfer RunTransfer(CURLM* multi, CURL* easy, const std::atomic<bool>& abort) {
  Transfer transfer;
  if (CURLMcode mc = curl_multi_add_handle(multi, easy); mc != CURLM_OK) {
    transfer.multi_error = curl_multi_strerror(mc);
    return transfer;
  }
  for (;;) {
    if (abort) {
      transfer.aborted = true;
      break;
    }
    int running = 0;
    CURLMcode mc = curl_multi_perform(multi, &running);
    if (mc == CURLM_OK && running == 0) break;
    if (mc == CURLM_OK) mc = curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
    if (mc != CURLM_OK) {
      transfer.multi_error = curl_multi_strerror(mc);
      break;
    }
  }
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) transfer.code = msg->data.result;
  }
  // Removing a handle in mid-transfer closes its connection: that is the disconnect.
  curl_multi_remove_handle(multi, easy);
  return transfer;
}

// libcurl's failure codes are turned into failures here and nowhere else.
void DescribeFailure(CURL* easy, CURLcode code, const char* curl_error, HttpResult& result) {
  result.error = curl_error[0] ? curl_error : curl_easy_strerror(code);
  // The errno is only fresh after a failed socket call: libcurl never clears it.
  if (code == CURLE_COULDNT_CONNECT || code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR) {
    long os_error = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &os_error);
    result.osError = static_cast<int>(os_error);
  }
  if (result.osError != 0) {
    const std::string text = SystemErrorText(result.osError);
    result.error += " (Socket Error # " + std::to_string(result.osError);
    if (result.error.find(text) == std::string::npos) result.error += " " + text;
    result.error += ")";
  }
  result.failure = result.osError == ECONNRESET       ? HttpFailure::ConnectionReset
                   : code == CURLE_OPERATION_TIMEDOUT ? HttpFailure::TimedOut
                                                      : HttpFailure::Other;
}

}  // namespace

struct HttpClient::Impl {
  explicit Impl(std::shared_ptr<CookieStore> store) : cookies(std::move(store)) {}

  // Declared first so it goes last: the easy handle stays attached to its share until
  // its cleanup.
  std::shared_ptr<CookieStore> cookies;
  MultiHandle multi{curl_multi_init()};
  EasyHandle easy{curl_easy_init()};
  HeaderList headers;
  char error[CURL_ERROR_SIZE] = {};
  std::string* sink = nullptr;
  bool too_large = false;
  std::string status_line;
  std::atomic<bool> abort{false};

  static size_t OnBody(char* data, size_t size, size_t count, void* self) {
    auto* impl = static_cast<Impl*>(self);
    const size_t length = size * count;
    if (length > kMaxBodyBytes - impl->sink->size()) {
      impl->too_large = true;
      return 0;  // makes libcurl fail the transfer with CURLE_WRITE_ERROR
    }
    impl->sink->append(data, length);
    return length;
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
    const size_t length = size * count;
    std::string_view line(data, length);
    // Redirects and interim answers bring several status lines; the last one counts.
    if (line.starts_with("HTTP/")) {
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
      static_cast<Impl*>(self)->status_line = line;
    }
    return length;
  }
};

HttpClient::HttpClient(std::shared_ptr<CookieStore> cookies)
    : cookies_(cookies ? std::move(cookies) : CookieStore::Create()) {
  CurlGlobalInit();
  impl_ = std::make_unique<Impl>(cookies_);
  CURL* easy = impl_->easy.get();
  if (!easy || !impl_->multi) return;  // every request then fails with a message
  // What never changes between requests; everything a caller can set is applied in
  // ApplyOptions, just before each transfer.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, impl_->error);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, impl_.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, impl_.get());
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 15L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // switches the in-memory cookie engine on
  if (cookies_->share_) curl_easy_setopt(easy, CURLOPT_SHARE, cookies_->share_);
}

HttpClient::~HttpClient() = default;
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;

HttpResult HttpClient::Get(const std::string& url, std::string& body) {
  return Perform(url, nullptr, body);
}

HttpResult HttpClient::Post(const std::string& url, const std::string& body,
                            std::string& response) {
  return Perform(url, &body, response);
}

void HttpClient::AbortRequest() {
  if (!impl_) return;
  impl_->abort = true;
  if (impl_->multi) curl_multi_wakeup(impl_->multi.get());
}

void HttpClient::ResetAbort() {
  if (impl_) impl_->abort = false;
}

bool HttpClient::AbortRequested() const { return impl_ && impl_->abort; }

void HttpClient::ApplyOptions(const std::string& url, const std::string* post_body) {
  CURL* easy = impl_->easy.get();
  curl_slist* headers = nullptr;
  if (!content_type_.empty()) {
    headers = curl_slist_append(headers, ("Content-Type: " + content_type_).c_str());
  }
  headers = curl_slist_append(headers, "Expect:");  // routers know nothing of 100-continue
  impl_->headers.reset(headers);
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, impl_->headers.get());
  curl_easy_setopt(easy, CURLOPT_USERAGENT, user_agent_.empty() ? nullptr : user_agent_.c_str());
  curl_easy_setopt(easy, CURLOPT_REFERER, referer_.empty() ? nullptr : referer_.c_str());
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, follow_redirects_ ? 1L : 0L);
  // With a user name set libcurl would send it whatever the switch says.
  curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
  curl_easy_setopt(easy, CURLOPT_USERNAME, basic_auth_ ? user_name_.c_str() : nullptr);
  curl_easy_setopt(easy, CURLOPT_PASSWORD, basic_auth_ ? password_.c_str() : nullptr);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_timeout_.count()));
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                   static_cast<long>(std::max<std::chrono::seconds::rep>(1, stall_limit_.count())));
  if (post_body) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post_body->size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, post_body->data());
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
}

HttpResult HttpClient::Perform(const std::string& url, const std::string* post_body,
                               std::string& sink) {
  sink.clear();
  response_code_ = -1;
  HttpResult result;
  if (!impl_ || !impl_->easy || !impl_->multi) {
    result.error = "HTTP client not available";
    return result;
  }
  Impl& d = *impl_;
  if (d.abort) {
    result.failure = HttpFailure::Aborted;
    result.error = kAbortedText;
    return result;
  }
  ApplyOptions(url, post_body);
  d.sink = &sink;
  d.too_large = false;
  d.status_line.clear();
  d.error[0] = '\0';
  const Transfer transfer = RunTransfer(d.multi.get(), d.easy.get(), d.abort);
  d.sink = nullptr;

  long status = 0;
  curl_easy_getinfo(d.easy.get(), CURLINFO_RESPONSE_CODE, &status);
  response_code_ = status > 0 ? static_cast<int>(status) : -1;
  result.code = response_code_;
  char* effective_url = nullptr;
  if (curl_easy_getinfo(d.easy.get(), CURLINFO_EFFECTIVE_URL, &effective_url) == CURLE_OK &&
      effective_url) {
    if (int port = PortOf(effective_url); port > 0) port_ = port;
  }

  if (transfer.aborted) {
    result.failure = HttpFailure::Aborted;
    result.error = kAbortedText;
  } else if (!transfer.multi_error.empty()) {
    result.failure = HttpFailure::Other;
    result.error = transfer.multi_error;
  } else if (d.too_large) {
    result.failure = HttpFailure::TooLarge;
    result.error = "Response too large (more than " + std::to_string(kMaxBodyBytes) + " bytes)";
  } else if (transfer.code != CURLE_OK) {
    DescribeFailure(d.easy.get(), transfer.code, d.error, result);
  } else if (response_code_ >= 400) {
    result.failure = HttpFailure::HttpStatus;
    result.error =
        d.status_line.empty() ? "HTTP status " + std::to_string(response_code_) : d.status_line;
  } else {
    result.ok = true;
    result.failure = HttpFailure::None;
  }
  return result;
}

}  // namespace lk
