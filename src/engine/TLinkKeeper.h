#pragma once
// The router engine: the list of router models from Routers.dat, the selected model,
// the router's address and login, and the callbacks through which polling reports.
// All setters and callbacks belong to the UI thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/RouterCommands.h"
#include "engine/TPollStage.h"
#include "engine/TRouterList.h"
#include "platform/HttpClient.h"
#include "platform/Paths.h"
#include "types/TKeyList.h"

namespace lk {

class IProviderLoginPrompt;
class TRequestThread;
class UiDispatcher;

// What the polling worker reads of the engine's settings, taken under one lock.
struct TEngineSettings {
  int RouterIndex = 0;
  std::string UserName;
  std::string Password;
  std::string RouterIP;
};

class TLinkKeeper {
 public:
  // Sender is the reporting object (the polling worker or the engine), as an opaque
  // pointer; receivers compare it, never dereference it.
  using TStatus1Event =
      std::function<void(void* Sender, bool Online, const std::string& IP, bool Flag)>;
  using TStatusListEvent = std::function<void(void* Sender, const TKeyList& List)>;
  using TErrorEvent = std::function<void(void* Sender, int32_t Code1, int32_t Code2)>;
  using TTraceEvent = std::function<void(void* Sender, const std::string& Text)>;
  using TNotifyEvent = std::function<void(void* Sender)>;

  // Loads app_dir/Routers.dat (app_dir: the program's folder unless a test says
  // otherwise). ui carries the polling worker's hand-overs to the UI thread; without
  // one the engine cannot poll (SetActive(true) stays off).
  explicit TLinkKeeper(const std::filesystem::path& app_dir = paths::AppDir(),
                       UiDispatcher* ui = nullptr);
  ~TLinkKeeper();
  TLinkKeeper(const TLinkKeeper&) = delete;
  TLinkKeeper& operator=(const TLinkKeeper&) = delete;

  // Router list, in file order.
  const TRouterList& Routers() const { return routers_; }
  void ClearRouters();
  // The folder Routers.dat is read from, ending in a separator.
  const std::filesystem::path& AppDir() const { return app_dir_; }

  // Settings. Each setter ignores a value equal to the current one.
  int RouterIndex() const { return router_index_; }
  void SetRouterIndex(int index);
  bool Active() const { return active_; }
  void SetActive(bool on);
  int Interval() const { return interval_; }
  void SetInterval(int milliseconds);
  std::string UserName() const;
  void SetUserName(const std::string& name);
  std::string Password() const;
  void SetPassword(const std::string& password);
  std::string RouterIP() const;
  void SetRouterIP(const std::string& address);
  // Any thread.
  TEngineSettings Settings() const;

  // Raises OnTrace with the engine as Sender while TraceEnabled. Every secret the
  // engine knows (router and provider passwords, digests made from them) is shown as
  // "***".
  void Trace(const std::string& text);
  // Any thread: a digest a request macro made, to be masked in traces from now on.
  void RememberSecret(const std::string& secret);
  std::string MaskSecrets(std::string text) const;

  // Request texts: router credentials and MD5 macros; the provider login (may prompt,
  // UI thread only).
  std::string SubstituteCredentials(const std::string& text);
  std::string SubstituteProvider(const std::string& text);

  // Commands on the calling thread; true when the router answered 200 (SignOff also
  // when the model has nothing to send). Without a selected model nothing is sent.
  bool GoOnline() { return RunCommand(TRouterCommand::GoOnline); }
  bool GoOffline() { return RunCommand(TRouterCommand::GoOffline); }
  bool SignOff() { return RunCommand(TRouterCommand::SignOff); }
  bool UserDefFunction1() { return RunCommand(TRouterCommand::UserDef1); }
  bool UserDefFunction2() { return RunCommand(TRouterCommand::UserDef2); }
  bool UserDefFunction3() { return RunCommand(TRouterCommand::UserDef3); }

  // UI thread, from the polling worker's hand-over: evaluates one page and raises the
  // report. thread is the Sender of OnStatus1 and OnError.
  void EvaluatePage(void* thread, TPollStage stage, const std::string& page_text);

  // Time limits of router requests (tests shorten them). Set before polling starts.
  void SetRequestTimeouts(std::chrono::milliseconds connect, std::chrono::seconds stall);

  // The polling worker, once the first SetActive(true) made it; null before.
  TRequestThread* Thread() const { return thread_.get(); }

  // Whether the selected model offers the command: false without a selection, else
  // true when its request is non-empty and not exactly "none".
  bool CanGoOnline() const;
  bool CanGoOffline() const;
  bool CanUserDef1() const;
  bool CanUserDef2() const;
  bool CanUserDef3() const;

  // Set directly by the main window. Atomic: the polling worker reads it to skip the
  // hand-over of trace lines nobody would see.
  std::atomic<bool> TraceEnabled{false};
  std::string ProviderUserName;
  std::string ProviderPassword;
  // Asks for the provider login when a request needs it (null: counts as cancelled).
  IProviderLoginPrompt* ProviderPrompt = nullptr;
  // Runs when the user asked to remember the provider login just entered.
  std::function<void()> OnSaveProviderLogin;

  // Unset callbacks are skipped.
  TStatus1Event OnStatus1;
  TStatusListEvent OnStatus2;
  TStatusListEvent OnStatus3;
  TStatusListEvent OnStatus4;
  TErrorEvent OnError;
  TTraceEvent OnTrace;
  TNotifyEvent OnCycleDone;

 private:
  void LoadRouters();
  bool Offers(std::string TRouterEntry::*request) const;
  bool RunCommand(TRouterCommand command);

  std::filesystem::path app_dir_;
  UiDispatcher* ui_ = nullptr;
  TRouterList routers_;
  // Read live by the polling worker.
  std::atomic<int> router_index_{0};
  std::atomic<bool> active_{false};
  std::atomic<int> interval_{1000};
  mutable std::mutex settings_mutex_;
  std::string user_name_;
  std::string password_;
  std::string router_ip_;
  std::vector<std::string> secrets_;  // digests to mask, under settings_mutex_
  TCommandOptions command_options_;
  // Last: destroyed (stopped and joined) before everything it reads.
  std::unique_ptr<TRequestThread> thread_;
};

}  // namespace lk
