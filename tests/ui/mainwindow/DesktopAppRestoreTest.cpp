// A second start asks the running program to show its window: the first instance's
// listener brings the window back from the tray (here, without a notification area, from
// its minimised state).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "desktop/TSingleInstance.h"
#include "fakes/FakeRouter.h"
#include "platform/Registry.h"
#include "shell/DayNumber.h"
#include "shell/LinkKeeperConfig.h"
#include "shell/SecretKeys.h"
#include "shell/TTheRegIniFile.h"
#include "support/RecordingPresenter.h"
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

TEST(DesktopAppRestore, SecondStartBringsTheHiddenWindowBack) {
  const char* bin_dir = std::getenv("LK_BIN_DIR");
  ASSERT_NE(bin_dir, nullptr) << "LK_BIN_DIR names the folder of Routers.dat";
  ScopedXdgHome home;
  RecordingPresenter boxes;
  FakeRouter router;
  router.SetDefaultResponse(FakeResponse::Page("<html></html>"));
  {
    Registry registry(Registry::DefaultFile());
    TTheRegIniFile store(registry);
    TLinkKeeperCfg cfg = DefaultConfig(NowAsDayNumber());
    cfg.RouterName = "LinkKeeper Demo Router";
    cfg.RouterIP = router.Address();
    SaveConfig(store, SecretKeys::Load(), cfg);
  }
  TempDir lock_dir;
  TSingleInstance first(lock_dir.path());
  ASSERT_TRUE(first.IsFirstInstance());

  QtDispatcher ui;
  {
    TDesktopApp app(ui, {}, bin_dir);
    app.Start();
    ASSERT_TRUE(first.StartListening(ui, [&app] { app.RestoreWindow(); }));
    app.Form().HideToTray();
    ASSERT_TRUE(ProcessEventsUntil([&app] { return !app.Form().IsShown(); }));

    TSingleInstance second(lock_dir.path());
    ASSERT_TRUE(second.OtherInstanceRuns());
    ASSERT_TRUE(second.SendRestore());
    EXPECT_TRUE(ProcessEventsUntil([&app] { return app.Form().IsShown(); }));
    EXPECT_TRUE(boxes.boxes.empty());
    ui.shutdown();
  }
}

}  // namespace
}  // namespace lk::test
