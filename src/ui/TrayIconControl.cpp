/*
 * Swaps the tray icon between a still image and an animation frame on a timer. SetAnimation starts
 * or stops the timer, each timeout calls NextFrame to flip frame_shown_, and stopping always
 * restores the still image.
 */
#include "ui/TrayIconControl.h"

#include "ui/UiResources.h"

namespace lk {

TrayIconControl::TrayIconControl(QObject* parent)
    : QSystemTrayIcon(parent), still_(SvgIcon("tray-still")), frame_(SvgIcon("tray-anim")) {
  setIcon(still_);
  timer_.setInterval(AnimationIntervalMs);
  connect(&timer_, &QTimer::timeout, this, &TrayIconControl::NextFrame);
}

void TrayIconControl::SetAnimation(bool on) {
  if (on == timer_.isActive()) return;
  if (on) {
    timer_.start();
  } else {
    timer_.stop();
    frame_shown_ = false;
    setIcon(still_);
  }
}

void TrayIconControl::NextFrame() {
  frame_shown_ = !frame_shown_;
  setIcon(frame_shown_ ? frame_ : still_);
}

}  // namespace lk
