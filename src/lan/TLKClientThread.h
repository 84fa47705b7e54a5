#pragma once
// The LAN client's worker: carries out one exchange per queued command on a long-lived
// connection (connect, request, reply) with a time-out on every step, and hands the
// outcome to the UI thread.
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "lan/LanProtocol.h"
#include "platform/UiDispatcher.h"

namespace lk {

class TLKClient;

class TLKClientThread {
 public:
  TLKClientThread(TLKClient& owner, UiDispatcher& ui);
  ~TLKClientThread();  // stops, joins and closes the connection
  TLKClientThread(const TLKClientThread&) = delete;
  TLKClientThread& operator=(const TLKClientThread&) = delete;

  // A new host drops the current connection before the next exchange.
  void SetTarget(const std::string& host, uint16_t port, int timeoutMs);
  void Queue(uint32_t command);
  // True while a command of this code waits (not counting the one running).
  bool Pending(uint32_t command) const;

  // Written on the UI thread just before the owner's handlers run.
  std::string ErrorText;
  int32_t ErrorCode = 0;  // the socket library has no reply codes: always 0
  uint32_t FailedCommand = 0;
  lan::TResponseHeader Header;
  std::string Data;

 private:
  void Run(std::stop_token stop);
  void Exchange(uint32_t command, std::stop_token stop);
  std::error_code Connect(std::stop_token stop);
  std::error_code Write(uint32_t command, std::stop_token stop);
  std::error_code Read(lan::TResponseHeader& header, std::string& data, std::stop_token stop);
  template <class Start>
  std::error_code Await(Start start, std::stop_token stop);
  void Report(uint32_t command, const std::error_code& ec, std::stop_token stop);
  void Drop(std::stop_token stop);  // closes the connection and tells the owner

  TLKClient& owner_;
  UiDispatcher& ui_;

  mutable std::mutex mutex_;
  std::condition_variable_any queued_;
  std::deque<uint32_t> queue_;  // waiting commands
  std::string host_;
  uint16_t port_ = lan::kDefaultPort;
  int timeoutMs_ = 30000;
  bool hostChanged_ = false;

  // Worker only.
  asio::io_context io_;
  asio::ip::tcp::socket socket_{io_};
  std::jthread thread_;
};

}  // namespace lk
