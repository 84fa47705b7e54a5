#pragma once
// Sends one SMS through the SMS gateway: one GET per message with account, recipient,
// message type and text in the query. Keeps no state between messages; each call makes
// its own HTTP client, so calls from several threads do not share anything but the
// abort.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "types/TLinkKeeperCfg.h"

namespace lk {

class ServiceHttpClient;

class TTextflareSendClass {
 public:
  static constexpr const char* kPath = "/client/sendsms.php";
  static constexpr std::chrono::milliseconds kRetryDelay{500};

  TTextflareSendClass() = default;
  TTextflareSendClass(const TTextflareSendClass&) = delete;
  TTextflareSendClass& operator=(const TTextflareSendClass&) = delete;

  // Blocks until the gateway has answered or both attempts have failed; never on the
  // UI thread. Returns every answer line followed by CR LF, or "ERROR " + message + CR LF.
  std::string SendSms(const TTextflareSettings& settings, const std::string& text,
                      const TProxySettings& proxy);

  // The GET with one retry after kRetryDelay; lines receive the answer lines or the
  // single line "ERROR " + message. True when a response arrived.
  bool ExecuteRequest(const std::string& url, const TProxySettings& proxy,
                      std::vector<std::string>& lines);

  // The query's parameter escaping (Windows-1252 bytes).
  static std::string EncodeParam(const std::string& text);

  // The full request URL: gateway address + path + query.
  static std::string BuildUrl(const TTextflareSettings& settings, const std::string& text);

  // Any thread: ends requests and retry waits in progress, and makes later calls fail
  // at once with "ERROR Request aborted". Used when the owner shuts down.
  void AbortRequest();

  // Receives one line per request (URL with the password as "***") and its outcome.
  // Called on the sending thread.
  std::function<void(const std::string&)> OnTrace;

 private:
  void Trace(const std::string& line) const {
    if (OnTrace) OnTrace(line);
  }

  std::mutex mutex_;
  std::condition_variable abort_cv_;
  std::set<ServiceHttpClient*> active_;
  bool aborted_ = false;
};

}  // namespace lk
