#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/CanberraSoundPlayer.h"

namespace lk {
namespace {

// Smoke test, nothing about audio: with no such file or event (and usually no sound
// server), playing returns and the player shuts down cleanly, even with requests still
// waiting. Run in a child process so a crash inside the sound library fails the test.
TEST(CanberraSoundPlayer, MissingFileAndUnknownEventPlayNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto player = std::make_unique<CanberraSoundPlayer>();
        ISoundPlayer& sound = *player;
        sound.PlayFile("/nonexistent/online.wav");
        sound.PlayFile(
            "C:\\Programme\\Gr\xF6\xDF"
            "e.wav");
        sound.PlayFile("");
        sound.PlayEvent(kMinimizeSoundEvent);
        sound.PlayEvent("lk-no-such-event");
        for (int i = 0; i < 100; ++i) sound.PlayFile("/nonexistent/flood.wav");
        player.reset();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace lk
