// lkctl lan status|send: talks to a LinkKeeper LAN status server.
#include <charconv>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Commands.h"
#include "TerminalText.h"
#include "EngineSetup.h"
#include "lan/LanExchange.h"
#include "lan/LanProtocol.h"
#include "lan/TLKServer.h"
#include "platform/Ansi.h"
#include "platform/Registry.h"
#include "shell/DayNumber.h"
#include "shell/LinkKeeperConfig.h"
#include "shell/SecretKeys.h"
#include "shell/TTheRegIniFile.h"

namespace lkctl {
namespace {

struct LanOptions {
  std::optional<std::string> host;
  std::optional<int> port;
  bool json = false;
  std::string action;
};

[[noreturn]] void Fail(const std::string& message, int code = 1) {
  std::cerr << "lkctl lan: " << message << "\n";
  throw CLI::RuntimeError(code);
}

// Host and port not given come from the client settings of the stored configuration.
std::pair<std::string, uint16_t> Target(const LanOptions& o) {
  std::string host = o.host.value_or("");
  int port = o.port.value_or(0);
  if (!o.host || !o.port) {
    lk::Registry registry(lk::Registry::DefaultFile());
    lk::TTheRegIniFile store(registry);
    std::string note;
    const lk::SecretKeys keys = lk::SecretKeys::Load(&note);
    const lk::TLinkKeeperCfg cfg = lk::LoadConfig(store, keys, lk::NowAsDayNumber());
    if (!o.host) host = lk::ansi::ToUtf8(cfg.LANComputerName);
    if (!o.port) port = cfg.ClientPort;
  }
  if (host.empty()) host = "127.0.0.1";
  if (port <= 0 || port > 65535) Fail("port " + std::to_string(port) + " is out of range", 2);
  return {host, static_cast<uint16_t>(port)};
}

lk::lan::TExchangeResult Exchange(const LanOptions& o, uint32_t command) {
  const auto [host, port] = Target(o);
  lk::lan::TExchangeResult r = lk::lan::LanExchange(host, port, command);
  if (!r.Ok) Fail(host + ":" + std::to_string(port) + ": " + r.ErrorText);
  return r;
}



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
  if (r.Header.Status != 1) Fail("the server answered status " + std::to_string(r.Header.Status));
  const auto infos = lk::lan::DecodeStatusBlock(r.Payload);
  if (!infos) Fail("the server's status block is malformed");
  PrintStatus(*infos, o.json);
}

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
  if (!r.Payload.empty() && command != lk::lan::cmdGetAllInfos) {
    std::cout << "data: " << Printable(r.Payload) << "\n";
  }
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

std::atomic<bool> g_stop{false};
void OnStopSignal(int) { g_stop = true; }

std::string ListText(const lk::TKeyList& list) {
  std::string text;
  for (const auto& [name, value] : list.Pairs()) {
    if (!text.empty()) text += "\r\n";
    text += name + "=" + value;
  }
  return text;
}

int Serve(const ServeOptions& o) {
  auto run = MakeEngine(o.overrides, "serve");
  lk::TLinkKeeper& engine = *run->engine;
  lk::TLKServer server(run->ui);
  int port = o.port.value_or(0);
  if (!o.port) {
    lk::Registry registry(lk::Registry::DefaultFile());
    lk::TTheRegIniFile store(registry);
    const lk::TLinkKeeperCfg cfg =
        lk::LoadConfig(store, lk::SecretKeys::Load(), lk::NowAsDayNumber());
    port = cfg.ServerPort;
  }

  // The snapshot is built on the UI thread from the engine's reports and handed to the
  // server at the end of each cycle.
  lk::TAllRouterInfos status;
  if (engine.RouterIndex() >= 0 && engine.RouterIndex() < engine.Routers().Count()) {
    status.RouterName = engine.Routers().Entry(engine.RouterIndex()).Name;
  }
  engine.OnStatus1 = [&](void*, bool online, const std::string& ip, bool) {
    status.Online = online;
    status.IP = ip;
  };
  engine.OnStatus2 = [&](void*, const lk::TKeyList& l) { status.StatusText1 = ListText(l); };
  engine.OnStatus3 = [&](void*, const lk::TKeyList& l) { status.StatusText2 = ListText(l); };
  engine.OnStatus4 = [&](void*, const lk::TKeyList& l) { status.StatusText3 = ListText(l); };
  engine.OnError = [&](void*, int32_t, int32_t) {
    std::cerr << "lkctl serve: the router did not answer as expected\n";
  };
  engine.OnCycleDone = [&](void*) {
    status.CanGoOnline = engine.CanGoOnline();
    status.CanGoOffline = engine.CanGoOffline();
    status.CanUserDef1 = engine.CanUserDef1();
    status.CanUserDef2 = engine.CanUserDef2();
    status.CanUserDef3 = engine.CanUserDef3();
    server.SetStatus(status);
    std::cout << "status: " << (status.Online ? "online" : "offline")
              << (status.IP.empty() ? "" : ", IP " + lk::ansi::ToUtf8(status.IP)) << std::endl;
  };
  server.OnClientConnected = [](lk::TLKServer& s) {
    std::cout << s.ClientCount() << " clients connected" << std::endl;
  };
  server.OnClientDisconnected = server.OnClientConnected;
  server.OnAction = [&](uint32_t command) {
    std::cout << "action: " << lk::lan::CommandName(command) << std::endl;
    switch (command) {
      case lk::lan::cmdGoOnline:
        engine.GoOnline();
        break;
      case lk::lan::cmdGoOffline:
        engine.GoOffline();
        break;
      case lk::lan::cmdUserDef1:
        engine.UserDefFunction1();
        break;
      case lk::lan::cmdUserDef2:
        engine.UserDefFunction2();
        break;
      case lk::lan::cmdUserDef3:
        engine.UserDefFunction3();
        break;
      default:
        break;
    }
  };
  server.SetPort(port);
  server.SetActive(true);  // a failure is reported on stderr by the message presenter
  if (!server.Active()) return 1;
  std::cout << "serving on port " << server.LocalPort() << std::endl;

  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  engine.SetActive(true);
  run->ui.runUntil([] { return g_stop.load(); }, std::chrono::hours(24 * 365));
  server.SetActive(false);
  engine.SetActive(false);
  run->ui.shutdown();  // workers may be waiting on us: let them go before joining
  run->engine.reset();
  return 0;
}

}  // namespace

void RegisterLanCommands(CLI::App& app) {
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
  serve->callback([serveOptions] {
    const int rc = Serve(*serveOptions);
    if (rc != 0) throw CLI::RuntimeError(rc);
  });
}

}  // namespace lkctl
