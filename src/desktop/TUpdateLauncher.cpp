/*
 * Starts the external updater from the program folder and answers its requests over an IPC channel
 * until the updater process ends. The constructor wires the channel's two callbacks. An info
 * request closes the start channel and fills in the settings fields and product constants. A
 * result message copies the updater's report into private fields. StartUpdate opens the update
 * channel, spawns the process and pumps process_events while a wait thread sets finished_ under
 * mutex_; closing the channel afterwards settles the result fields before Result() reads them.
 */
#include "desktop/TUpdateLauncher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <system_error>

#include "desktop/TIPCClass.h"
#include "desktop/TProcessWaitThread.h"
#include "i18n/MessageCatalogue.h"
#include "i18n/MessageFormat.h"
#include "i18n/MsgBox.h"
#include "platform/Ansi.h"
#include "platform/Paths.h"
#include "platform/SpawnProcess.h"

namespace lk {
namespace fs = std::filesystem;

// programFolder_ is made absolute against the current directory at construction, so the spawned
// path and the working folder do not depend on later directory changes.
TUpdateLauncher::TUpdateLauncher(fs::path program_folder, fs::path program_file,
                                 fs::path queue_folder)
    : programFolder_(fs::absolute(program_folder)),
      programFile_(std::move(program_file)),
      channel_(std::make_unique<TIPCClass>(std::move(queue_folder))) {
  // Both callbacks capture this; the destructor closes the update channel before channel_ itself
  // is released with the other members.
  channel_->OnUpdateInfoRequest = [this](TIPCClass& channel) {
    // Once an updater has found the private channel, the well-known name goes away.
    channel.CloseStartChannel();
    // Answers with the fields' current values, so Language, DataFolder and the proxy fields need
    // to be set before StartUpdate opens the channel.
    FillInfo(channel);
  };
  channel_->OnUpdateResult = [this](TIPCClass& channel) { TakeResult(channel); };
}

TUpdateLauncher::~TUpdateLauncher() { channel_->CloseUpdateChannel(); }

fs::path TUpdateLauncher::DefaultProgramFolder() { return paths::AppDir(); }

fs::path TUpdateLauncher::DefaultProgramFile() {
  fs::path exe = paths::ExecutablePath();
  // Without a known executable path, a file name inside the app directory is used so the updater
  // is still told some path.
  return exe.empty() ? paths::AppDir() / "linkkeeper" : exe;
}

fs::path TUpdateLauncher::UpdateDataFolder() { return paths::DataHome() / kProductName; }

bool TUpdateLauncher::UpdaterAvailable(const fs::path& program_folder) {
  const fs::path file = program_folder / kUpdaterFile;
  struct stat st {};
  // All three checks must pass: stat must succeed, the target must be a regular file (a directory
  // with execute bits is rejected), and access must grant execute permission.
  return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0;
}

void TUpdateLauncher::FillInfo(TIPCClass& channel) const {
  channel.Language = Language;
  channel.ProgramFile = ansi::FromPath(programFile_);
  channel.DataFolder = DataFolder;
  // Appending an empty component gives the folder text a trailing separator, e.g. /opt/app becomes
  // /opt/app/.
  channel.ProgramFolder = ansi::FromPath(programFolder_ / "");
  channel.ProxyHost = ProxyHost;
  channel.ProxyPort = ProxyPort;
  channel.ProxyUser = ProxyUser;
  channel.ProxyPassword = ProxyPassword;
  channel.ProductName = kProductName;
  channel.SecondProductName = kProductName;
  channel.ProductVersion = kProductVersion;
  channel.UpdateAddress = kUpdateAddress;
  channel.IgnoreFile = kIgnoreFile;
  channel.ReservedString1.clear();
  channel.ReservedByte = 0;
  channel.Reserved32 = 0;
  channel.ReservedString2.clear();
}

// Called from the channel callback; StartUpdate reads these fields only after CloseUpdateChannel
// has settled them, so no lock guards them.
void TUpdateLauncher::TakeResult(const TIPCClass& channel) {
  restartNeeded_ = channel.RestartNeeded;
  checkDone_ = channel.CheckDone;
  resultReserved_ = channel.ResultReserved;
  checkDate_ = channel.CheckDate;
}

bool TUpdateLauncher::StartUpdate(const TProcessEvents& process_events) {
  // The previous report is cleared first, so a failed start leaves Result() with Ran false and
  // zero values.
  restartNeeded_ = checkDone_ = resultReserved_ = false;
  checkDate_ = 0.0;
  ran_ = false;

  // The channel is closed even when opening failed; false is returned with ran_ still false.
  if (!channel_->OpenUpdateChannel()) {
    channel_->CloseUpdateChannel();
    MsgBox(Messages().rsIPCFailed, "", TMsgKind::mkError, mbOK);
    return false;
  }

  pid_t pid = 0;
  // A nonzero return is treated as an errno-style code, since it is handed to generic_category
  // below.
  const int error = SpawnProcess({(programFolder_ / kUpdaterFile).native(), kUpdaterArgument},
                                 {.WorkingFolder = programFolder_}, pid);
  if (error != 0) {
    channel_->CloseUpdateChannel();
    // The system's UTF-8 message text is converted to the program's 8-bit encoding for the message
    // box.
    const std::string reason = ansi::FromUtf8(std::generic_category().message(error));
    MsgBox(FormatMessageText(Messages().rsFreshenExecuteError, {reason}), "", TMsgKind::mkError,
           mbOK);
    return false;
  }

  {
    // finished_ is reset before the wait thread exists, so this reset cannot overwrite a finish
    // that the thread already reported.
    std::lock_guard lock(mutex_);
    finished_ = false;
  }
  auto waiter = std::make_unique<TProcessWaitThread>(pid, [this] {
    std::lock_guard lock(mutex_);
    finished_ = true;
    finishedCv_.notify_all();
  });

  // The lock is dropped around process_events so the wait thread can set finished_ meanwhile;
  // wait_for then sleeps at most 100 ms per round, which keeps the pace at ten calls a second or
  // more.
  std::unique_lock lock(mutex_);
  while (!finished_) {
    lock.unlock();
    const bool go_on = !process_events || process_events();
    lock.lock();
    if (!go_on) break;  // the application is terminating; the updater keeps running
    finishedCv_.wait_for(lock, std::chrono::milliseconds(100), [this] { return finished_; });
  }
  lock.unlock();

  // The waiter is released even when the wait was abandoned and the updater is still running.
  waiter.reset();
  // Joins the serving threads, so the result fields they wrote are settled.
  channel_->CloseUpdateChannel();
  // ran_ becomes true both when the updater ended and when the wait was abandoned.
  ran_ = true;
  return true;
}

TUpdateRunResult TUpdateLauncher::Result() const {
  return TUpdateRunResult{ran_, checkDone_, restartNeeded_, checkDate_};
}

TUpdateRunResult TUpdateLauncher::Run(const std::string& language, const TProxySettings& proxy,
                                      const TProcessEvents& process_events) {
  // Uses the default program folder, program file and queue folder; the launcher and its channel
  // exist only for this call.
  TUpdateLauncher launcher;
  launcher.Language = language;
  launcher.ProxyHost = proxy.ProxyServer;
  launcher.ProxyPort = proxy.ProxyPort;
  launcher.ProxyUser = proxy.ProxyUserName;
  launcher.ProxyPassword = proxy.ProxyPassword;
  launcher.DataFolder = ansi::FromPath(UpdateDataFolder());
  // The return value is not checked; a failed start shows up as Ran false in the result.
  launcher.StartUpdate(process_events);
  return launcher.Result();
}

}  // namespace lk
