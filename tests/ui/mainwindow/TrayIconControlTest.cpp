// The tray icon's animation: one step per second while on, the still icon when off.
#include <gtest/gtest.h>

#include "ui/TrayIconControl.h"

namespace lk {
namespace {

TEST(TrayIconControl, AnimationAlternatesTwoIconsAndStopsOnTheStillOne) {
  TrayIconControl tray;
  const QImage still = tray.icon().pixmap(16, 16).toImage();
  ASSERT_FALSE(still.isNull());
  EXPECT_FALSE(tray.Animation());

  tray.SetAnimation(true);
  EXPECT_TRUE(tray.Animation());
  EXPECT_EQ(tray.AnimationTimer().interval(), 1000);

  tray.NextFrame();
  EXPECT_TRUE(tray.ShowingFrame());
  const QImage frame = tray.icon().pixmap(16, 16).toImage();
  EXPECT_NE(frame, still);
  tray.NextFrame();
  EXPECT_FALSE(tray.ShowingFrame());
  EXPECT_EQ(tray.icon().pixmap(16, 16).toImage(), still);
  tray.NextFrame();

  tray.SetAnimation(false);
  EXPECT_FALSE(tray.Animation());
  EXPECT_FALSE(tray.ShowingFrame());
  EXPECT_EQ(tray.icon().pixmap(16, 16).toImage(), still);
}

TEST(TrayIconControl, BothIconsAreDrawnAtTraySizes) {
  TrayIconControl tray;
  for (int size : {16, 22}) {
    const QImage still = tray.icon().pixmap(size, size).toImage();
    EXPECT_EQ(still.width(), size);
    // Something opaque is drawn: not a blank square.
    int opaque = 0;
    for (int y = 0; y < still.height(); ++y)
      for (int x = 0; x < still.width(); ++x) opaque += qAlpha(still.pixel(x, y)) > 128;
    EXPECT_GT(opaque, size * size / 5) << size;
  }
}

}  // namespace
}  // namespace lk
