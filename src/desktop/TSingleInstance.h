#pragma once
// One running instance per user: a lock file held with flock tells whether another
// instance runs, and a local socket beside it lets a second start ask the first one to
// show its window.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/UiDispatcher.h"

namespace lk {

struct TCommandLineOptions;

class TSingleInstance {
 public:
  // The folder of the lock and the socket: RuntimeDir()/LinkKeeper, private to the user.
  static std::filesystem::path DefaultDir();

  // What a second start sends to the first instance.
  static constexpr std::string_view kRestoreMessage = "restore";

  // Takes the lock when nobody holds it and then opens the socket, so a second start can
  // reach this instance (its request waits until StartListening). A lock that cannot be
  // made counts as "no other instance".
  explicit TSingleInstance(std::filesystem::path dir = DefaultDir());
  // Stops and joins the listener, removes the socket (first instance only) and lets the
  // lock go.
  ~TSingleInstance();
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  // Another instance held the lock when this object was made.
  bool OtherInstanceRuns() const { return other_runs_; }
  // This object holds the lock.
  bool IsFirstInstance() const { return lock_fd_ >= 0 && !other_runs_; }

  // The start-up check: when another instance runs and "/MULTI" is not given, shows
  // "LinkKeeper" + rsAppAlwaysRunning (error, OK), asks the other instance to restore
  // its window and returns true: the program must then end without its main loop.
  bool CheckSecondStart(const TCommandLineOptions& options);

  // Sends the restore request to the instance holding the lock; true when it was
  // handed over. Does not wait for the other instance to act.
  bool SendRestore() const;

  // First instance: serves restore requests on a thread of its own; onRestore is posted
  // to ui for each one. Does nothing in a second instance. Call once.
  bool StartListening(UiDispatcher& ui, std::function<void()> onRestore);

  const std::filesystem::path& LockFile() const { return lock_file_; }
  const std::filesystem::path& SocketFile() const { return socket_file_; }

 private:
  void Listen(UiDispatcher& ui, const std::function<void()>& onRestore);
  bool ReadRequest(int fd) const;

  std::filesystem::path dir_;
  std::filesystem::path lock_file_;
  std::filesystem::path socket_file_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  int stop_fd_ = -1;  // eventfd that wakes the listener at destruction
  bool other_runs_ = false;
  std::thread listener_;
};

}  // namespace lk
