#pragma once
// The router engine: the list of router models from Routers.dat, the selected model,
// the router's address and login, and the callbacks through which polling reports.
// All setters and callbacks belong to the UI thread.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/TRouterList.h"
#include "platform/Paths.h"
#include "types/TKeyList.h"

namespace lk {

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
  // otherwise).
  explicit TLinkKeeper(const std::filesystem::path& app_dir = paths::AppDir());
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
  const std::string& UserName() const { return user_name_; }
  void SetUserName(const std::string& name);
  const std::string& Password() const { return password_; }
  void SetPassword(const std::string& password);
  const std::string& RouterIP() const { return router_ip_; }
  void SetRouterIP(const std::string& address);

  // Raises OnTrace with the engine as Sender while TraceEnabled.
  void Trace(const std::string& text);

  // Whether the selected model offers the command: false without a selection, else
  // true when its request is non-empty and not exactly "none".
  bool CanGoOnline() const;
  bool CanGoOffline() const;
  bool CanUserDef1() const;
  bool CanUserDef2() const;
  bool CanUserDef3() const;

  // Set directly by the main window.
  bool TraceEnabled = false;
  std::string ProviderUserName;
  std::string ProviderPassword;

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

  std::filesystem::path app_dir_;
  TRouterList routers_;
  // Read live by the polling worker.
  std::atomic<int> router_index_{0};
  std::atomic<bool> active_{false};
  std::atomic<int> interval_{1000};
  std::string user_name_;
  std::string password_;
  std::string router_ip_;
};

}  // namespace lk
