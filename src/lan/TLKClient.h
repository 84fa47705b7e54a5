#pragma once
// The LAN status client: polls a LinkKeeper server for the full status at every
// interval and forwards the user's actions to it. Every event runs on the UI thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lan/TMyTimer32.h"
#include "platform/UiDispatcher.h"
#include "types/TAllRouterInfos.h"

namespace lk {

class TLKClientThread;

class TLKClient {
 public:
  static constexpr int Timeout = 30000;  // connect and read time-out, ms

  explicit TLKClient(UiDispatcher& ui);
  ~TLKClient();
  TLKClient(const TLKClient&) = delete;
  TLKClient& operator=(const TLKClient&) = delete;

  // UI thread only.
  void SetActive(bool active);
  bool Active() const { return active_; }
  void SetHost(const std::string& host);
  const std::string& Host() const { return host_; }
  void SetPort(int32_t port);
  int32_t Port() const { return port_; }
  void SetInterval(uint32_t ms);
  void PollNow() { Poll(); }
  // Queues one command; commands run one after the other. A poll while an earlier poll
  // still waits adds nothing.
  void SendCommand(uint32_t command);

  std::function<void(bool online, int, const std::string& ip)> OnStateChange;
  std::function<void(const std::vector<std::string>&)> OnStatusList1;
  std::function<void(const std::vector<std::string>&)> OnStatusList2;
  std::function<void(const std::vector<std::string>&)> OnStatusList3;
  std::function<void()> OnStatusComplete;
  std::function<void(TLKClientThread& thread, uint32_t command, uint32_t status)> OnCommandFailed;
  std::function<void()> OnDisconnected;
  std::function<void(const std::string&)> OnTrace;

  // The status as last received.
  std::string IP;
  bool Online = false;
  std::string RouterName;
  std::string StatusText1, StatusText2, StatusText3;
  TAllRouterInfos Infos;
  bool CanGoOnline = false, CanGoOffline = false;
  bool CanUserDef1 = false, CanUserDef2 = false, CanUserDef3 = false;

  TMyTimer32& Timer() { return timer_; }

 private:
  friend class TLKClientThread;
  void Poll();
  TLKClientThread& Thread();
  // Called by the worker on the UI thread.
  void HandleResponse(TLKClientThread& thread);
  void ReportError(TLKClientThread& thread, uint32_t command, uint32_t status);
  void ConnectionClosed();

  UiDispatcher& ui_;
  bool active_ = false;
  int32_t port_ = 47220;
  std::string host_;
  uint32_t interval_ = 30000;
  bool polling_ = false;
  TMyTimer32 timer_;
  std::unique_ptr<TLKClientThread> thread_;
};

}  // namespace lk
