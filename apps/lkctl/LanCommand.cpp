// lkctl lan status|send: talks to a LinkKeeper LAN status server.
#include <atomic>
#include <charconv>
#include <csignal>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Commands.h"
#include "TerminalText.h"
#include "ConsoleMainView.h"
#include "EngineSetup.h"
#include "lan/LanExchange.h"
#include "lan/LanProtocol.h"
#include "lan/TLKServer.h"
#include "platform/Ansi.h"
#include "platform/LoopDispatcher.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "shell/DayNumber.h"
#include "shell/LinkKeeperConfig.h"
#include "shell/SecretKeys.h"
#include "shell/TMainController.h"
#include "shell/TTheRegIniFile.h"

namespace lkctl {
namespace {

// One object is filled by whichever of "lan status" or "lan send" runs.
struct LanOptions {
  std::optional<std::string> host;
  std::optional<int> port;
  bool json = false;
  std::string action;
};

// Exit status 1 for a failed exchange, with 2 passed explicitly for wrong input.
[[noreturn]] void Fail(const std::string& message, int code = 1) {
  std::cerr << "lkctl lan: " << message << "\n";
  throw CLI::RuntimeError(code);
}

// Host and port not given come from the client settings of the stored configuration.
std::pair<std::string, uint16_t> Target(const LanOptions& o) {
  std::string host = o.host.value_or("");
  int port = o.port.value_or(0);
  // The settings file is read only when the host or the port was not given.
  if (!o.host || !o.port) {
    lk::Registry registry(lk::Registry::DefaultFile());
    lk::TTheRegIniFile store(registry);
    std::string note;
    const lk::SecretKeys keys = lk::SecretKeys::Load(&note);
    const lk::TLinkKeeperCfg cfg = lk::LoadConfig(store, keys, lk::NowAsDayNumber());
    if (!o.host) host = lk::ansi::ToUtf8(cfg.LANComputerName);
    if (!o.port) port = cfg.ClientPort;
  }
  // An empty configured computer name falls back to the local machine.
  if (host.empty()) host = "127.0.0.1";
  // Also catches a stored ClientPort outside 1..65535, for example 0 or 70000, with exit status 2.
  if (port <= 0 || port > 65535) Fail("port " + std::to_string(port) + " is out of range", 2);
  return {host, static_cast<uint16_t>(port)};
}

// One request and one reply. A failure ends the command with status 1 and an error message
// prefixed with host:port.
lk::lan::TExchangeResult Exchange(const LanOptions& o, uint32_t command) {
  const auto [host, port] = Target(o);
  lk::lan::TExchangeResult r = lk::lan::LanExchange(host, port, command);
  if (!r.Ok) Fail(host + ":" + std::to_string(port) + ": " + r.ErrorText);
  return r;
}



// Each of the three status texts is split into lines. JSON output uses the keys status1 to status3
// for them and booleans for the flags; the text form uses yes or no.
void PrintStatus(const lk::TAllRouterInfos& i, bool json) {
  const std::string* lists[] = {&i.StatusText1, &i.StatusText2, &i.StatusText3};
  const std::pair<const char*, bool> flags[] = {{"canGoOnline", i.CanGoOnline},
                                                {"canGoOffline", i.CanGoOffline},
                                                {"canUserDef1", i.CanUserDef1},
                                                {"canUserDef2", i.CanUserDef2},
                                                {"canUserDef3", i.CanUserDef3}};
  if (json) {
    nlohmann::json out;
    out["online"] = i.Online;
    out["ip"] = lk::ansi::ToUtf8(i.IP);
    out["routerName"] = lk::ansi::ToUtf8(i.RouterName);
    for (int n = 0; n < 3; ++n) {
      nlohmann::json lines = nlohmann::json::array();
      // Core text is converted to UTF-8, which JSON output requires.
      for (const std::string& line : lk::lan::StatusTextLines(*lists[n])) lines.push_back(lk::ansi::ToUtf8(line));
      out["status" + std::to_string(n + 1)] = lines;
    }
    for (const auto& [name, value] : flags) out[name] = value;
    std::cout << out.dump() << "\n";
    return;
  }
  std::cout << "online: " << (i.Online ? "yes" : "no") << "\n"
            << "ip: " << Printable(i.IP) << "\n"
            << "router: " << Printable(i.RouterName) << "\n";
  for (int n = 0; n < 3; ++n) {
    std::cout << "status list " << n + 1 << ":\n";
    for (const std::string& line : lk::lan::StatusTextLines(*lists[n])) std::cout << "  " << Printable(line) << "\n";
  }
  for (const auto& [name, value] : flags)
    std::cout << name << ": " << (value ? "yes" : "no") << "\n";
}

void Status(const LanOptions& o) {
  const lk::lan::TExchangeResult r = Exchange(o, lk::lan::cmdGetAllInfos);
  // Only status 1 counts as an answer; any other status is reported and the command exits with 1.
  if (r.Header.Status != 1) Fail("the server answered status " + std::to_string(r.Header.Status));
  const auto infos = lk::lan::DecodeStatusBlock(r.Payload);
  if (!infos) Fail("the server's status block is malformed");
  PrintStatus(*infos, o.json);
}

// Names are tried first, then a decimal number: "connect" gives cmdGoOnline, "7" gives 7, and "7a"
// or a value above the uint32_t range fails with exit status 2.
uint32_t CommandCode(const std::string& action) {
  static const std::pair<const char*, uint32_t> names[] = {{"connect", lk::lan::cmdGoOnline},
                                                           {"disconnect", lk::lan::cmdGoOffline},
                                                           {"userdef1", lk::lan::cmdUserDef1},
                                                           {"userdef2", lk::lan::cmdUserDef2},
                                                           {"userdef3", lk::lan::cmdUserDef3}};
  for (const auto& [name, code] : names) {
    if (action == name) return code;
  }
  uint32_t code = 0;
  const auto [end, ec] = std::from_chars(action.data(), action.data() + action.size(), code);
  if (ec != std::errc() || end != action.data() + action.size()) {
    Fail("unknown action \"" + action +
             "\": use connect, disconnect, userdef1, userdef2, userdef3 or a command code",
         2);
  }
  return code;
}

void Send(const LanOptions& o) {
  const uint32_t command = CommandCode(o.action);
  const lk::lan::TExchangeResult r = Exchange(o, command);
  const lk::lan::TResponseHeader& h = r.Header;
  std::cout << "command: " << h.Command << " status: " << h.Status << " datasize: " << h.DataSize
            << " value: " << h.Value << "\n";
  // The payload of cmdGetAllInfos is the status block, so it is not printed as text.
  if (!r.Payload.empty() && command != lk::lan::cmdGetAllInfos) {
    std::cout << "data: " << Printable(r.Payload) << "\n";
  }
  // The reply header is printed first, then any status other than 1 gives exit status 1 for
  // scripts.
  if (h.Status != 1) throw CLI::RuntimeError(1);
}

void AddTargetOptions(CLI::App& cmd, LanOptions& o) {
  cmd.add_option("--host", o.host,
                 "Server name or address (default: the configured LAN computer, else 127.0.0.1)");
  cmd.add_option("--port", o.port, "Server port (default: the configured client port)");
}

struct ServeOptions {
  EngineOverrides overrides;
  std::optional<int> port;
};

// Set by the signal handler and by the view's quit callback, and read by the loop's stop test.
std::atomic<bool> g_stop{false};
void OnStopSignal(int) { g_stop = true; }

int Serve(const ServeOptions& o) {
  lk::LoopDispatcher ui;
  TerminalProviderPrompt prompt;
  // Reset so that a stop from an earlier run does not end this one at once.
  g_stop = false;
  ConsoleMainView view(std::cout, [] { g_stop = true; });
  // The desktop program's controller, without a window: the same reports, publishing and
  // LAN answers, no sounds and no program start.
  lk::TMainController controller(view, ui, nullptr, nullptr, nullptr, lk::paths::AppDir());
  const lk::SecretKeys keys = lk::SecretKeys::Load();
  // Called by the controller when it loads its settings. The overrides are applied to a fresh load
  // each time, and server mode is forced, so serve runs whatever role is stored.
  controller.LoadSettings = [&o, &keys] {
    lk::Registry registry(lk::Registry::DefaultFile());
    lk::TTheRegIniFile store(registry);
    lk::TLinkKeeperCfg cfg = lk::LoadConfig(store, keys, lk::NowAsDayNumber());
    const EngineOverrides& v = o.overrides;
    if (v.router) cfg.RouterName = lk::ansi::FromUtf8(*v.router);
    if (v.ip) cfg.RouterIP = lk::ansi::FromUtf8(*v.ip);
    if (v.user) cfg.Username = lk::ansi::FromUtf8(*v.user);
    if (v.password) cfg.RouterPassword = lk::ansi::FromUtf8(*v.password);
    if (v.interval) cfg.RefreshInterval = *v.interval;
    if (o.port) cfg.ServerPort = *o.port;
    cfg.IsClient = false;
    cfg.IsServer = true;
    return cfg;
  };
  // Only what the controller itself records goes back to the store, never the overrides.
  controller.SaveSettings = [&keys](lk::TLinkKeeperCfg& cfg) {
    lk::Registry registry(lk::Registry::DefaultFile());
    lk::TTheRegIniFile store(registry);
    // Reloads the stored settings and copies only the two values the controller records.
    lk::TLinkKeeperCfg stored = lk::LoadConfig(store, keys, lk::NowAsDayNumber());
    stored.LastUploadedIP = cfg.LastUploadedIP;
    stored.LastUpdate = cfg.LastUpdate;
    lk::SaveConfig(store, keys, stored);
  };
  controller.ProviderPrompt = &prompt;
  // Start uses LoadSettings, so the overrides take effect from here on.
  controller.Start();

  const std::string router = controller.Config().RouterName;
  // An inactive engine after Start is reported as a missing or unknown router model, with the same
  // text MakeEngine uses.
  if (!controller.Engine()->Active()) {
    std::cerr << "lkctl serve: "
              << (router.empty() ? std::string("no router model configured; use --router NAME")
                                 : "unknown router model \"" + lk::ansi::ToUtf8(router) + "\"")
              << " (see lkctl routers list)\n";
    return 2;
  }
  // A failure to listen was reported on stderr by the message presenter.
  if (!controller.Server()->Active()) return 1;
  std::cout << "serving on port " << controller.Server()->LocalPort() << std::endl;

  // Installed only once serving has started; a Ctrl+C before this point still ends the process at
  // once.
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  // Runs dispatched work until g_stop is set; the timeout of a year only bounds the wait.
  ui.runUntil([] { return g_stop.load(); }, std::chrono::hours(24 * 365));
  // CloseQuery comes before Shutdown, and Shutdown waits for any router command still running.
  controller.CloseQuery();
  // Waits for a router command a LAN client asked for just before.
  controller.Shutdown();
  return 0;
}

}  // namespace

void RegisterLanCommands(CLI::App& app) {
  // One shared object for status and send, kept alive by their callbacks' captures.
  auto options = std::make_shared<LanOptions>();
  CLI::App* lan = app.add_subcommand("lan", "Talk to a LinkKeeper LAN status server");
  lan->require_subcommand(1);

  CLI::App* status = lan->add_subcommand(
      "status", "Show the server's router status: online flag, IP, router, status lists, flags");
  AddTargetOptions(*status, *options);
  status->add_flag("--json", options->json, "Print one JSON object (for status bars and scripts)");
  status->callback([options] { Status(*options); });

  CLI::App* send = lan->add_subcommand(
      "send", "Send one command and print the reply header. Exit status 0 when it was carried out");
  send->add_option("action", options->action,
                   "connect, disconnect, userdef1, userdef2, userdef3 or a command code")
      ->required();
  AddTargetOptions(*send, *options);
  send->callback([options] { Send(*options); });

  auto serveOptions = std::make_shared<ServeOptions>();
  CLI::App* serve = app.add_subcommand(
      "serve",
      "Poll the router with the stored configuration and serve its status to LAN clients "
      "until Ctrl+C (a headless LAN status server)");
  serve->add_option("--port", serveOptions->port,
                    "Port to serve on (default: the configured server port)");
  AddEngineOptions(*serve, serveOptions->overrides, true);
  // A non-zero result becomes the process exit status.
  serve->callback([serveOptions] {
    const int rc = Serve(*serveOptions);
    if (rc != 0) throw CLI::RuntimeError(rc);
  });
}

}  // namespace lkctl
