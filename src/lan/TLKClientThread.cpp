/*
 * Worker of the LAN client: Run waits on the mutex-guarded queue and runs one Exchange per
 * command, which connects if needed, writes the 40-byte request and reads the reply header and any
 * payload. Every network step goes through Await, which drives the private io_context for at most
 * the time-out and closes the socket when the step did not finish. Outcomes reach the UI thread
 * through ui_.invoke, which fills the public fields and then calls the owner. The mutex guards
 * only the queue and target shared with the UI thread.
 */
#include "lan/TLKClientThread.h"

#include <array>
#include <asio/connect.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <chrono>
#include <memory>

#include "lan/TLKClient.h"

namespace lk {

using asio::ip::tcp;

namespace {

// A reply header claiming more than the protocol ever sends.
const std::error_code kOversized = std::make_error_code(std::errc::message_size);

}  // namespace

TLKClientThread::TLKClientThread(TLKClient& owner, UiDispatcher& ui) : owner_(owner), ui_(ui) {
  // thread_ is declared last, so every member Run touches is built before the thread starts.
  thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

TLKClientThread::~TLKClientThread() {
  thread_.request_stop();  // wakes the queue wait, a network wait and a UI-thread wait
  // The socket is closed only after the join, so the worker never finds it closed under it.
  thread_.join();
  std::error_code ignored;
  socket_.close(ignored);
}

void TLKClientThread::SetTarget(const std::string& host, uint16_t port, int timeoutMs) {
  std::lock_guard lock(mutex_);
  // The flag stays set until Run takes it, so switching from A to B and back to A before the next
  // command still drops the connection once.
  hostChanged_ = hostChanged_ || host != host_ || port != port_;
  host_ = host;
  port_ = port;
  timeoutMs_ = timeoutMs;
}

void TLKClientThread::Queue(uint32_t command) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(command);
  }
  // Notified after the lock is released, so the woken worker does not block on it at once.
  queued_.notify_all();
}

bool TLKClientThread::Pending(uint32_t command) const {
  std::lock_guard lock(mutex_);
  for (uint32_t c : queue_) {
    if (c == command) return true;
  }
  return false;
}

void TLKClientThread::Run(std::stop_token stop) {
  // A stop ends whatever the io_context is waiting for.
  std::stop_callback wake(stop, [this] { io_.stop(); });
  for (;;) {
    uint32_t command;
    bool drop;
    {
      std::unique_lock lock(mutex_);
      // A wait with a stop token returns the predicate, so false means stopped with nothing
      // queued.
      if (!queued_.wait(lock, stop, [&] { return !queue_.empty(); })) return;
      command = queue_.front();
      queue_.pop_front();
      // The flag is taken under the same lock as the command, so the drop happens before the first
      // command after the change.
      drop = hostChanged_;
      hostChanged_ = false;
    }
    if (drop && socket_.is_open()) Drop(stop);
    Exchange(command, stop);
    if (stop.stop_requested()) return;
  }
}

template <class Start>
std::error_code TLKClientThread::Await(Start start, std::stop_token stop) {
  struct State {
    bool done = false;
    std::error_code ec;
  };
  // Shared with the handler: one left behind by a stop must not point into this frame.
  auto state = std::make_shared<State>();
  // A finished run_for leaves the io_context stopped, so it must be restarted before each step.
  io_.restart();
  start([state](std::error_code ec, auto&&...) {
    state->ec = ec;
    state->done = true;
  });
  int timeoutMs;
  {
    std::lock_guard lock(mutex_);
    timeoutMs = timeoutMs_;
  }
  // run_for returns when no work is left after the handler ran, at the time-out, or when the stop
  // callback calls io_.stop().
  if (!stop.stop_requested()) io_.run_for(std::chrono::milliseconds(timeoutMs));
  // Example: with a 30000 ms time-out and a silent server, done is still false here, so the socket
  // is closed and timed_out is returned.
  if (state->done) return state->ec;
  std::error_code ignored;
  socket_.close(ignored);  // the stream is unusable once a step was abandoned
  io_.restart();
  // Closing cancels the pending operation; poll runs the handlers already made ready, so none of
  // them runs during the next step.
  io_.poll();
  return stop.stop_requested() ? asio::error::operation_aborted
                               : std::make_error_code(std::errc::timed_out);
}

