/*
 * StartListening opens one acceptor and starts its thread; AcceptLoop checks each peer against the
 * filter and gives every admitted socket a Connection whose own jthread runs Serve. Serve reads
 * fixed 40-byte requests, answers each from the status_ snapshot through AnswerRequest, posts
 * actions to the UI thread and keeps the peer's record in clients_. Three mutexes split the shared
 * state: connMutex_ the connection list, clientsMutex_ the client records, statusMutex_ the
 * snapshot. StopAll ends the accept thread first, then every connection, then raises one
 * disconnect event.
 */
#include "lan/TLKServer.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include "i18n/MsgBox.h"
#include "lan/LanProtocol.h"
#include "lan/PeerAddressFilter.h"

namespace lk {

using asio::ip::tcp;

struct TLKServer::Connection {
  explicit Connection(tcp::socket s, uint64_t id) : Socket(std::move(s)), Id(id) {}

  // Wakes a thread blocked on the socket; the socket itself is closed only after its
  // thread was joined, so the handle stays valid.
  void Disconnect() { ::shutdown(Socket.native_handle(), SHUT_RDWR); }

  tcp::socket Socket;
  uint64_t Id;
  // Set as Serve's last step, so ReapFinished joins only threads that are about to return.
  std::atomic<bool> Done{false};
  std::jthread Thread;
};

TLKServer::TLKServer(UiDispatcher& ui) : ui_(ui), peerFilter_(lan::IsLanPeer) {}

TLKServer::~TLKServer() {
  // Keeps StopAll from raising OnClientDisconnected while the server is being destroyed.
  destroying_ = true;
  StopAll();
}

void TLKServer::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  if (!active) {
    StopAll();
    return;
  }
  std::string error;
  if (!StartListening(error)) {
    // active_ is reset so Active reports false after a failed start.
    active_ = false;
    PlainMessage("Server: " + error);
  }
}

void TLKServer::SetPort(int32_t port) {
  if (port == port_) return;
  // Runs even while off; then it finds no listener and usually no connections.
  StopAll();
  port_ = port;
  if (active_) {
    std::string error;
    if (!StartListening(error)) {
      active_ = false;
      PlainMessage("Server: " + error);
    }
  }
}

bool TLKServer::StartListening(std::string& error) {
  std::error_code ec;
  // Checked before the cast, which would wrap: 70000 would become 4464.
  if (port_ < 0 || port_ > 65535) {
    error = std::make_error_code(std::errc::invalid_argument).message();
    return false;
  }
  const auto port = static_cast<uint16_t>(port_);
  auto acceptor = std::make_unique<tcp::acceptor>(io_);
  // All local addresses: one dual-stack socket, or IPv4 alone where IPv6 is off.
  acceptor->open(tcp::v6(), ec);
  if (!ec) {
    // Errors from the two options are dropped, so only bind decides whether this path works.
    acceptor->set_option(asio::ip::v6_only(false), ec);
    acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    ec.clear();
    acceptor->bind(tcp::endpoint(tcp::v6(), port), ec);
  } else {
    ec.clear();
    acceptor->open(tcp::v4(), ec);
    if (!ec) acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor->bind(tcp::endpoint(tcp::v4(), port), ec);
  }
  if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  localPort_ = acceptor->local_endpoint(ec).port();
  acceptor_ = std::move(acceptor);
  // acceptor_ is stored before the thread starts, because AcceptLoop reads it.
  acceptThread_ = std::jthread([this](std::stop_token stop) { AcceptLoop(stop); });
  return true;
}

void TLKServer::StopAll() {
  if (acceptor_) {
    acceptThread_.request_stop();
    ::shutdown(acceptor_->native_handle(), SHUT_RDWR);  // ends a blocked accept
    if (acceptThread_.joinable()) acceptThread_.join();
    std::error_code ignored;
    // Closed only after the join, so the accept thread never uses a closed handle.
    acceptor_->close(ignored);
    acceptor_.reset();
    localPort_ = 0;
  }
  std::list<std::shared_ptr<Connection>> connections;
  {
    std::lock_guard lock(connMutex_);
    // Taken out under connMutex_ so the joins below run without the lock held.
    connections.swap(connections_);
  }
  bool hadClients = false;
  for (auto& c : connections) {
    // Any connection not yet Done was still open, so one disconnect event is owed.
    hadClients = hadClients || !c->Done;
    c->Thread.request_stop();  // releases a thread waiting for the UI thread
    c->Disconnect();
  }
  // All connections are woken first and joined afterwards, so their ends overlap instead of
  // following one another.
  for (auto& c : connections) {
    if (c->Thread.joinable()) c->Thread.join();
  }
  connections.clear();
  // The stopped connections could not report their end to the UI thread they run on.
  if (hadClients && !destroying_ && OnClientDisconnected) OnClientDisconnected(*this);
}

