#pragma once
// Plays sounds without blocking the caller; a missing file plays nothing.
#include <string>

namespace lk {

// Sound-theme event id of the window being minimised (the classic "Minimize" alias).
inline constexpr const char* kMinimizeSoundEvent = "window-minimized";

class ISoundPlayer {
 public:
  virtual ~ISoundPlayer() = default;
  // A sound file by name (Windows-1252 path text); no fallback sound.
  virtual void PlayFile(const std::string& file_name) = 0;
  // A sound-theme event by its id, e.g. kMinimizeSoundEvent.
  virtual void PlayEvent(const std::string& event_id) = 0;
};

}  // namespace lk
