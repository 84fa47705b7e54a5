// Saving a full configuration and a window placement into a settings file in a temp folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "desktop/TRePosApp.h"
#include "platform/Registry.h"
#include "shell/LinkKeeperConfig.h"
#include "shell/TTheRegIniFile.h"

namespace {
namespace fs = std::filesystem;

class BenchDir {
 public:
  // mkdtemp fills in the XXXXXX in place; on failure path_ stays empty and the destructor removes
  // nothing.
  BenchDir() {
    std::string templ = (fs::temp_directory_path() / "lk_settings_bench.XXXXXX").string();
    if (::mkdtemp(templ.data()) != nullptr) path_ = templ;
  }
  ~BenchDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Sets names, passwords, paths, host lists and numbers on top of the defaults, so the save has
// many kinds of field to write.
lk::TLinkKeeperCfg FullConfig() {
  lk::TLinkKeeperCfg cfg = lk::DefaultConfig(45292.75);
  cfg.RouterName = "Demo Router 7590";
  cfg.Username = "admin";
  cfg.RouterPassword = "router secret";
  cfg.OnlineSoundFileName = "/usr/share/sounds/online.wav";
  cfg.OfflineSoundFileName = "/usr/share/sounds/offline.wav";
  cfg.ProgramFileName = "/usr/bin/notify %IP%";
  cfg.TraceModus = true;
  cfg.ProviderLoginUserName = "ppp user";
  cfg.ProviderLoginPassword = "ppp pass";
  cfg.IsServer = true;
  cfg.LANComputerName = "desk";
  cfg.LastUploadedIP = "203.0.113.7";
  cfg.DynDNS.Active = true;
  cfg.DynDNS.Username = "dyn";
  cfg.DynDNS.Password = "dyn pass";
  cfg.DynDNS.Hostnames = {"a.example.org", "b.example.org", "c.example.org"};
  cfg.SMS.SendSMS = true;
  cfg.SMS.Username = "sms";
  cfg.SMS.Password = "sms pass";
  cfg.SMS.SMSTo = "+491701234567";
  cfg.Proxy.ProxyServer = "proxy.example.org";
  cfg.Proxy.ProxyPort = 3128;
  cfg.Proxy.ProxyUserName = "proxy user";
  cfg.Proxy.ProxyPassword = "proxy pass";
  return cfg;
}

void BM_SaveConfig(benchmark::State& state) {
  BenchDir dir;
  const lk::SecretKeys keys{"router key", "account key", "proxy key"};
  lk::TLinkKeeperCfg cfg = FullConfig();
  // The settings go to user.reg inside the temp folder, which BenchDir deletes when the benchmark
  // returns.
  lk::Registry registry(dir.path() / "user.reg");
  lk::TTheRegIniFile store(registry);
  bool flip = false;
  for (auto _ : state) {
    // A changed value each round, so every save has something to write.
    cfg.LastUploadedIP = flip ? "203.0.113.7" : "203.0.113.8";
    cfg.RefreshInterval = flip ? 30000 : 31000;
    flip = !flip;
    lk::SaveConfig(store, keys, cfg);
  }
}
BENCHMARK(BM_SaveConfig)->Unit(benchmark::kMillisecond);

void BM_SaveWindowPlacement(benchmark::State& state) {
  BenchDir dir;
  lk::Registry registry(dir.path() / "user.reg");
  lk::TRePosApp repos(registry);
  // A single monitor, inside which the window stays in both of its alternating placements.
  const std::vector<lk::TRepMonitor> monitors{{{0, 0, 1920, 1080}, true}};
  lk::TRepWindow window{{100, 100, 800, 600}, lk::TWindowState::wsNormal, true};
  for (auto _ : state) {
    // Left alternates between 100 and 120 and Width between 800 and 820, so each SavePosition call
    // gets a placement that differs from the previous one.
    window.Bounds.Left = window.Bounds.Left == 100 ? 120 : 100;
    window.Bounds.Width = window.Bounds.Width == 800 ? 820 : 800;
    repos.SavePosition(false, window, monitors);
  }
}
BENCHMARK(BM_SaveWindowPlacement)->Unit(benchmark::kMillisecond);

}  // namespace
