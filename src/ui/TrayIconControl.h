#pragma once
// The notification-area icon: a still icon, and while the animation is on the still icon
// and a second one in turn, one step per AnimationIntervalMs.
#include <QIcon>
#include <QSystemTrayIcon>
#include <QTimer>

namespace lk {

class TrayIconControl final : public QSystemTrayIcon {
  Q_OBJECT
 public:
  static constexpr int AnimationIntervalMs = 1000;

  explicit TrayIconControl(QObject* parent = nullptr);

  void SetAnimation(bool on);
  bool Animation() const { return timer_.isActive(); }
  // Whether the animation frame (not the still icon) is shown.
  bool ShowingFrame() const { return frame_shown_; }
  const QTimer& AnimationTimer() const { return timer_; }
  // One step of the animation; the timer calls it.
  void NextFrame();

 private:
  QIcon still_;
  QIcon frame_;
  QTimer timer_;
  bool frame_shown_ = false;
};

}  // namespace lk
