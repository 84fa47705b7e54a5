// The desktop program started with a command line: build/bin/linkkeeper "/C /Q" connects a
// router that reports offline and ends by itself; a normal run publishes its status in the
// shared status block. Settings, lock and status block live in the test's own folders.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DemoRouterLogin.h"
#include "LinkKeeperProcess.h"
#include "desktop/TSharedStatusBlock.h"
#include "fakes/FakeRouter.h"
#include "platform/Registry.h"
#include "shell/DayNumber.h"
#include "shell/LinkKeeperConfig.h"
#include "shell/SecretKeys.h"
#include "shell/TTheRegIniFile.h"
#include "support/TempDir.h"

namespace lk::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kRouterName = "LinkKeeper Demo Router";
constexpr const char* kFakeIP = "198.51.100.42";

// The demo router model's status page, online with kFakeIP or offline.
void ServeDemoRouter(FakeRouter& router, bool online) {
  EnableDemoRouterLogin(router);
  router.SetPage("status.htm", std::string("<html><span id=\"wanstate\">") +
                                   (online ? "Connected" : "Disconnected") +
                                   "</span>\n<span id=\"wanip\">" + (online ? kFakeIP : "") +
                                   "</span></html>");
  router.SetPage("connect.cgi", "<html>ok</html>");
  router.SetDefaultResponse(FakeResponse::Page("<html></html>"));
}

// The settings of a run against router, in the current XDG_CONFIG_HOME.
void WriteSettings(const FakeRouter& router) {
  Registry registry(Registry::DefaultFile());
  TTheRegIniFile store(registry);
  TLinkKeeperCfg cfg = DefaultConfig(NowAsDayNumber());
  cfg.RouterName = kRouterName;
  cfg.RouterIP = router.Address();
  cfg.Username = "admin";
  cfg.RouterPassword = "admin";
  cfg.RefreshInterval = 1000;
  SaveConfig(store, SecretKeys::Load(), cfg);
  ASSERT_EQ(store.ErrorCode(), 0);
}

// linkkeeper with arguments, offscreen, in this process's environment (its XDG folders).
LinkKeeperProcess StartOffscreen(const std::vector<std::string>& args) {
  return LinkKeeperProcess(LinkKeeperProgram(), args, {"QT_QPA_PLATFORM=offscreen"});
}

class MainWindowCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(LinkKeeperProgram().empty()) << "LK_BIN_DIR names the folder of linkkeeper";
    ASSERT_TRUE(std::filesystem::exists(LinkKeeperProgram())) << LinkKeeperProgram();
    // ScopedXdgHome gives the program a private runtime folder too: its instance lock and
    // status block are the test's own.
    ASSERT_NE(home_.runtimeDir(), std::filesystem::path());
    ASSERT_EQ(TSharedStatusBlock::DefaultFile().parent_path(), home_.runtimeDir());
  }

  void ExpectCleanExit(LinkKeeperProcess& program) {
    const std::optional<int> status = program.WaitForExit(30s);
    ASSERT_TRUE(status.has_value()) << "linkkeeper did not end";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
  }

  ScopedXdgHome home_;
  FakeRouter router_;
};

TEST_F(MainWindowCommandLine, ConnectAndQuitConnectsAnOfflineRouterAndEnds) {
  ServeDemoRouter(router_, false);
  WriteSettings(router_);
  LinkKeeperProcess program = StartOffscreen({"/C", "/Q"});
  ASSERT_GT(program.pid(), 0);
  ExpectCleanExit(program);
  const std::vector<FakeRequest> connects = router_.RequestsTo("/connect.cgi");
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0].Method, "POST");
  EXPECT_NE(connects[0].Body.find("action=connect"), std::string::npos) << connects[0].Body;
  EXPECT_FALSE(router_.RequestsTo("/status.htm").empty());
}

TEST_F(MainWindowCommandLine, StatusBlockShowsTheOnlineRouter) {
  ServeDemoRouter(router_, true);
  WriteSettings(router_);
  const std::filesystem::path block_file = home_.runtimeDir() / "lktmpwGTPzp1KEP.tmp";
  LinkKeeperProcess program = StartOffscreen({});
  ASSERT_GT(program.pid(), 0);

  std::optional<TStatusBlockContents> seen;
  const auto deadline = Clock::now() + 30s;
  while (Clock::now() < deadline && program.Running()) {
    seen = ReadStatusBlockFile(block_file);
    if (seen && seen->Online) break;
    std::this_thread::sleep_for(50ms);  // the next look; the program polls once a second
  }
  ASSERT_TRUE(seen.has_value()) << "no status block at " << block_file;
  EXPECT_TRUE(seen->Online);
  EXPECT_EQ(seen->IpText(), kFakeIP);
  EXPECT_EQ(seen->RouterName, kRouterName);
  // Nothing was asked of the router but its status.
  EXPECT_TRUE(router_.RequestsTo("/connect.cgi").empty());

  ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
  ExpectCleanExit(program);
}

}  // namespace
}  // namespace lk::test
