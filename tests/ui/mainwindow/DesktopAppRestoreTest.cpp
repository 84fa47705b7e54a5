// A second start asks the running program to show its window: the first instance's
// listener brings the window back from the tray (here, without a notification area, from
// its minimised state).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>

#include "DesktopAppFixture.h"
#include "desktop/TSingleInstance.h"
#include "support/TempDir.h"
#include "ui/QtDispatcher.h"
#include "ui/TDesktopApp.h"
#include "ui/TMainRouterForm.h"

namespace lk::test {
namespace {

using Clock = std::chrono::steady_clock;

bool ProcessEventsUntil(const std::function<bool()>& done) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!done() && Clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return done();
}

class DesktopAppRestore : public DesktopAppFixture {};

TEST_F(DesktopAppRestore, SecondStartBringsTheHiddenWindowBack) {
  WriteRouterSettings();
  TempDir lock_dir;
  TSingleInstance first(lock_dir.path());
  ASSERT_TRUE(first.IsFirstInstance());

  QtDispatcher ui;
  {
    TDesktopApp app(ui, {}, bin_dir_);
    app.Start();
    ASSERT_TRUE(first.StartListening(ui, [&app] { app.RestoreWindow(); }));
    app.Form().HideToTray();
    ASSERT_TRUE(ProcessEventsUntil([&app] { return !app.Form().IsShown(); }));

    TSingleInstance second(lock_dir.path());
    ASSERT_TRUE(second.OtherInstanceRuns());
    ASSERT_TRUE(second.SendRestore());
    EXPECT_TRUE(ProcessEventsUntil([&app] { return app.Form().IsShown(); }));
    EXPECT_TRUE(boxes_.boxes.empty());
    ui.shutdown();
  }
}

}  // namespace
}  // namespace lk::test
