// The desktop program as a whole: build/bin/linkkeeper polls a fake router and serves the
// status on the LAN; a SIGTERM ends it cleanly.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fakes/FakeRouter.h"
#include "lan/LanExchange.h"
#include "lan/LanProtocol.h"
#include "platform/Registry.h"
#include "shell/DayNumber.h"
#include "shell/LinkKeeperConfig.h"
#include "shell/SecretKeys.h"
#include "shell/TTheRegIniFile.h"
#include "support/TempDir.h"

extern char** environ;

namespace lk::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kFakeIP = "198.51.100.23";

// A port nobody listens on right now: bound, read and released.
uint16_t FreePort() {
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
  const uint16_t port = acceptor.local_endpoint().port();
  acceptor.close();
  return port;
}

// The pages of the demo router model, as its simulator serves them.
void ServeDemoRouter(FakeRouter& router) {
  FakeFormLogin login;
  login.Path = "/login.cgi";
  login.User = "admin";
  login.Password = "admin";
  router.EnableFormLogin(login);
  router.EnableSignOff("/logout.cgi");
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

class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& extra_env) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      if (std::string_view(*e).starts_with("QT_QPA_PLATFORM=")) continue;
      env.emplace_back(*e);
    }
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = program;
    char* argv[] = {arg0.data(), nullptr};
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) pid_ = -1;
  }
  ~ChildProcess() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  bool Running() { return pid_ > 0 && !Reap(false); }
  // The wait status once the child ended within timeout.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout) {
    if (Reap(false)) return status_;
    // A pid file descriptor becomes readable when the process ends.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (fd < 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
    ::close(fd);
    if (ready == 1) Reap(true);
    return status_;
  }

 private:
  bool Reap(bool block) {
    if (status_) return true;
    int status = 0;
    if (::waitpid(pid_, &status, block ? 0 : WNOHANG) == pid_) status_ = status;
    return status_.has_value();
  }
  pid_t pid_ = -1;
  std::optional<int> status_;
};

TEST(MainWindowEndToEnd, PollsTheRouterServesItsStatusAndEndsOnSigterm) {
  const char* bin_dir = std::getenv("LK_BIN_DIR");
  ASSERT_NE(bin_dir, nullptr) << "LK_BIN_DIR names the folder of linkkeeper and Routers.dat";
  const std::filesystem::path program = std::filesystem::path(bin_dir) / "linkkeeper";
  ASSERT_TRUE(std::filesystem::exists(program)) << program;
  ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(bin_dir) / "Routers.dat"));

  FakeRouter router;
  ServeDemoRouter(router);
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
    cfg.RefreshInterval = 1000;
    cfg.IsServer = true;
    cfg.ServerPort = port;
    SaveConfig(store, keys, cfg);
    ASSERT_EQ(store.ErrorCode(), 0);
  }

  ChildProcess child(program.string(), {"QT_QPA_PLATFORM=offscreen"});
  ASSERT_GT(child.pid(), 0);

  // The program polls the fake and serves what it saw; wait (bounded) for the online report.
  std::optional<TAllRouterInfos> status;
  std::string last_error;
  const auto deadline = Clock::now() + 30s;
  while (Clock::now() < deadline && child.Running()) {
    const lan::TExchangeResult r =
        lan::LanExchange("127.0.0.1", port, lan::cmdGetAllInfos, std::chrono::milliseconds(2000));
    if (r.Ok && r.Header.Status == 1) {
      status = lan::DecodeStatusBlock(r.Payload);
      if (status && status->Online) break;
    } else {
      last_error = r.ErrorText;
    }
    std::this_thread::sleep_for(100ms);  // the next attempt; the program polls once a second
  }
  ASSERT_TRUE(status.has_value()) << "no status from the program: " << last_error;
  EXPECT_TRUE(status->Online);
  EXPECT_EQ(status->IP, kFakeIP);
  EXPECT_EQ(status->RouterName, "LinkKeeper Demo Router");
  EXPECT_FALSE(router.RequestsTo("/status.htm").empty());

  ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
  const std::optional<int> exit_status = child.WaitForExit(20s);
  ASSERT_TRUE(exit_status.has_value()) << "linkkeeper did not end after SIGTERM";
  EXPECT_TRUE(WIFEXITED(*exit_status)) << "ended by signal " << WTERMSIG(*exit_status);
  if (WIFEXITED(*exit_status)) {
    EXPECT_EQ(WEXITSTATUS(*exit_status), 0);
  }
}

}  // namespace
}  // namespace lk::test