std::error_code TLKClientThread::Connect(std::stop_token stop) {
  std::string host;
  uint16_t port;
  {
    std::lock_guard lock(mutex_);
    host = host_;
    port = port_;
  }
  // The results, like the request and reply buffers below, are held by shared_ptr in the handler,
  // so a handler that runs after Await gave up still points at live memory.
  auto found = std::make_shared<tcp::resolver::results_type>();
  tcp::resolver resolver(io_);
  std::error_code ec = Await(
      [&](auto handler) {
        resolver.async_resolve(host, std::to_string(port),
                               [found, handler](std::error_code ec, tcp::resolver::results_type r) {
                                 *found = std::move(r);
                                 handler(ec);
                               });
      },
      stop);
  if (ec) return ec;
  ec = Await([&](auto handler) { asio::async_connect(socket_, *found, handler); }, stop);
  if (ec) {
    std::error_code ignored;
    // A failed connect leaves the socket closed, which Exchange uses to skip the write.
    socket_.close(ignored);
  }
  return ec;
}

std::error_code TLKClientThread::Write(uint32_t command, std::stop_token stop) {
  auto request = std::make_shared<lan::THeaderBytes>(lan::EncodeRequest(command));
  return Await(
      [&](auto handler) {
        asio::async_write(socket_, asio::buffer(*request),
                          [request, handler](std::error_code ec, size_t) { handler(ec); });
      },
      stop);
}

std::error_code TLKClientThread::Read(lan::TResponseHeader& header, std::string& data,
                                      std::stop_token stop) {
  auto bytes = std::make_shared<std::array<char, lan::kHeaderSize>>();
  std::error_code ec = Await(
      [&](auto handler) {
        asio::async_read(socket_, asio::buffer(*bytes),
                         [bytes, handler](std::error_code ec, size_t) { handler(ec); });
      },
      stop);
  if (ec) return ec;
  // The dereference holds because exactly kHeaderSize bytes were read.
  header = *lan::DecodeResponse({bytes->data(), bytes->size()});
  data.clear();
  // A status of 0 means no payload follows, whatever DataSize says; DataSize 2 MiB with status 1
  // returns kOversized before anything is allocated.
  if (header.Status == 0 || header.DataSize == 0) return {};
  if (header.DataSize > lan::kMaxDataSize) return kOversized;
  auto payload = std::make_shared<std::string>(header.DataSize, '\0');
  ec = Await(
      [&](auto handler) {
        asio::async_read(socket_, asio::buffer(*payload),
                         [payload, handler](std::error_code ec, size_t) { handler(ec); });
      },
      stop);
  if (!ec) data = std::move(*payload);
  return ec;
}

void TLKClientThread::Report(uint32_t command, const std::error_code& ec, std::stop_token stop) {
  if (stop.stop_requested()) return;
  const std::string text = ec == kOversized ? "protocol error: reply too large" : ec.message();
  // invoke waits for the UI thread or a stop, which lets the lambda capture text and command by
  // reference; the status passed on is 0 because no reply exists.
  ui_.invoke(
      [&] {
        ErrorText = text;
        ErrorCode = 0;
        FailedCommand = command;
        owner_.ReportError(*this, command, 0);
      },
      stop);
}

void TLKClientThread::Drop(std::stop_token stop) {
  std::error_code ignored;
  socket_.close(ignored);
  if (!stop.stop_requested()) ui_.invoke([this] { owner_.ConnectionClosed(); }, stop);
}

void TLKClientThread::Exchange(uint32_t command, std::stop_token stop) {
  // The send: connect when needed, then the request.
  bool sent = false;
  std::error_code ec;
  if (!socket_.is_open()) {
    ec = Connect(stop);
    if (ec) Report(command, ec, stop);
  }
  // Checked again rather than trusting ec, so a failed connect falls through to the retry below.
  if (socket_.is_open()) {
    ec = Write(command, stop);
    if (ec) {
      Report(command, ec, stop);
      Drop(stop);
    } else {
      sent = true;
    }
  }
  if (stop.stop_requested()) return;
  // One more try of its own when the send failed, so an unreachable server is
  // reported twice; a request always goes out before a reply is awaited.
  if (!sent) {
    ec = Connect(stop);
    if (!ec) ec = Write(command, stop);
    if (ec) {
      Report(command, ec, stop);
      if (socket_.is_open()) Drop(stop);
      return;
    }
  }
  lan::TResponseHeader header;
  std::string data;
  ec = Read(header, data, stop);
  if (ec) {
    Report(command, ec, stop);
    Drop(stop);  // closed, timed out or garbled: the stream is out of step
    return;
  }
  if (stop.stop_requested()) return;
  // Header and Data are written on the UI thread just before HandleResponse reads them, so the
  // owner reads them on the thread that wrote them.
  ui_.invoke(
      [&] {
        Header = header;
        Data = std::move(data);
        ErrorText.clear();
        ErrorCode = 0;
        owner_.HandleResponse(*this);
      },
      stop);
}

}  // namespace lk
