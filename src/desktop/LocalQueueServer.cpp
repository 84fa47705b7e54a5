/*
 * Runs the queue server. One accept thread polls a wake eventfd, a stop eventfd and every queue's
 * listening socket, and each accepted client is served on its own jthread through the ready,
 * header, accepted, message and done steps. CreateQueue, DestroyQueue and Stop change the queue
 * map under mutex_ and write the wake descriptor, so the accept thread rebuilds its poll set.
 * Removed queues go to retired_, and their listeners are closed only where no poll holds them.
 * Stop sets the stop descriptor, joins the accept thread, then clears the connection list, which
 * joins each serving thread.
 */
#include "desktop/LocalQueueServer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>

#include "desktop/LocalQueueIo.h"

namespace lk {
namespace {

// A client gets this long for its whole exchange; a silent one must not hold a thread.
constexpr std::chrono::seconds kClientTime{10};
constexpr int kBacklog = 64;

// Whether a server listens on the socket file (a file left by a dead process refuses).
bool SomeoneListens(const sockaddr_un& address) {
  lq::LocalQueueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // When no probe socket can be made, the name counts as taken, so CreateQueue never unlinks a
  // file it could not check.
  if (!probe.valid()) return true;
  // Only ECONNREFUSED marks the file as stale; a successful connect or any other error counts as a
  // live listener.
  return ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) ==
             0 ||
         errno != ECONNREFUSED;
}

}  // namespace

LocalQueueServer::LocalQueueServer(std::filesystem::path folder)
    : folder_(std::move(folder)),
      wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      stopFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  // Without both eventfds no accept thread starts, and CreateQueue then refuses every queue
  // because acceptThread_ is not joinable.
  if (wakeFd_.valid() && stopFd_.valid()) acceptThread_ = std::thread([this] { AcceptLoop(); });
}

LocalQueueServer::~LocalQueueServer() { Stop(); }

bool LocalQueueServer::CreateQueue(const std::string& name, THandler handler, unsigned max_threads,
                                   uint32_t max_message) {
  if (!lq::ValidQueueName(name) || !handler || max_threads == 0) return false;
  if (!acceptThread_.joinable()) return false;
  if (!lq::EnsureQueueFolder(folder_)) return false;

  auto queue = std::make_shared<Queue>();
  queue->name = name;
  queue->path = folder_ / name;
  queue->handler = std::move(handler);
  queue->max_threads = max_threads;
  queue->max_message = max_message;

  sockaddr_un address;
  // The full path must fit in sun_path, so a long folder makes every queue fail here.
  if (!lq::UnixAddress(queue->path, address)) return false;

  std::lock_guard lock(mutex_);
  // Checking under the lock means a name cannot be bound twice and no queue is added after Stop
  // has emptied the map.
  if (stopping_ || queues_.count(name)) return false;
  queue->listener.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!queue->listener.valid()) return false;
  const auto* addr = reinterpret_cast<const sockaddr*>(&address);
  if (::bind(queue->listener.get(), addr, sizeof(address)) != 0) {
    // EADDRINUSE means a file already sits at the path; it is removed only when a connect to it is
    // refused, so a live server of another process keeps its name.
    if (errno != EADDRINUSE || SomeoneListens(address)) return false;
    ::unlink(address.sun_path);
    if (::bind(queue->listener.get(), addr, sizeof(address)) != 0) return false;
  }
  struct stat st {};
  // The device and inode of the file just bound let UnlinkIfOurs tell it apart from a file another
  // process puts there later.
  if (::lstat(address.sun_path, &st) != 0) return false;
  queue->dev = st.st_dev;
  queue->ino = st.st_ino;
  ::chmod(address.sun_path, 0600);
  // On failure the socket file is removed; the listener closes with the discarded Queue.
  if (::listen(queue->listener.get(), kBacklog) != 0) {
    UnlinkIfOurs(*queue);
    return false;
  }
  queues_.emplace(name, std::move(queue));
  // The accept thread is blocked in a poll that lacks this listener; the wake makes it rebuild its
  // set.
  Wake();
  return true;
}

bool LocalQueueServer::DestroyQueue(const std::string& name) {
  std::lock_guard lock(mutex_);
  auto it = queues_.find(name);
  if (it == queues_.end()) return false;
  // The listener stays open in retired_ until the accept thread, after its poll has returned,
  // closes it; closing it here could pull a descriptor out from under a running poll.
  UnlinkIfOurs(*it->second);
  retired_.push_back(std::move(it->second));
  queues_.erase(it);
  Wake();
  return true;
}

bool LocalQueueServer::HasQueue(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return queues_.count(name) != 0;
}

void LocalQueueServer::Stop() {
  {
    std::lock_guard lock(mutex_);
    // A second call, such as from the destructor after an explicit Stop, returns here.
    if (stopping_) return;
    stopping_ = true;
    for (auto& [name, queue] : queues_) {
      UnlinkIfOurs(*queue);
      retired_.push_back(std::move(queue));
    }
    queues_.clear();
  }
  if (stopFd_.valid()) {
    const uint64_t one = 1;
    // This counter is never read back, so the stop descriptor stays readable for the accept thread
    // and for every serving thread's poll.
    [[maybe_unused]] const ssize_t n = ::write(stopFd_.get(), &one, sizeof(one));
  }
  if (acceptThread_.joinable()) acceptThread_.join();
  // The serving threads see the stop descriptor and end their waits; a handler that is
  // running finishes first.
  connections_.clear();
  std::lock_guard lock(mutex_);
  // The accept thread has ended by now, so Stop closes the remaining listeners itself.
  for (auto& queue : retired_) queue->listener.reset();
  retired_.clear();
}

void LocalQueueServer::Wake() const {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeFd_.get(), &one, sizeof(one));
}

