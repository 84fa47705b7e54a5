#pragma once
// The serving side of the local message-queue facility (see LocalQueueProtocol.h): named
// queues, each with a handler that fills an answer buffer of the size the client states.
// One thread accepts for all queues; each accepted client is served on its own thread,
// at most MaxThreads at a time per queue. Destruction stops and joins every thread.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "desktop/LocalQueueFd.h"
#include "desktop/LocalQueueProtocol.h"

namespace lk {

class LocalQueueServer {
 public:
  // Runs on a serving thread. answer is zero-filled; what the handler leaves in it is
  // sent back. It may call DestroyQueue, but not Stop or the destructor.
  using THandler = std::function<void(const std::string& queue, std::string_view message,
                                      std::span<char> answer)>;

  explicit LocalQueueServer(std::filesystem::path folder = lq::DefaultQueueFolder());
  ~LocalQueueServer();
  LocalQueueServer(const LocalQueueServer&) = delete;
  LocalQueueServer& operator=(const LocalQueueServer&) = delete;

  // Creates the socket of the queue. False when the name is not a valid queue name, the
  // folder cannot be made private, the name is taken (here or by a live server of
  // another process) or the socket cannot be set up. A stale socket file is replaced.
  bool CreateQueue(const std::string& name, THandler handler,
                   unsigned max_threads = lq::kDefaultMaxThreads,
                   uint32_t max_message = lq::kDefaultMaxMessage);
  // Removes the queue's socket at once, so new clients find no queue; clients already
  // accepted are still answered. False when there is no such queue.
  bool DestroyQueue(const std::string& name);
  bool HasQueue(const std::string& name) const;

  // Destroys every queue, ends the waits of the serving threads and joins all threads.
  void Stop();

  const std::filesystem::path& Folder() const { return folder_; }

 private:
  struct Queue {
    std::string name;
    std::filesystem::path path;
    THandler handler;
    unsigned max_threads = 0;
    uint32_t max_message = 0;
    std::atomic<unsigned> active{0};
    lq::LocalQueueFd listener;
    dev_t dev = 0;
    ino_t ino = 0;
  };
  struct Connection {
    std::jthread thread;
    std::atomic<bool> done{false};
  };

  void AcceptLoop();
  void Accept(const std::shared_ptr<Queue>& queue);
  void Serve(lq::LocalQueueFd socket, std::shared_ptr<Queue> queue, Connection& connection);
  void Wake() const;
  static void UnlinkIfOurs(const Queue& queue);

  const std::filesystem::path folder_;
  lq::LocalQueueFd wakeFd_;  // drained by the accept thread: the queue list changed
  lq::LocalQueueFd stopFd_;  // stays readable once stopping: ends every wait

  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Queue>> queues_;
  std::vector<std::shared_ptr<Queue>> retired_;  // listeners the accept thread closes
  bool stopping_ = false;

  std::list<std::unique_ptr<Connection>> connections_;  // accept thread and Stop only
  std::thread acceptThread_;
};

}  // namespace lk
