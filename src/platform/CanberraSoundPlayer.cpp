#include "platform/CanberraSoundPlayer.h"

#include <canberra.h>

#include <utility>

#include "platform/Ansi.h"

namespace lk {
namespace {

// Requests beyond this many waiting ones are dropped: a sound that late is no use.
constexpr size_t kMaxPending = 8;

// Canberra ids tell concurrent sounds apart; ours never need cancelling.
constexpr uint32_t kSoundId = 1;

}  // namespace

CanberraSoundPlayer::CanberraSoundPlayer()
    : worker_([this](std::stop_token stop) { Run(std::move(stop)); }) {}

CanberraSoundPlayer::~CanberraSoundPlayer() {
  worker_.request_stop();
  worker_.join();
}

void CanberraSoundPlayer::PlayFile(const std::string& file_name) {
  if (file_name.empty()) return;
  Enqueue(Request{true, ansi::ToPath(file_name).string()});
}

void CanberraSoundPlayer::PlayEvent(const std::string& event_id) {
  if (event_id.empty()) return;
  Enqueue(Request{false, event_id});
}

void CanberraSoundPlayer::Enqueue(Request request) {
  {
    std::lock_guard lock(mutex_);
    if (queue_.size() >= kMaxPending) return;
    queue_.push_back(std::move(request));
  }
  wake_.notify_one();
}

void CanberraSoundPlayer::Run(std::stop_token stop) {
  ca_context* context = nullptr;
  bool context_failed = false;
  for (;;) {
    Request request;
    {
      std::unique_lock lock(mutex_);
      if (!wake_.wait(lock, stop, [this] { return !queue_.empty(); })) break;
      request = std::move(queue_.front());
      queue_.pop_front();
    }
    // The context is made on first use, so a program that never plays a sound never
    // talks to the sound server.
    if (context == nullptr && !context_failed) {
      if (ca_context_create(&context) != CA_SUCCESS) {
        context = nullptr;
        context_failed = true;
      } else {
        ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "LinkKeeper",
                                CA_PROP_APPLICATION_ID, "LinkKeeper", nullptr);
      }
    }
    if (context == nullptr) continue;
    // Failures (no server, no such file, no such event) just mean silence.
    if (request.is_file) {
      ca_context_play(context, kSoundId, CA_PROP_MEDIA_FILENAME, request.text.c_str(),
                      CA_PROP_CANBERRA_CACHE_CONTROL, "never", nullptr);
    } else {
      ca_context_play(context, kSoundId, CA_PROP_EVENT_ID, request.text.c_str(),
                      CA_PROP_CANBERRA_CACHE_CONTROL, "permanent", nullptr);
    }
  }
  if (context != nullptr) ca_context_destroy(context);
}

}  // namespace lk
