#pragma once
// Runs the external updater "Freshen" from the program's folder and serves it over the
// update channel until it ends. One launcher per run: create, StartUpdate once, destroy.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "desktop/LocalQueueProtocol.h"
#include "desktop/TUpdateRunResult.h"
#include "types/TLinkKeeperCfg.h"

namespace lk {

class TIPCClass;

class TUpdateLauncher {
 public:
  static constexpr const char* kUpdaterFile = "Freshen";
  static constexpr const char* kUpdaterArgument = "OnlineUpdate";
  static constexpr const char* kProductName = "LinkKeeper";
  static constexpr const char* kProductVersion = "LinkKeeper 2.00";
  static constexpr const char* kIgnoreFile = "LKingore.dat";
  static constexpr const char* kUpdateAddress = "https://linkkeeper.example.org/update/";

  // Called while the launcher waits for the updater, at least ten times a second: keeps
  // the UI alive. Returns false when the application is terminating, which ends the wait.
  using TProcessEvents = std::function<bool()>;

  // program_folder holds the updater; program_file is the path the updater is told.
  explicit TUpdateLauncher(std::filesystem::path program_folder = DefaultProgramFolder(),
                           std::filesystem::path program_file = DefaultProgramFile(),
                           std::filesystem::path queue_folder = lq::DefaultQueueFolder());
  ~TUpdateLauncher();
  TUpdateLauncher(const TUpdateLauncher&) = delete;
  TUpdateLauncher& operator=(const TUpdateLauncher&) = delete;

  // Set before StartUpdate. Windows-1252 text.
  std::string Language = "Deutsch";
  std::string DataFolder;
  std::string ProxyHost;
  int32_t ProxyPort = 8080;
  std::string ProxyUser;
  std::string ProxyPassword;

  // Opens the channel, starts the updater directly (no shell) with the argument
  // "OnlineUpdate" in the program folder and waits until it ends. True when it was
  // started and the wait is over (it ended, or process_events asked to stop); only then
  // is Result() meaningful. A channel that cannot be opened shows rsIPCFailed, an updater
  // that cannot be started rsFreshenExecuteError with the system's reason; both give false.
  bool StartUpdate(const TProcessEvents& process_events);

  TUpdateRunResult Result() const;

  // The whole run as the main window wants it: a launcher with the language, the proxy
  // settings and UpdateDataFolder, StartUpdate, the result.
  static TUpdateRunResult Run(const std::string& language, const TProxySettings& proxy,
                              const TProcessEvents& process_events);

  // Whether "Freshen" is an executable file in the folder; the update question and the
  // update button are offered only then.
  static bool UpdaterAvailable(
      const std::filesystem::path& program_folder = DefaultProgramFolder());

  // $XDG_DATA_HOME/LinkKeeper (~/.local/share/LinkKeeper when unset). Not created here.
  static std::filesystem::path UpdateDataFolder();

  static std::filesystem::path DefaultProgramFolder();
  static std::filesystem::path DefaultProgramFile();

 private:
  void FillInfo(TIPCClass& channel) const;
  void TakeResult(const TIPCClass& channel);

  const std::filesystem::path programFolder_;
  const std::filesystem::path programFile_;

  std::mutex mutex_;
  std::condition_variable finishedCv_;
  bool finished_ = false;

  bool restartNeeded_ = false;
  bool checkDone_ = false;
  bool resultReserved_ = false;
  double checkDate_ = 0.0;
  bool ran_ = false;

  std::unique_ptr<TIPCClass> channel_;
};

}  // namespace lk
