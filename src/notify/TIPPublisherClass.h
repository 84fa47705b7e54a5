#pragma once
// Publishes a new public IP: a dynamic-DNS update on the publisher's thread and an SMS
// through the gateway. Called by the main window on the UI thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "notify/TIPPublisherThread.h"
#include "notify/TTextflareSendClass.h"
#include "types/TLinkKeeperCfg.h"

namespace lk {

class UiDispatcher;

class TIPPublisherClass {
 public:
  explicit TIPPublisherClass(UiDispatcher& ui);
  // Ends a request in progress and joins the workers; never waits for the network.
  ~TIPPublisherClass();
  TIPPublisherClass(const TIPPublisherClass&) = delete;
  TIPPublisherClass& operator=(const TIPPublisherClass&) = delete;

  // UI thread. Starts the dynamic-DNS update (skipped while one still runs) and, unless
  // dyn_dns_only, hands the SMS to the SMS worker, so no network call blocks the caller.
  void Publish(const std::string& new_ip, bool show_errors, bool dyn_dns_only);

  // Sends text with settings and Proxy and returns the gateway's answer or "ERROR ...".
  // Blocks: call it off the UI thread.
  std::string SendSms(const TTextflareSettings& settings, const std::string& text);

  // The SMS text with "%IP%" and "%COMPUTERNAME%" replaced, ignoring letter case.
  static std::string ExpandSmsText(const std::string& text, const std::string& ip,
                                   const std::string& computer_name);

  // The worker, once the first update has been started; null before.
  TIPPublisherThread* Thread() const { return thread_.get(); }
  // How many SMS Publish handed to the SMS worker, and how many it has sent.
  unsigned SmsQueued() const;
  unsigned SmsSent() const;

  TDynDNSSettings DynDNS;
  TTextflareSettings SMS;
  TProxySettings Proxy;  // used for SMS requests only

  // Passed on to the worker when it is created (see TIPPublisherThread).
  std::function<void()> OnBringToFront;
  std::function<void()> OnHideTaskbarButtonIfHidden;
  std::function<void(const std::string&)> OnTrace;
  // Overrides the computer name put into SMS texts (tests).
  std::string ComputerName;

 private:
  struct SmsJob {
    TTextflareSettings settings;
    TProxySettings proxy;
    std::string text;
  };
  void RunSmsWorker(std::stop_token stop);

  UiDispatcher& ui_;
  TTextflareSendClass SmsSender;
  std::unique_ptr<TIPPublisherThread> thread_;

  mutable std::mutex sms_mutex_;
  std::condition_variable_any sms_wake_;
  std::deque<SmsJob> sms_queue_;
  unsigned sms_queued_ = 0;
  unsigned sms_sent_ = 0;
  std::jthread sms_thread_;  // started with the first SMS of Publish
};

}  // namespace lk
