#pragma once
// ISoundPlayer over libcanberra. Every request is handed to a worker thread that owns
// the canberra context, so neither connecting to the sound server nor a missing server
// or file ever holds up the caller.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ISoundPlayer.h"

namespace lk {

class CanberraSoundPlayer final : public ISoundPlayer {
 public:
  CanberraSoundPlayer();
  ~CanberraSoundPlayer() override;
  CanberraSoundPlayer(const CanberraSoundPlayer&) = delete;
  CanberraSoundPlayer& operator=(const CanberraSoundPlayer&) = delete;

  void PlayFile(const std::string& file_name) override;
  void PlayEvent(const std::string& event_id) override;

 private:
  struct Request {
    bool is_file = false;
    std::string text;  // file path (UTF-8) or event id
  };

  void Enqueue(Request request);
  void Run(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<Request> queue_;
  std::jthread worker_;  // last: started after the members it uses
};

}  // namespace lk