uint16_t TLKServer::LocalPort() const { return localPort_; }

int TLKServer::ClientCount() const {
  std::lock_guard lock(clientsMutex_);
  return static_cast<int>(clients_.size());
}

std::vector<TConnectionInfo> TLKServer::Clients() const {
  std::lock_guard lock(clientsMutex_);
  return clients_;
}

void TLKServer::SetStatus(const TAllRouterInfos& status) {
  std::lock_guard lock(statusMutex_);
  status_ = status;
}

void TLKServer::SetPeerFilter(std::function<bool(const asio::ip::address&)> filter) {
  peerFilter_ = std::move(filter);
}

void TLKServer::ReapFinished() {
  // Runs under connMutex_ before each new connection, so finished threads are joined only when the
  // next peer arrives.
  for (auto it = connections_.begin(); it != connections_.end();) {
    if ((*it)->Done) {
      (*it)->Thread.join();
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

void TLKServer::AcceptLoop(std::stop_token stop) {
  while (!stop.stop_requested()) {
    tcp::socket socket(io_);
    std::error_code ec;
    acceptor_->accept(socket, ec);
    if (stop.stop_requested()) break;
    if (ec) {
      // Out of descriptors or the like: give the system a moment instead of spinning.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    const tcp::endpoint peer = socket.remote_endpoint(ec);
    // The filter is read on the accept thread, which is why the header asks for it to be set while
    // off.
    if (ec || !peerFilter_(peer.address())) {
      socket.close(ec);  // not on the local network: closed at once, counted nowhere
      continue;
    }
    std::lock_guard lock(connMutex_);
    ReapFinished();
    auto c = std::make_shared<Connection>(std::move(socket), nextId_++);
    connections_.push_back(c);
    // The lambda holds a shared_ptr to c, so the Connection outlives its removal from connections_
    // until the thread ends.
    c->Thread = std::jthread([this, c](std::stop_token st) { Serve(*c, st); });
  }
}

void TLKServer::Raise(const std::function<void(TLKServer&)>& handler, std::stop_token stop) {
  // invoke waits for the handler or a stop, so the handler is captured by reference.
  if (handler) ui_.invoke([this, &handler] { handler(*this); }, stop);
}

void TLKServer::Serve(Connection& c, std::stop_token stop) {
  std::error_code ec;
  TConnectionInfo info;
  const tcp::endpoint peer = c.Socket.remote_endpoint(ec);
  asio::ip::address address = peer.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  }
  info.PeerIP = address.to_string().substr(0, TConnectionInfo::kMaxPeerIPLength);
  info.Opened = info.LastCommand = std::chrono::system_clock::now();
  info.Connection = c.Id;
  {
    std::lock_guard lock(clientsMutex_);
    clients_.push_back(info);
  }
  Raise(OnClientConnected, stop);

  std::array<char, lan::kHeaderSize> request;
  while (!stop.stop_requested()) {
    // Blocks for exactly 40 bytes; a closed peer or Disconnect's shutdown gives an error and ends
    // the loop.
    asio::read(c.Socket, asio::buffer(request), ec);
    if (ec) break;
    {
      std::lock_guard lock(clientsMutex_);
      auto it = std::find_if(clients_.begin(), clients_.end(),
                             [&](const TConnectionInfo& i) { return i.Connection == c.Id; });
      if (it != clients_.end()) it->LastCommand = std::chrono::system_clock::now();
    }
    // Cannot be empty, since the buffer always holds 40 bytes.
    const uint32_t command = *lan::DecodeRequest({request.data(), request.size()});
    lan::TServerReply reply;
    {
      // Built under statusMutex_ so a concurrent SetStatus cannot change the status mid-reply.
      std::lock_guard lock(statusMutex_);
      reply = lan::AnswerRequest(command, status_);
    }
    if (reply.IsAction && OnAction) {
      // Posted, not invoked, so the reply goes out without waiting for the UI thread; OnAction is
      // copied at this point.
      ui_.post([action = OnAction, command] { action(command); });
    }
    const lan::THeaderBytes header = lan::EncodeResponse(reply.Header);
    // Header and payload go out in one gather write.
    const std::array<asio::const_buffer, 2> out{asio::buffer(header), asio::buffer(reply.Payload)};
    asio::write(c.Socket, out, ec);
    if (ec) break;
  }
  // Shutdown only; the socket itself closes when the Connection is destroyed after its thread was
  // joined.
  c.Disconnect();
  {
    std::lock_guard lock(clientsMutex_);
    std::erase_if(clients_, [&](const TConnectionInfo& i) { return i.Connection == c.Id; });
  }
  Raise(OnClientDisconnected, stop);
  // Set last, so a reap never joins a thread that is still raising events.
  c.Done = true;
}

}  // namespace lk
