/*
 * Builds a gateway GET address from the SMS settings, sends it with one retry through
 * ServiceHttpClient, and returns the answer lines with the passwords masked. SendSms drives it:
 * BuildUrl escapes the password and text with EncodeParam, ExecuteRequest runs the request, and
 * each answer line is scrubbed. mutex_ guards aborted_ and active_, the clients in flight, so
 * AbortRequest on another thread can cancel them and cut a retry wait short.
 */
#include "notify/TTextflareSendClass.h"

#include <cstdio>

#include "notify/ServiceHttpClient.h"
#include "platform/TextLines.h"

namespace lk {
namespace {

// Replaces every occurrence of secret with "***", resuming the search after the inserted mask. An
// empty secret would match at every position, so the text is returned unchanged.
std::string Scrub(std::string text, const std::string& secret) {
  if (secret.empty()) return text;
  for (size_t pos = text.find(secret); pos != std::string::npos; pos = text.find(secret, pos + 3))
    text.replace(pos, secret.size(), "***");
  return text;
}

}  // namespace

std::string TTextflareSendClass::EncodeParam(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == ' ') {
      out += '+';
    } else if (c >= 33 && c <= 126 &&
               std::string_view("&/:;<=>?\\").find(ch) == std::string_view::npos) {
      out += ch;
    } else {
      // Bytes outside 33..126, and the listed separators, become %XX from their two nibbles: byte
      // 0xE9 gives "%E9", '&' gives "%26".
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string TTextflareSendClass::BuildUrl(const TTextflareSettings& settings,
                                          const std::string& text) {
  // The address's own scheme decides; the HTTPS flag only stays for the settings file.
  std::string base = settings.GatewayURL;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + kPath + "?Username=" + settings.Username +
         "&Password=" + EncodeParam(settings.Password) + "&SMSTo=" + settings.SMSTo + "&SMSType=V" +
         (settings.WithSenderAddress ? "2" : "1") + "&SMSText=" + EncodeParam(text);
}

std::string TTextflareSendClass::SendSms(const TTextflareSettings& settings,
                                         const std::string& text, const TProxySettings& proxy) {
  std::vector<std::string> lines;
  ExecuteRequest(BuildUrl(settings, text), proxy, lines);
  std::string answer;
  for (const std::string& line : lines) {
    // An error text may quote the address; the passwords stay out of it.
    answer += Scrub(Scrub(line, EncodeParam(settings.Password)), proxy.ProxyPassword);
    answer += "\r\n";
  }
  return answer;
}

bool TTextflareSendClass::ExecuteRequest(const std::string& url, const TProxySettings& proxy,
                                         std::vector<std::string>& lines) {
  ServiceRequest request;
  request.Url = url;
  request.ProxyHost = proxy.ProxyServer;
  request.ProxyUserName = proxy.ProxyUserName;
  request.ProxyPassword = proxy.ProxyPassword;
  request.ProxyAuth =
      !proxy.ProxyServer.empty() && !proxy.ProxyUserName.empty() && !proxy.ProxyPassword.empty();
  if (!proxy.ProxyServer.empty()) request.ProxyPort = proxy.ProxyPort;

  const std::string shown = MaskServiceUrl(url);
  ServiceResult result;
  // At most two attempts. The second first waits kRetryDelay, and that wait ends early once
  // AbortRequest sets aborted_.
  for (int attempt = 0; attempt < 2; ++attempt) {
    ServiceHttpClient client;
    {
      std::unique_lock lock(mutex_);
      if (attempt > 0) abort_cv_.wait_for(lock, kRetryDelay, [this] { return aborted_; });
      if (aborted_) {
        result = ServiceResult{};
        result.aborted = true;
        result.error = "Request aborted";
        break;
      }
      // The client is registered under the lock before the request so AbortRequest can reach it.
      // It is removed again before it goes out of scope.
      active_.insert(&client);
    }
    Trace("SMS: GET " + shown);
    result = client.Get(request);
    {
      std::lock_guard lock(mutex_);
      active_.erase(&client);
    }
    if (result.ok) {
      Trace("SMS: answer " + std::to_string(result.code));
      lines = SplitTextLines(result.body);
      return true;
    }
    Trace("SMS: failed: " + result.error);
    if (result.aborted) break;
  }
  // Reached after both attempts fail or after an abort. The last result's error becomes the single
  // line.
  lines.assign(1,
               "ERROR " + (result.error.empty() ? std::string("Request aborted") : result.error));
  return false;
}

void TTextflareSendClass::AbortRequest() {
  std::lock_guard lock(mutex_);
  aborted_ = true;
  // aborted_ stays set, so every later ExecuteRequest fails at once without sending anything.
  for (ServiceHttpClient* client : active_) client->AbortRequest();
  abort_cv_.notify_all();
}

}  // namespace lk
