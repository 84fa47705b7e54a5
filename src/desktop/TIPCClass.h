#pragma once
// The update channel: the updater asks the well-known start channel for the name of a
// private queue, fetches the info block there (command 256) and reports its result
// (command 257). Queues of the local message-queue facility carry it; there is no DDE
// transport here.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "desktop/LocalQueueProtocol.h"

namespace lk {

class LocalQueueServer;

class TIPCClass {
 public:
  static constexpr const char* kStartChannel = "VS_OnlineUpdate_StartIPC";
  static constexpr uint32_t cmdInfoRequest = 256;
  static constexpr uint32_t cmdUpdateResult = 257;
  static constexpr size_t kResultSize = 32;
  static constexpr size_t kPrivateNameLength = 32;

  explicit TIPCClass(std::filesystem::path queue_folder = lq::DefaultQueueFolder());
  ~TIPCClass();
  TIPCClass(const TIPCClass&) = delete;
  TIPCClass& operator=(const TIPCClass&) = delete;

  // Info fields: set by the owner, at the latest in OnUpdateInfoRequest. Text fields are
  // Windows-1252 and go out as they are (the proxy password too: the updater needs it).
  std::string Language;
  std::string ProgramFile;
  std::string DataFolder;
  std::string ProgramFolder;
  std::string ProxyHost;
  int32_t ProxyPort = 0;
  std::string ProxyUser;
  std::string ProxyPassword;
  std::string ProductName;
  std::string ProductVersion;
  std::string UpdateAddress;
  std::string IgnoreFile;
  std::string ReservedString1;
  uint8_t ReservedByte = 0;
  std::string SecondProductName;
  uint32_t Reserved32 = 0;
  std::string ReservedString2;

  // Result fields: written by a command 257. Read them after CloseUpdateChannel (or
  // after the updater has ended) - they are written on a serving thread.
  bool ResultReserved = false;
  double CheckDate = 0.0;  // days since 30 December 1899
  bool RestartNeeded = false;
  bool CheckDone = false;

  // Both run on a serving thread of the queue facility, one message at a time.
  std::function<void(TIPCClass&)> OnUpdateInfoRequest;
  std::function<void(TIPCClass&)> OnUpdateResult;

  // Creates a new private channel (replacing an earlier one) and the start channel.
  bool OpenUpdateChannel();
  // Removes the start channel; safe from OnUpdateInfoRequest.
  void CloseStartChannel();
  // Removes both channels and joins the serving threads. Not from a handler.
  void CloseUpdateChannel();

  // "VS_OnlineUpdate_StartIPC" while the start channel exists, else empty.
  std::string StartChannelName() const;
  // The private channel's name; empty when there is none.
  std::string PrivateChannelName() const;

  // The channel handler: what a message to channel leaves in the answer buffer.
  void HandleMessage(const std::string& channel, std::string_view message, std::span<char> answer);
  // Its part for the private channel: commands 256 and 257; anything else is ignored.
  void HandleCommand(std::string_view message, std::span<char> answer);
  // The start channel's answer: the private name and a zero byte, as much as fits.
  static void WriteStartAnswer(const std::string& private_name, std::span<char> answer);

  // The info block as the answer to command 256 carries it.
  std::string ComposeInfoBlock() const;

  // process number + product name (letters and digits only) + local time "mmyyyyddhhnnss",
  // repeated with a fresh time until 32 characters are there, cut to 32.
  static std::string MakePrivateChannelName(unsigned long process_number, std::string_view product,
                                            const std::function<std::tm()>& local_now);

 private:
  void HandleInfoRequest(std::span<char> answer);
  void HandleResult(std::string_view message);

  const std::filesystem::path queueFolder_;
  mutable std::mutex namesMutex_;
  std::string startChannel_;
  std::string privateChannel_;
  std::mutex handlerMutex_;                   // one message at a time touches the fields
  std::unique_ptr<LocalQueueServer> queues_;  // last: its threads stop before the rest goes
};

}  // namespace lk
