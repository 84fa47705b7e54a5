#pragma once
// The IP publisher's worker: one dynamic-DNS update per resume, then idle again. The
// UI thread hands over the address and settings only while the worker is idle.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "types/TLinkKeeperCfg.h"

namespace lk {

class ServiceHttpClient;
class UiDispatcher;

class TIPPublisherThread {
 public:
  static constexpr const char* kUserAgent = "LinkKeeper 2.00";
  static constexpr const char* kReturnCodesUrl =
      "https://help.dyn.com/remote-access-api/return-codes/";

  // Starts idle ("suspended"). Errors are shown through ui.
  explicit TIPPublisherThread(UiDispatcher& ui);
  // Terminates, aborts a request in progress and joins; never waits for the network.
  ~TIPPublisherThread();
  TIPPublisherThread(const TIPPublisherThread&) = delete;
  TIPPublisherThread& operator=(const TIPPublisherThread&) = delete;

  // True while no update runs.
  bool Suspended() const;
  // UI thread, only while Suspended(): runs one update for ip. False when busy.
  bool Resume(const std::string& ip, const TDynDNSSettings& settings, bool show_errors);
  // Marks the thread terminated and wakes it so its loop ends.
  void Terminate();
  // Any thread: ends the request in progress at once; errors of the abort are ignored.
  void AbortRequest();

  // One update request (runs on the worker; callable directly in tests).
  bool UpdateDynDns();
  // UI thread: the error box of a failed manual update.
  void ShowUpdateError();

  // "?system=...&offline=NO", appended to the update address.
  static std::string BuildQuery(const TDynDNSSettings& settings, const std::string& ip);

  std::string ResultText() const;
  bool Succeeded() const;
  // Number of updates finished (for callers that wait for one).
  unsigned Completed() const;

  // UI thread, around the error box: show the taskbar entry, then hide it again if the
  // main window is hidden.
  std::function<void()> OnBringToFront;
  std::function<void()> OnHideTaskbarButtonIfHidden;
  // Receives a line per request with no secret in it; posted to the UI thread.
  std::function<void(const std::string&)> OnTrace;

  // Fields of the update in progress; written by the UI thread only while idle.
  TDynDNSSettings DynDNS;
  std::string NewIP;
  bool ShowErrors = false;

 private:
  void Execute(std::stop_token stop);
  void Trace(const std::string& line);

  UiDispatcher& ui_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool resumed_ = false;
  bool busy_ = false;
  bool terminated_ = false;
  unsigned completed_ = 0;
  std::string result_text_;
  bool succeeded_ = false;
  ServiceHttpClient* Client = nullptr;  // the request in progress, guarded by mutex_
  std::jthread thread_;                 // last: starts after the fields exist
};

}  // namespace lk
