#pragma once
// The "LinkKeeper Demo Router" (data/routers/linkkeeper-demo-router.ini) as a state
// machine with its web pages, without sockets: `lkctl simulate` feeds it the requests
// it receives, tests feed it requests directly. Time is passed in, so tests need no
// clock.
//
// The web interface: login.htm / login.cgi (HTML form login, a session cookie),
// logout.cgi, and behind the login status.htm, line.htm, firmware.htm, options.htm,
// connect.cgi (action=connect|disconnect), system.cgi (action=reboot&confirm=1),
// wlan.cgi (action=toggle|on|off), dsl.cgi (action=resync&token=lower-case MD5 of the
// password) and options.cgi (the options form). A page asked for without a valid
// session is answered 403 with the login page, as many routers do, so a poll without
// a working login shows up as an error rather than as a page without markers.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lkctl {

enum class WanPhase {
  Offline,
  Connecting,  // dialling in; the status page still says "Disconnected"
  Online,
};

// One direction of the DSL line.
struct SimLine {
  int RateKbit = 0;
  int AttenuationTenthDb = 0;  // 225 = 22.5 dB
  int NoiseMarginTenthDb = 0;
};

// What the pages show at one moment.
struct SimulatorState {
  WanPhase Phase = WanPhase::Offline;
  std::string PublicIP;         // empty unless online
  long long UptimeSeconds = 0;  // since start or reboot
  long long OnlineSeconds = 0;  // of the current connection
  std::string HostName = "demo-router";
  bool AutoConnect = true;
  bool Wlan = false;
  SimLine Down{16000, 225, 98};
  SimLine Up{1184, 121, 110};
  std::string LineMode = "ADSL2+ Annex B";
  std::string Firmware = "2.00.17";
  std::string Hardware = "B1";
  std::string Serial = "LKD-0042-1337";
};

// The pages, rendered from a state. Windows-1252 text (ASCII in practice).
std::string RenderStatusPage(const SimulatorState& state);
std::string RenderLinePage(const SimulatorState& state);
std::string RenderFirmwarePage(const SimulatorState& state);
std::string RenderOptionsPage(const SimulatorState& state);
// The login form with a message above it.
std::string RenderLoginPage(std::string_view message);
// "H:MM:SS", hours not wrapped: 274375 -> "76:12:55".
std::string FormatUptime(long long seconds);

struct SimRequest {
  std::string Method;  // "GET", "POST", ...
  std::string Path;    // decoded, with its leading "/"
  std::string Query;   // as sent, without "?"
  std::string Body;    // a form-encoded body for POST
  std::string Cookie;  // the Cookie header
};

struct SimResponse {
  int Status = 200;
  std::string ContentType = "text/html; charset=windows-1252";
  std::string Body;
  std::vector<std::pair<std::string, std::string>> Headers;
  // What the simulator made of the request, for its log line. Never holds a secret.
  std::string Note;
};

// The request target for a log line, with the values of fields that look like secrets
// (a name holding "pass", "token" or "key", any case) shown as "***".
std::string LogTarget(std::string_view path, std::string_view query);

struct SimulatorOptions {
  std::string User = "admin";
  std::string Password = "admin";
  bool StartOffline = false;
  uint64_t Seed = 0;  // public IPs and line values
  std::chrono::milliseconds ConnectDelay{2000};
};

class RouterSimulator {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr const char* kSessionCookie = "sid";
  static constexpr std::chrono::minutes kSessionIdle{15};
  static constexpr size_t kMaxSessions = 64;

  RouterSimulator(SimulatorOptions options, Clock::time_point now);

  // Thread-safe: the server calls it from several threads.
  SimResponse Handle(const SimRequest& request, Clock::time_point now);
  SimulatorState State(Clock::time_point now);

  // The dsl.cgi token the demo definition sends: MD5PasswordL of the password.
  const std::string& ResyncToken() const { return resync_token_; }

 private:
  using Fields = std::multimap<std::string, std::string>;

  void Advance(Clock::time_point now);
  SimulatorState Snapshot(Clock::time_point now) const;
  std::string NewPublicIP();
  void StartConnecting(Clock::time_point now);
  void Disconnect();
  void Resync();

  bool ValidSession(const std::string& token, Clock::time_point now);
  std::string OpenSession(const std::string& existing, Clock::time_point now);

  SimResponse Login(const SimRequest& request, const Fields& fields, Clock::time_point now);
  SimResponse Logout(const SimRequest& request);
  SimResponse Connect(const Fields& fields, Clock::time_point now);
  SimResponse System(const Fields& fields, Clock::time_point now);
  SimResponse WlanAction(const Fields& fields);
  SimResponse DslAction(const Fields& fields, Clock::time_point now);
  SimResponse SaveOptions(const Fields& fields);

  std::mutex mutex_;
  SimulatorOptions options_;
  std::string resync_token_;
  std::mt19937_64 rng_;

  WanPhase phase_ = WanPhase::Offline;
  Clock::time_point connected_at_{};  // when Online began, or when Connecting ends
  Clock::time_point booted_at_{};
  std::string ip_;
  std::string last_ip_;
  std::string host_name_ = "demo-router";
  bool auto_connect_ = true;
  bool wlan_ = false;
  SimLine down_{16000, 225, 98};
  SimLine up_{1184, 121, 110};

  std::map<std::string, Clock::time_point> sessions_;  // token -> last use
};

}  // namespace lkctl