void LocalQueueServer::UnlinkIfOurs(const Queue& queue) {
  // Only the file this server bound: another process may have replaced a stale one.
  struct stat st {};
  if (::lstat(queue.path.c_str(), &st) == 0 && st.st_dev == queue.dev && st.st_ino == queue.ino) {
    ::unlink(queue.path.c_str());
  }
}

void LocalQueueServer::AcceptLoop() {
  std::vector<std::shared_ptr<Queue>> polled;
  std::vector<pollfd> fds;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      // Checked before each poll, so a Stop that arrives while the set is being rebuilt is still
      // seen.
      if (stopping_) return;
      // Retired listeners are closed here, at a point where no poll is using them.
      for (auto& queue : retired_) queue->listener.reset();
      retired_.clear();
      polled.clear();
      // Slots 0 and 1 hold the wake and stop descriptors; slot i+2 belongs to polled[i].
      fds.assign({{wakeFd_.get(), POLLIN, 0}, {stopFd_.get(), POLLIN, 0}});
      for (auto& [name, queue] : queues_) {
        // polled shares ownership, so a queue destroyed during the poll stays alive until the next
        // rebuild.
        polled.push_back(queue);
        fds.push_back({queue->listener.get(), POLLIN, 0});
      }
    }
    // Blocks with no timeout, so only a wake, a stop or a client ends it; any error other than
    // EINTR ends the accept thread.
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A stop outranks everything else that is ready in the same round.
    if (fds[1].revents & POLLIN) return;
    if (fds[0].revents & POLLIN) {
      uint64_t count = 0;
      // Reading the eventfd resets its counter to zero, so later wakes make it readable again.
      [[maybe_unused]] const ssize_t n = ::read(wakeFd_.get(), &count, sizeof(count));
    }
    for (size_t i = 0; i < polled.size(); ++i) {
      if (fds[i + 2].revents & POLLIN) Accept(polled[i]);
    }
    // Finished connections are dropped here; destroying one joins a thread that has already set
    // done as its last step.
    connections_.remove_if([](const std::unique_ptr<Connection>& c) { return c->done.load(); });
  }
}

void LocalQueueServer::Accept(const std::shared_ptr<Queue>& queue) {
  for (;;) {
    lq::LocalQueueFd socket(
        ::accept4(queue->listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!socket.valid()) return;  // EAGAIN: nobody else waiting
    // Only this thread increments active and serving threads only decrement it, so the count never
    // goes past max_threads.
    if (queue->active.load() >= queue->max_threads) {
      // A fresh socket's buffer takes one byte without blocking.
      const char busy = lq::kBusy;
      [[maybe_unused]] const ssize_t n =
          ::send(socket.get(), &busy, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      // The socket closes at the end of this iteration, after the busy byte, and the loop goes on
      // accepting.
      continue;
    }
    // The slot is counted before the thread starts, so the next accept in this loop already sees
    // it.
    ++queue->active;
    // A std::list node keeps its address while other entries are added or removed, so the thread
    // can hold a reference to its Connection.
    auto& connection = *connections_.emplace_back(std::make_unique<Connection>());
    connection.thread = std::jthread([this, s = std::move(socket), queue, &connection]() mutable {
      Serve(std::move(s), std::move(queue), connection);
    });
  }
}

void LocalQueueServer::Serve(lq::LocalQueueFd socket, std::shared_ptr<Queue> queue,
                             Connection& connection) {
  const int fd = socket.get();
  const int stop = stopFd_.get();
  const lq::TDeadline deadline = std::chrono::steady_clock::now() + kClientTime;
  // Every return path calls finish, which frees the queue's slot and lets the accept thread drop
  // this connection.
  const auto finish = [&] {
    --queue->active;
    connection.done = true;
  };

  const char ready = lq::kReady;
  char header_bytes[lq::kRequestHeaderSize];
  if (lq::WriteFull(fd, &ready, 1, deadline, stop) != lq::TIoStatus::ioOk ||
      lq::ReadFull(fd, header_bytes, sizeof(header_bytes), deadline, stop) != lq::TIoStatus::ioOk) {
    return finish();
  }
  const lq::TRequestHeader header =
      *lq::DecodeRequestHeader(std::string_view(header_bytes, sizeof(header_bytes)));
  // AnswerSize is checked against kMaxAnswer and MessageLength against this queue's limit; for
  // example, a 5000-byte message on a queue with the default 4096 is refused with 'L'.
  if (!lq::WithinLimits(header, queue->max_message)) {
    const char refused = lq::kTooLarge;
    // Its result is not checked; the connection is closed either way.
    lq::WriteFull(fd, &refused, 1, deadline, stop);
    return finish();
  }
  const char accepted = lq::kAccepted;
  std::string message(header.MessageLength, '\0');  // bounded by the queue's limit
  if (lq::WriteFull(fd, &accepted, 1, deadline, stop) != lq::TIoStatus::ioOk ||
      lq::ReadFull(fd, message.data(), message.size(), deadline, stop) != lq::TIoStatus::ioOk) {
    return finish();
  }
  std::string answer(header.AnswerSize, '\0');
  try {
    // No server lock is held while the handler runs, which is what lets it call DestroyQueue.
    queue->handler(queue->name, message, std::span<char>(answer.data(), answer.size()));
  } catch (...) {
    // A failing handler leaves the answer as it was; the client is still answered.
  }
  // The done byte is put in front of the answer so that both go out in one WriteFull call.
  answer.insert(answer.begin(), lq::kDone);
  // A client that has gone away is not reported; the thread just finishes.
  lq::WriteFull(fd, answer.data(), answer.size(), deadline, stop);
  finish();
}

}  // namespace lk
