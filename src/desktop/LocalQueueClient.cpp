/*
 * Sends one message to a named queue as a client over a Unix stream socket and brings back the
 * answer buffer. Send checks the name and the message length, then connects to the socket file in
 * the queue folder. It then steps through the protocol: it waits for ready or busy, writes the
 * 8-byte header, waits for accepted or too-large, writes the message, waits for done and reads
 * exactly answer_size bytes. All waits share one deadline set after connect, so timeout_ bounds
 * the whole exchange rather than each step.
 */
#include "desktop/LocalQueueClient.h"

#include <sys/socket.h>

#include <cerrno>
#include <limits>

#include "desktop/LocalQueueFd.h"
#include "desktop/LocalQueueIo.h"

namespace lk {

// Maps each result to a short text; a value outside the enum gives "?".
const char* QueueResultName(TQueueResult result) {
  switch (result) {
    case TQueueResult::qrOk:
      return "ok";
    case TQueueResult::qrNoQueue:
      return "no queue";
    case TQueueResult::qrBusy:
      return "busy";
    case TQueueResult::qrTooLarge:
      return "too large";
    case TQueueResult::qrFailed:
      return "failed";
  }
  return "?";
}

LocalQueueClient::LocalQueueClient(std::filesystem::path folder, std::chrono::milliseconds timeout)
    : folder_(std::move(folder)), timeout_(timeout) {}

TQueueResult LocalQueueClient::Send(const std::string& queue, std::string_view message,
                                    uint32_t answer_size, std::string& answer) const {
  // answer is emptied first, so on every result but qrOk it is left empty.
  answer.clear();
  if (!lq::ValidQueueName(queue)) return TQueueResult::qrNoQueue;
  // The header carries the length in 32 bits, so a longer message cannot be described to the
  // server.
  if (message.size() > std::numeric_limits<uint32_t>::max()) return TQueueResult::qrTooLarge;

  sockaddr_un address{};
  if (!lq::UnixAddress(folder_ / queue, address)) return TQueueResult::qrNoQueue;

  lq::LocalQueueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return TQueueResult::qrFailed;
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    // ENOENT means no socket file, ECONNREFUSED a file with no listener, and ENOTDIR a path part
    // that is not a folder; all three mean the queue is not there.
    return errno == ENOENT || errno == ECONNREFUSED || errno == ENOTDIR ? TQueueResult::qrNoQueue
                                                                        : TQueueResult::qrFailed;
  }
  // The connect itself runs in blocking mode; only the exchange after it is non-blocking and bound
  // by the deadline.
  if (!lq::SetNonBlocking(socket.get())) return TQueueResult::qrFailed;

  const int fd = socket.get();
  const lq::TDeadline deadline = std::chrono::steady_clock::now() + timeout_;
  char reply = 0;
  if (lq::ReadFull(fd, &reply, 1, deadline) != lq::TIoStatus::ioOk) return TQueueResult::qrFailed;
  // After a busy byte the server closes the connection, so nothing more is read.
  if (reply == lq::kBusy) return TQueueResult::qrBusy;
  if (reply != lq::kReady) return TQueueResult::qrFailed;

  const std::string header =
      lq::EncodeRequestHeader({answer_size, static_cast<uint32_t>(message.size())});
  if (lq::WriteFull(fd, header.data(), header.size(), deadline) != lq::TIoStatus::ioOk ||
      lq::ReadFull(fd, &reply, 1, deadline) != lq::TIoStatus::ioOk) {
    return TQueueResult::qrFailed;
  }
  if (reply == lq::kTooLarge) return TQueueResult::qrTooLarge;
  if (reply != lq::kAccepted) return TQueueResult::qrFailed;

  std::string received(answer_size, '\0');  // the server accepted it, so it is bounded
  if (lq::WriteFull(fd, message.data(), message.size(), deadline) != lq::TIoStatus::ioOk ||
      lq::ReadFull(fd, &reply, 1, deadline) != lq::TIoStatus::ioOk || reply != lq::kDone ||
      lq::ReadFull(fd, received.data(), received.size(), deadline) != lq::TIoStatus::ioOk) {
    return TQueueResult::qrFailed;
  }
  answer = std::move(received);
  return TQueueResult::qrOk;
}

}  // namespace lk
