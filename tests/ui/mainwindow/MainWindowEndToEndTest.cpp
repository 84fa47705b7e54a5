// The desktop program as a whole: build/bin/linkkeeper polls a fake router and serves the
// status on the LAN; a SIGTERM ends it cleanly.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <asio.hpp>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DemoRouterLogin.h"
#include "LinkKeeperProcess.h"
#include "fakes/FakeRouter.h"
#include "lan/LanExchange.h"
#include "lan/LanProtocol.h"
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

constexpr const char* kFakeIP = "198.51.100.23";

// A port nobody listens on right now: bound, read and released.
uint16_t FreePort() {
  // Binding to port 0 makes the system choose an unused port. Closing the acceptor releases that
  // port so the program can bind it through cfg.ServerPort.
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
  const uint16_t port = acceptor.local_endpoint().port();
  acceptor.close();
  return port;
}

// The pages of the demo router model, as its simulator serves them.
void ServeDemoRouter(FakeRouter& router) {
  // The login handling goes in before the data pages. The settings below log in as admin/admin.
  EnableDemoRouterLogin(router);
  // The status page reports Connected and kFakeIP, which the LAN status is expected to repeat as
  // Online and IP.
  router.SetPage("status.htm", std::string("<html><span id=\"wanstate\">Connected</span>\n"
                                           "<span id=\"wanip\">") +
                                   kFakeIP + "</span></html>");
  router.SetPage("line.htm",
                 "<h2>Downstream</h2><table><tr><td>Rate</td><td>16000&nbsp;kbit/s</td></tr>"
                 "<tr><td>Attenuation</td><td>22.5&nbsp;dB</td></tr></table>"
                 "<h2>Upstream</h2><table><tr><td>Rate</td><td>1024&nbsp;kbit/s</td></tr></table>"
                 "<p>Line mode: <b>ADSL2+&nbsp;Annex&nbsp;B</b></p>");
  router.SetPage("firmware.htm",
                 "<script>document.write('Uptime: 1:02:03')</script><table>"
                 "<tr><td>Firmware version</td><td>&nbsp;2.00.17&nbsp;</td></tr></table>");
  router.SetPage("options.htm", "<input type=\"text\" name=\"hostname\" value=\"demo-router\">");
}

TEST(MainWindowEndToEnd, PollsTheRouterServesItsStatusAndEndsOnSigterm) {
  const std::filesystem::path program = LinkKeeperProgram();
  ASSERT_FALSE(program.empty()) << "LK_BIN_DIR names the folder of linkkeeper and Routers.dat";
  ASSERT_TRUE(std::filesystem::exists(program)) << program;
  // Failing here with a clear message avoids waiting out the 30 s loop when Routers.dat is not
  // next to the program.
  ASSERT_TRUE(std::filesystem::exists(program.parent_path() / "Routers.dat"));

  FakeRouter router;
  ServeDemoRouter(router);
  // This must be created before Registry::DefaultFile() so the settings go into the test's private
  // folder. The child inherits that environment and reads the same file.
  ScopedXdgHome home;
  const uint16_t port = FreePort();
  {
    Registry registry(Registry::DefaultFile());
    TTheRegIniFile store(registry);
    const SecretKeys keys = SecretKeys::Load();
    TLinkKeeperCfg cfg = DefaultConfig(NowAsDayNumber());
    cfg.RouterName = "LinkKeeper Demo Router";
    cfg.RouterIP = router.Address();
    cfg.Username = "admin";
    cfg.RouterPassword = "admin";
    // A 1000 ms interval gives about 30 polls within the 30 s deadline below.
    cfg.RefreshInterval = 1000;
    // Without the server switch nothing listens on the port, every exchange fails and the loop
    // runs until the deadline.
    cfg.IsServer = true;
    cfg.ServerPort = port;
    SaveConfig(store, keys, cfg);
    ASSERT_EQ(store.ErrorCode(), 0);
  }

  // The offscreen Qt platform lets the program run without a display.
  LinkKeeperProcess child(program, {}, {"QT_QPA_PLATFORM=offscreen"});
  ASSERT_GT(child.pid(), 0);

  // The program polls the fake and serves what it saw; wait (bounded) for the online report.
  std::optional<TAllRouterInfos> status;
  std::string last_error;
  const auto deadline = Clock::now() + 30s;
  // If the child exits early the loop stops, and the assertion below reports the last exchange
  // error.
  while (Clock::now() < deadline && child.Running()) {
    const lan::TExchangeResult r =
        lan::LanExchange("127.0.0.1", port, lan::cmdGetAllInfos, std::chrono::milliseconds(2000));
    // Only a reply with header status 1 is decoded. Other replies are retried without recording
    // text, and failed exchanges keep their error text for the report.
    if (r.Ok && r.Header.Status == 1) {
      status = lan::DecodeStatusBlock(r.Payload);
      // A decoded block that is still offline is retried until Online is set or time runs out.
      if (status && status->Online) break;
    } else {
      last_error = r.ErrorText;
    }
    std::this_thread::sleep_for(100ms);  // the next attempt; the program polls once a second
  }
  // After a timeout with only offline blocks, status is set, so the Online check fails instead of
  // this one.
  ASSERT_TRUE(status.has_value()) << "no status from the program: " << last_error;
  EXPECT_TRUE(status->Online);
  EXPECT_EQ(status->IP, kFakeIP);
  EXPECT_EQ(status->RouterName, "LinkKeeper Demo Router");
  // The router log shows the status came from polling this fake.
  EXPECT_FALSE(router.RequestsTo("/status.htm").empty());

  ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
  const std::optional<int> exit_status = child.WaitForExit(20s);
  ASSERT_TRUE(exit_status.has_value()) << "linkkeeper did not end after SIGTERM";
  // The exit code is read only for a normal exit, because a status ended by a signal carries no
  // exit code.
  EXPECT_TRUE(WIFEXITED(*exit_status)) << "ended by signal " << WTERMSIG(*exit_status);
  if (WIFEXITED(*exit_status)) {
    EXPECT_EQ(WEXITSTATUS(*exit_status), 0);
  }
}

}  // namespace
}  // namespace lk::test
