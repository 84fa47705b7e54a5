#pragma once
// The worker that polls the router: once per interval it fetches the model's status
// pages and hands each page to the evaluation on the UI thread. It never touches the
// UI itself: traces, the provider prompt, evaluations and the end of a cycle go to the
// UI thread through UiDispatcher::invoke, during which the worker waits.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "engine/TPollStage.h"
#include "engine/TRequestContext.h"
#include "platform/HttpClient.h"
#include "platform/UiDispatcher.h"

namespace lk {

class TLinkKeeper;

class TRequestThread {
 public:
  // Created paused; Resume starts polling.
  TRequestThread(TLinkKeeper& engine, UiDispatcher& ui);
  // Asks the loop to end, cuts a request short, wakes a paused worker and joins it.
  ~TRequestThread();
  TRequestThread(const TRequestThread&) = delete;
  TRequestThread& operator=(const TRequestThread&) = delete;

  // UI thread. Resume lets the loop run (and sends again after an abort); Pause takes
  // effect at the top of the loop, never while the worker waits on the UI thread.
  void Resume();
  void Pause();
  bool Paused() const;

  // Any thread: the request in progress fails at once.
  void AbortRequest();
  void Terminate();
  bool Terminated() const { return stop_.stop_requested(); }

  // What the evaluation reads on the UI thread during a hand-over.
  TPollStage Stage() const { return stage_; }
  const std::string& PageText() const { return page_text_; }

  // Tests shorten the client's time limits.
  void SetTimeouts(std::chrono::milliseconds connect, std::chrono::seconds stall);

  // Clients made so far (a reset connection replaces the client) and 250 ms steps slept
  // so far: what tests count instead of timing.
  int ClientsMade() const { return clients_made_; }
  int Sleeps() const { return sleeps_; }

 private:
  void Execute(std::stop_token stop);
  void RunCycle(int64_t& counter);
  // false when the cycle ended at Status1
  bool StatusOne(const TRequestContext& ctx, int64_t& counter);
  void StatusN(TPollStage stage, std::string TRouterEntry::*page, const char* name,
               const TRequestContext& ctx);
  void SignOffStage(const TRequestContext& ctx);

  std::optional<TRequestContext> MakeContext();
  void Prepare(const TRequestContext& ctx);
  std::string PageUrl(const TRequestContext& ctx, const std::string& page) const;
  // GET url; on success the page text (zero bytes and line breaks handled) becomes
  // the last page text.
  HttpResult Fetch(const std::string& url);
  void ResultTrace(const char* name);
  void HandOver();
  void EvaluateOnUi();
  void CycleDoneOnUi();
  void TraceFromThread(const std::string& text);
  std::string ProviderFromThread(const std::string& text);
  void ReplaceClient();
  std::string Port() const;

  TLinkKeeper& engine_;
  UiDispatcher& ui_;
  std::shared_ptr<CookieStore> cookies_;

  // The client is replaced by the worker after a reset while the UI thread may abort
  // it, so both go through this lock.
  mutable std::mutex client_mutex_;
  std::unique_ptr<HttpClient> http_;
  // The client of a sign-off command the worker runs, so an abort reaches it too.
  HttpClient* command_client_ = nullptr;
  std::chrono::milliseconds connect_timeout_ = HttpClient::kDefaultConnectTimeout;
  std::chrono::seconds stall_limit_ = HttpClient::kDefaultStallLimit;

  mutable std::mutex state_mutex_;
  std::condition_variable wake_;
  bool paused_ = true;

  // Written by the worker before a hand-over, read by the UI thread during it.
  TPollStage stage_ = psStatus1;
  std::string page_text_;
  std::string body_;       // reusable page buffer
  std::string last_page_;  // survives from stage to stage and cycle to cycle

  std::atomic<int> clients_made_{0};
  std::atomic<int> sleeps_{0};

  std::stop_source stop_;
  std::thread thread_;  // last: starts after everything above exists
};

}  // namespace lk
