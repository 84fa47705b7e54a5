#pragma once
// The set-up of the TDesktopApp tests: private XDG folders, message boxes recorded, and a
// fake router that answers every page with an empty one.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fakes/FakeRouter.h"
#include "platform/Registry.h"
#include "shell/DayNumber.h"
#include "shell/LinkKeeperConfig.h"
#include "shell/SecretKeys.h"
#include "shell/TTheRegIniFile.h"
#include "support/RecordingPresenter.h"
#include "support/TempDir.h"

namespace lk::test {

class DesktopAppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_dir_ = std::getenv("LK_BIN_DIR");
    ASSERT_NE(bin_dir_, nullptr) << "LK_BIN_DIR names the folder of Routers.dat";
    router_.SetDefaultResponse(FakeResponse::Page("<html></html>"));
  }

  // Settings that name the demo router at the fake's address.
  void WriteRouterSettings() {
    Registry registry(Registry::DefaultFile());
    TTheRegIniFile store(registry);
    TLinkKeeperCfg cfg = DefaultConfig(NowAsDayNumber());
    cfg.RouterName = "LinkKeeper Demo Router";
    cfg.RouterIP = router_.Address();
    SaveConfig(store, SecretKeys::Load(), cfg);
  }

  ScopedXdgHome home_;
  RecordingPresenter boxes_;
  FakeRouter router_;
  const char* bin_dir_ = nullptr;
};

}  // namespace lk::test
