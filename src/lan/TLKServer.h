#pragma once
// The LAN status server: answers other PCs' requests from a status snapshot and hands
// their actions (connect, disconnect, user-defined) to the UI thread. One thread per
// connection, the acceptor on its own thread.
#include <asio/io_context.hpp>
#include <asio/ip/address.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ip/v6_only.hpp>
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lan/TConnectionInfo.h"
#include "platform/UiDispatcher.h"
#include "types/TAllRouterInfos.h"

namespace lk {

class TLKServer {
 public:
  explicit TLKServer(UiDispatcher& ui);
  ~TLKServer();
  TLKServer(const TLKServer&) = delete;
  TLKServer& operator=(const TLKServer&) = delete;

  // The handlers are set before the server is switched on and run on the UI thread.
  // They must not switch the server off or change its port (the connection thread that
  // raised them waits for them). OnAction receives the command code of an action.
  std::function<void(TLKServer&)> OnClientConnected;
  std::function<void(TLKServer&)> OnClientDisconnected;
  std::function<void(uint32_t command)> OnAction;

  // The following run on the UI thread.
  // Switching on listens on Port on all local addresses; when that fails a plain message
  // "Server: " + error text is shown and the server stays off.
  void SetActive(bool active);
  bool Active() const { return active_; }
  void SetPort(int32_t port);
  int32_t Port() const { return port_; }
  // Closes the listener and every connection, and joins their threads.
  void StopAll();

  // The port actually bound (differs from Port when Port is 0), 0 while off.
  uint16_t LocalPort() const;
  // Any thread.
  int ClientCount() const;
  std::vector<TConnectionInfo> Clients() const;
  // The status the replies carry; the owner updates it at each report. Any thread.
  void SetStatus(const TAllRouterInfos& status);
  // Which peers may talk to the server (default: lan::IsLanPeer). Set while off.
  void SetPeerFilter(std::function<bool(const asio::ip::address&)> filter);

 private:
  struct Connection;

  bool StartListening(std::string& error);
  void AcceptLoop(std::stop_token stop);
  void Serve(Connection& c, std::stop_token stop);
  void Raise(const std::function<void(TLKServer&)>& handler, std::stop_token stop);
  void ReapFinished();  // connMutex_ held

  UiDispatcher& ui_;
  bool active_ = false;
  int32_t port_ = 47220;
  bool destroying_ = false;
  std::function<bool(const asio::ip::address&)> peerFilter_;

  asio::io_context io_;
  std::unique_ptr<asio::ip::tcp::acceptor> acceptor_;
  std::atomic<uint16_t> localPort_{0};
  std::jthread acceptThread_;

  std::mutex connMutex_;
  std::list<std::shared_ptr<Connection>> connections_;
  uint64_t nextId_ = 1;

  mutable std::mutex clientsMutex_;
  std::vector<TConnectionInfo> clients_;

  std::mutex statusMutex_;
  TAllRouterInfos status_;
};

}  // namespace lk
