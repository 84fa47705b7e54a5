/*
 * Simulates the demo router's web interface as a state machine guarded by one mutex. Handle takes
 * a parsed request and a caller-given time, finishes any due dial-in, collects query and form
 * fields, and checks the session cookie. It then routes the request either to a page renderer or
 * to an action method that changes the WAN phase, the session table, the options or the line
 * values. The renderers are free functions that read only a SimulatorState snapshot, never the
 * simulator's members. Public IPs and line values come from rng_, seeded from the options, while
 * session tokens come from std::random_device.
 */
#include "RouterSimulator.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "engine/RequestText.h"

namespace lkctl {
namespace {

// The same look on every page. No "')" anywhere outside the firmware page's script:
// after a value the evaluation would take it as the value's end.
std::string PageHead(std::string_view title) {
  // Pages declare Windows-1252 to match SimResponse's default content type, and every line ends in
  // CRLF.
  std::string out =
      "<!DOCTYPE html>\r\n"
      "<html>\r\n"
      "<head>\r\n"
      "<meta charset=\"windows-1252\">\r\n"
      "<title>LinkKeeper Demo Router - ";
  out += title;
  out +=
      "</title>\r\n"
      "<style>body{font-family:sans-serif;margin:2em}td{padding:2px 12px}"
      "h1{font-size:140%}h2{font-size:115%}</style>\r\n"
      "</head>\r\n"
      "<body>\r\n"
      "<h1>LinkKeeper Demo Router</h1>\r\n";
  return out;
}

// The links are relative, so they resolve against the directory of the page that holds them.
const char* const kNavigation =
    "<p><a href=\"status.htm\">Internet</a> | <a href=\"line.htm\">DSL line</a> | "
    "<a href=\"firmware.htm\">System</a> | <a href=\"options.htm\">Options</a> | "
    "<a href=\"logout.cgi\">Log out</a></p>\r\n";

const char* const kPageEnd = "</body>\r\n</html>\r\n";

// Integer division truncates toward zero, so the sign is lost when the whole part is 0. Examples:
// 225 gives "22.5", -15 gives whole -1 and frac 5, so "-1.5", and -5 gives whole 0, so the "-" is
// added by hand to make "-0.5".
std::string Tenths(int tenths) {
  const int whole = tenths / 10;
  const int frac = std::abs(tenths % 10);
  return (tenths < 0 && whole == 0 ? "-" : "") + std::to_string(whole) + "." + std::to_string(frac);
}

// Renders one direction as three rows; &nbsp; keeps each number on one line with its unit.
std::string LineTable(const char* heading, const SimLine& line) {
  std::string out = "<h2>";
  out += heading;
  out += "</h2>\r\n<table>\r\n";
  out += "<tr><td>Rate</td><td>" + std::to_string(line.RateKbit) + "&nbsp;kbit/s</td></tr>\r\n";
  out +=
      "<tr><td>Attenuation</td><td>" + Tenths(line.AttenuationTenthDb) + "&nbsp;dB</td></tr>\r\n";
  out +=
      "<tr><td>Noise margin</td><td>" + Tenths(line.NoiseMarginTenthDb) + "&nbsp;dB</td></tr>\r\n";
  out += "</table>\r\n";
  return out;
}

// Text for an HTML page: the few characters with a meaning in markup.
std::string Html(std::string_view text) {
  // Both quote kinds are escaped, so a value can sit in a double-quoted attribute or in the
  // firmware page's single-quoted script string, and a value can never hold "')".
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A short page after an action, back to where the user came from.
std::string MessagePage(std::string_view title, std::string_view message, std::string_view back) {
  // The message is escaped, but back goes into the href as given; all callers pass fixed page
  // names or "", and "" leaves the Back link out.
  std::string out = PageHead(title);
  out += kNavigation;
  out += "<p>" + Html(message) + "</p>\r\n";
  if (!back.empty()) {
    out += "<p><a href=\"" + std::string(back) + "\">Back</a></p>\r\n";
  }
  out += kPageEnd;
  return out;
}

SimResponse Page(int status, std::string body, std::string note) {
  SimResponse r;
  r.Status = status;
  r.Body = std::move(body);
  r.Note = std::move(note);
  return r;
}

SimResponse NotFound(std::string_view path) {
  return Page(404, MessagePage("Not found", "There is no page " + std::string(path) + ".", ""),
              "no such page");
}

SimResponse BadRequest(std::string message) {
  // MessagePage reads message before it is moved into Note; swapping these two steps would leave
  // the page text empty.
  SimResponse r = Page(400, MessagePage("Bad request", message, ""), "");
  r.Note = "bad request: " + std::move(message);
  return r;
}

SimResponse PostOnly() {
  SimResponse r = Page(405, MessagePage("Not allowed", "This page takes a form post.", ""),
                       "wrong method, POST expected");
  // A 405 answer names the allowed method in an Allow header.
  r.Headers.emplace_back("Allow", "POST");
  return r;
}

// Splits on '&' and then on the first '='. A piece without '=' becomes a name with an empty value,
// and empty pieces, as in "a&&b" or a trailing '&', are skipped. Names and values are URL-decoded,
// and repeated names all stay in the multimap.
void AddFields(std::string_view text, std::multimap<std::string, std::string>& fields) {
  while (!text.empty()) {
    const size_t amp = text.find('&');
    const std::string_view piece = text.substr(0, amp);
    if (!piece.empty()) {
      const size_t eq = piece.find('=');
      const std::string_view name = piece.substr(0, eq);
      const std::string_view value =
          eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
      fields.emplace(lk::URLDecodeValue(name), lk::URLDecodeValue(value));
    }
    if (amp == std::string_view::npos) break;
    text.remove_prefix(amp + 1);
  }
}

// Returns a value stored under name, or "" when the name is absent, so an absent field and an
// empty one look the same here; HasField tells them apart.
std::string Field(const std::multimap<std::string, std::string>& fields, const char* name) {
  const auto it = fields.find(name);
  return it == fields.end() ? std::string() : it->second;
}

bool HasField(const std::multimap<std::string, std::string>& fields, const char* name) {
  return fields.count(name) != 0;
}

// Walks the ';'-separated pairs, drops leading blanks and compares names exactly. Example: "a=1;
// sid=abc" with name "sid" gives "abc". The first matching pair wins, and "" comes back when no
// pair matches.
std::string CookieValue(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const size_t semi = header.find(';');
    std::string_view pair = header.substr(0, semi);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    const size_t eq = pair.find('=');
    if (eq != std::string_view::npos && pair.substr(0, eq) == name) {
      return std::string(pair.substr(eq + 1));
    }
    if (semi == std::string_view::npos) break;
    header.remove_prefix(semi + 1);
  }
  return {};
}

// Eight draws, each giving the four hex digits of its low 16 bits, make a 32-character token. The
// draws come from std::random_device, not rng_, so tokens do not follow SimulatorOptions::Seed.
std::string RandomToken() {
  std::random_device device;
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 8; ++i) {
    const unsigned v = device();
    for (int shift = 0; shift < 16; shift += 4) out += kHex[(v >> shift) & 15];
  }
  return out;
}

// The match is a case-insensitive substring test, so "Password", "apikey" and "monkey" all count
// as secret.
bool IsSecretName(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("pass") != std::string::npos || lower.find("token") != std::string::npos ||
         lower.find("key") != std::string::npos;
}

// Accepts 1 to 63 letters, digits and dashes, not starting or ending with a dash: "my-router"
// passes, while "-x", "a_b" and "" fail.
bool ValidHostName(std::string_view name) {
  if (name.empty() || name.size() > 63 || name.front() == '-' || name.back() == '-') {
    return false;
  }
  return std::all_of(name.begin(), name.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0 || c == '-'; });
}

long long SecondsBetween(RouterSimulator::Clock::time_point from,
                         RouterSimulator::Clock::time_point to) {
  // A time before from gives 0 rather than a negative count, and partial seconds are truncated.
  if (to <= from) return 0;
  return std::chrono::duration_cast<std::chrono::seconds>(to - from).count();
}

}  // namespace

// --- pages ---

std::string FormatUptime(long long seconds) {
  // Negative input is shown as "0:00:00". Other examples: 59 gives "0:00:59" and 3600 gives
  // "1:00:00".
  if (seconds < 0) seconds = 0;
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return buffer;
}

// Only Online shows "Connected" and an IP; Connecting shows "Disconnected" plus a wait row. The
// button offers Connect only when Offline, so during a dial-in it offers Disconnect.
std::string RenderStatusPage(const SimulatorState& state) {
  const bool online = state.Phase == WanPhase::Online;
  std::string out = PageHead("Internet");
  out += kNavigation;
  out += "<h2>Internet connection</h2>\r\n<table>\r\n";
  out += "<tr><td>State</td><td><span id=\"wanstate\">";
  out += online ? "Connected" : "Disconnected";
  out += "</span></td></tr>\r\n";
  if (state.Phase == WanPhase::Connecting) {
    out += "<tr><td></td><td>Dialling in, please wait...</td></tr>\r\n";
  }
  out += "<tr><td>Public IP address</td><td><span id=\"wanip\">";
  out += online ? Html(state.PublicIP) : "-";
  out += "</span></td></tr>\r\n";
  if (online) {
    out += "<tr><td>Connected for</td><td>" + FormatUptime(state.OnlineSeconds) + "</td></tr>\r\n";
  }
  out += "</table>\r\n";
  out += "<form method=\"post\" action=\"connect.cgi\">";
  if (state.Phase == WanPhase::Offline) {
    out +=
        "<input type=\"hidden\" name=\"action\" value=\"connect\">"
        "<input type=\"submit\" value=\"Connect\">";
  } else {
    out +=
        "<input type=\"hidden\" name=\"action\" value=\"disconnect\">"
        "<input type=\"submit\" value=\"Disconnect\">";
  }
  out += "</form>\r\n";
  out += kPageEnd;
  return out;
}

std::string RenderLinePage(const SimulatorState& state) {
  std::string out = PageHead("DSL line");
  out += kNavigation;
  out += LineTable("Downstream", state.Down);
  out += LineTable("Upstream", state.Up);
  out += "<p>Line mode: <b>";
  // Blanks inside a value are written as entities, as routers often do.
  std::string mode = Html(state.LineMode);
  // The search resumes at p, which now holds the '&' of "&nbsp;", and entities contain no blanks.
  // Example: "ADSL2+ Annex B" becomes "ADSL2+&nbsp;Annex&nbsp;B".
  for (size_t p = mode.find(' '); p != std::string::npos; p = mode.find(' ', p)) {
    mode.replace(p, 1, "&nbsp;");
  }
  out += mode;
  out += "</b></p>\r\n";
  out += kPageEnd;
  return out;
}

std::string RenderFirmwarePage(const SimulatorState& state) {
  std::string out = PageHead("System");
  out += kNavigation;
  // The script stands before the table: its "')" ends the uptime value, and must not
  // follow the table's values.
  out += "<p><script>document.write('Uptime: " + FormatUptime(state.UptimeSeconds) +
         "')</script></p>\r\n";
  out += "<table>\r\n";
  // The firmware value is framed by &nbsp;, so a reader of this page has to strip those entities
  // from it.
  out += "<tr><td>Firmware version</td><td>&nbsp;" + Html(state.Firmware) + "&nbsp;</td></tr>\r\n";
  out += "<tr><td>Hardware version</td><td>" + Html(state.Hardware) + "</td></tr>\r\n";
  out += "<tr><td>Serial number</td><td>" + Html(state.Serial) + "</td></tr>\r\n";
  out += "</table>\r\n";
  // The hidden fields carry action=reboot and confirm=1, the two values System demands.
  out +=
      "<form method=\"post\" action=\"system.cgi\"><input type=\"hidden\" name=\"action\" "
      "value=\"reboot\"><input type=\"hidden\" name=\"confirm\" value=\"1\">"
      "<input type=\"submit\" value=\"Restart\"></form>\r\n";
  out += kPageEnd;
  return out;
}

std::string RenderOptionsPage(const SimulatorState& state) {
  // data-state repeats the checkbox state as text: "checked" or empty.
  const auto box = [](const char* name, bool on, const char* label) {
    std::string s = "<p><label><input type=\"checkbox\" name=\"";
    s += name;
    s += on ? "\" data-state=\"checked\" checked> " : "\" data-state=\"\"> ";
    s += label;
    s += "</label></p>\r\n";
    return s;
  };
  std::string out = PageHead("Options");
  out += kNavigation;
  out += "<form method=\"post\" action=\"options.cgi\">\r\n";
  out += "<p><label>Host name <input type=\"text\" name=\"hostname\" value=\"" +
         Html(state.HostName) + "\"></label></p>\r\n";
  out += box("autoconnect", state.AutoConnect, "Connect automatically");
  out += box("wlan", state.Wlan, "Wireless LAN");
  out += "<p><input type=\"submit\" value=\"Save\"></p>\r\n</form>\r\n";
  // A plain GET link; Handle sends /wlan.cgi to WlanAction without a method check, so this works.
  out += "<p><a href=\"wlan.cgi?action=toggle\">Switch the wireless LAN on or off</a></p>\r\n";
  out += kPageEnd;
  return out;
}

std::string RenderLoginPage(std::string_view message) {
  std::string out = PageHead("Login");
  out += "<p>" + Html(message) + "</p>\r\n";
  out +=
      "<form method=\"post\" action=\"login.cgi\">\r\n"
      "<p><label>User name <input type=\"text\" name=\"username\"></label></p>\r\n"
      "<p><label>Password <input type=\"password\" name=\"password\"></label></p>\r\n"
      "<p><input type=\"submit\" value=\"Log in\"></p>\r\n"
      "</form>\r\n";
  out += kPageEnd;
  return out;
}

// Keeps the path and each query piece in order. It decodes a piece's name only to test it, then
// writes the name as sent followed by "***". Example: "/dsl.cgi" with "action=resync&token=ab12"
// gives "/dsl.cgi?action=resync&token=***". Pieces without '=', including empty ones, are copied
// unchanged.
std::string LogTarget(std::string_view path, std::string_view query) {
  std::string out(path);
  if (query.empty()) return out;
  out += '?';
  bool first = true;
  while (true) {
    const size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    const size_t eq = piece.find('=');
    if (!first) out += '&';
    first = false;
    if (eq != std::string_view::npos && IsSecretName(lk::URLDecodeValue(piece.substr(0, eq)))) {
      out += piece.substr(0, eq + 1);
      out += "***";
    } else {
      out += piece;
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return out;
}

// --- the simulated router ---

RouterSimulator::RouterSimulator(SimulatorOptions options, Clock::time_point now)
    : options_(std::move(options)), rng_(options_.Seed), booted_at_(now) {
  // What the demo definition sends: the request language's macro over the password.
  resync_token_ = lk::ExpandMD5Macros("MD5PasswordL(" + options_.Password + ")");
  // Starting online sets connected_at_ to construction time, so OnlineSeconds counts from there.
  if (!options_.StartOffline) {
    phase_ = WanPhase::Online;
    connected_at_ = now;
    ip_ = NewPublicIP();
  }
}

// Draws host 1 to 254 and draws again while the address equals the previous one. This way every
// new connection gets a different address, and with a fixed Seed the sequence repeats.
std::string RouterSimulator::NewPublicIP() {
  // TEST-NET-3 (RFC 5737): documentation addresses, never a real host.
  std::uniform_int_distribution<int> host(1, 254);
  std::string ip;
  do {
    ip = "203.0.113." + std::to_string(host(rng_));
  } while (ip == last_ip_);
  last_ip_ = ip;
  return ip;
}

void RouterSimulator::Advance(Clock::time_point now) {
  // This is the only place where Connecting turns Online, and it only runs when State or Handle is
  // called at or after connected_at_. That field then becomes the start of the online period.
  if (phase_ == WanPhase::Connecting && now >= connected_at_) {
    phase_ = WanPhase::Online;
    ip_ = NewPublicIP();
  }
}

// connected_at_ holds the dial's end. Example: with ConnectDelay 2000 ms at time t, the phase
// turns Online at t+2s, and OnlineSeconds counts from t+2s.
void RouterSimulator::StartConnecting(Clock::time_point now) {
  phase_ = WanPhase::Connecting;
  ip_.clear();
  connected_at_ = now + options_.ConnectDelay;
}

void RouterSimulator::Disconnect() {
  phase_ = WanPhase::Offline;
  ip_.clear();
}

// Downstream becomes 16000 - 32*(0..62), so 14016 to 16000 kbit/s. Upstream becomes 1184 -
// 32*(0..5), so 1024 to 1184. The noise margins land within ±1.5 dB of 9.8 and 11.0 dB, and
// attenuation stays unchanged.
void RouterSimulator::Resync() {
  std::uniform_int_distribution<int> steps(0, 62);
  std::uniform_int_distribution<int> margin(-15, 15);
  down_.RateKbit = 16000 - 32 * steps(rng_);
  up_.RateKbit = 1184 - 32 * (steps(rng_) % 6);
  down_.NoiseMarginTenthDb = 98 + margin(rng_);
  up_.NoiseMarginTenthDb = 110 + margin(rng_);
}

SimulatorState RouterSimulator::Snapshot(Clock::time_point now) const {
  // LineMode, Firmware, Hardware and Serial keep SimulatorState's defaults, because the simulator
  // holds no members for them.
  SimulatorState s;
  s.Phase = phase_;
  s.PublicIP = phase_ == WanPhase::Online ? ip_ : std::string();
  s.UptimeSeconds = SecondsBetween(booted_at_, now);
  s.OnlineSeconds = phase_ == WanPhase::Online ? SecondsBetween(connected_at_, now) : 0;
  s.HostName = host_name_;
  s.AutoConnect = auto_connect_;
  s.Wlan = wlan_;
  s.Down = down_;
  s.Up = up_;
  return s;
}

SimulatorState RouterSimulator::State(Clock::time_point now) {
  // The lock makes State and Handle exclusive; Advance and Snapshot rely on the caller holding it.
  std::lock_guard lock(mutex_);
  Advance(now);
  return Snapshot(now);
}

// A session idle longer than kSessionIdle is erased on first sight. Each successful check moves
// its last-use time to now, so the 15 minutes count from the latest request.
bool RouterSimulator::ValidSession(const std::string& token, Clock::time_point now) {
  const auto it = sessions_.find(token);
  if (it == sessions_.end()) return false;
  if (now - it->second > kSessionIdle) {
    sessions_.erase(it);
    return false;
  }
  it->second = now;
  return true;
}

std::string RouterSimulator::OpenSession(const std::string& existing, Clock::time_point now) {
  // A client that logs in again with its session keeps it (the poller logs in before
  // every page).
  if (!existing.empty() && ValidSession(existing, now)) return existing;
  // When the table is full, the least recently used session is evicted before the new one is
  // added, so the table never exceeds kMaxSessions.
  if (sessions_.size() >= kMaxSessions) {
    const auto oldest =
        std::min_element(sessions_.begin(), sessions_.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    sessions_.erase(oldest);
  }
  std::string token = RandomToken();
  sessions_[token] = now;
  return token;
}

SimResponse RouterSimulator::Handle(const SimRequest& request, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  // Advance runs before routing, so a dial-in that ended since the last call already shows on this
  // request's page.
  Advance(now);

  Fields fields;
  AddFields(request.Query, fields);
  // Query fields go in first, and a POST body adds to them under the same names.
  if (request.Method == "POST") AddFields(request.Body, fields);
  const std::string& path = request.Path;
  const std::string token = CookieValue(request.Cookie, kSessionCookie);

  if (path == "/" || path == "/index.htm") {
    // ValidSession also refreshes the session here, even though only a redirect follows.
    if (ValidSession(token, now)) {
      SimResponse r = Page(302, MessagePage("Internet", "Moved", "status.htm"), "to status.htm");
      r.Headers.emplace_back("Location", "status.htm");
      return r;
    }
    return Page(200, RenderLoginPage("Please log in."), "login page");
  }
  // The login page, login.cgi and logout.cgi are reachable without a session.
  if (path == "/login.htm") return Page(200, RenderLoginPage("Please log in."), "login page");
  if (path == "/login.cgi") return Login(request, fields, now);
  if (path == "/logout.cgi") return Logout(request);

  static const char* const kKnown[] = {"/status.htm",  "/line.htm",    "/firmware.htm",
                                       "/options.htm", "/connect.cgi", "/system.cgi",
                                       "/wlan.cgi",    "/dsl.cgi",     "/options.cgi"};
  // Unknown paths are answered 404 before the session check, so a client without a session still
  // learns the page does not exist.
  if (std::find(std::begin(kKnown), std::end(kKnown), path) == std::end(kKnown)) {
    return NotFound(path);
  }
  if (!ValidSession(token, now)) {
    return Page(403,
                RenderLoginPage("You are not logged in, or your session has ended. Please "
                                "log in."),
                token.empty() ? "not logged in: 403 with the login page"
                              : "unknown or ended session: 403 with the login page");
  }

  // Page renderers read this snapshot, while the action methods below change members directly.
  const SimulatorState state = Snapshot(now);
  if (path == "/status.htm") {
    // "online " ends in a blank so the note reads "online 203.0.113.x"; in the other phases
    // PublicIP is empty.
    const char* phase = state.Phase == WanPhase::Online       ? "online "
                        : state.Phase == WanPhase::Connecting ? "connecting"
                                                              : "offline";
    return Page(200, RenderStatusPage(state), std::string(phase) + state.PublicIP);
  }
  if (path == "/line.htm") return Page(200, RenderLinePage(state), "line values");
  if (path == "/firmware.htm") return Page(200, RenderFirmwarePage(state), "system values");
  if (path == "/options.htm") return Page(200, RenderOptionsPage(state), "options");
  if (path == "/connect.cgi") {
    return request.Method == "POST" ? Connect(fields, now) : PostOnly();
  }
  if (path == "/system.cgi") {
    return request.Method == "POST" ? System(fields, now) : PostOnly();
  }
  if (path == "/dsl.cgi") {
    return request.Method == "POST" ? DslAction(fields, now) : PostOnly();
  }
  if (path == "/options.cgi") {
    return request.Method == "POST" ? SaveOptions(fields) : PostOnly();
  }
  // Only "/wlan.cgi" can reach this line, since every other path in kKnown has returned above.
  return WlanAction(fields);  // "/wlan.cgi": a link in the page, so GET works too
}

SimResponse RouterSimulator::Login(const SimRequest& request, const Fields& fields,
                                   Clock::time_point now) {
  // A GET carrying username in its query is checked like a POST; a GET without it just gets the
  // form.
  if (request.Method != "POST" && !HasField(fields, "username")) {
    return Page(200, RenderLoginPage("Please log in."), "login page");
  }
  if (Field(fields, "username") != options_.User ||
      Field(fields, "password") != options_.Password) {
    // Wrong credentials still answer 200, with a message on the login form.
    return Page(200, RenderLoginPage("Wrong user name or password. Please try again."),
                "login failed: wrong user name or password");
  }
  const std::string existing = CookieValue(request.Cookie, kSessionCookie);
  const std::string token = OpenSession(existing, now);
  std::string body = PageHead("Login");
  body += "<meta http-equiv=\"refresh\" content=\"0; url=status.htm\">\r\n";
  body += kNavigation;
  body += "<p>You are logged in. <a href=\"status.htm\">Continue</a></p>\r\n";
  body += kPageEnd;
  SimResponse r = Page(200, std::move(body),
                       token == existing ? "login ok, session kept" : "login ok, new session");
  r.Headers.emplace_back("Set-Cookie",
                         std::string(kSessionCookie) + "=" + token + "; Path=/; HttpOnly");
  return r;
}

SimResponse RouterSimulator::Logout(const SimRequest& request) {
  // erase on an empty or unknown token removes nothing, so logging out without a session still
  // succeeds. Max-Age=0 tells the browser to drop the cookie.
  const bool ended = sessions_.erase(CookieValue(request.Cookie, kSessionCookie)) != 0;
  SimResponse r = Page(200, RenderLoginPage("You have logged out."),
                       ended ? "logged out, session ended" : "logged out (there was no session)");
  r.Headers.emplace_back("Set-Cookie", std::string(kSessionCookie) + "=; Path=/; Max-Age=0");
  return r;
}

SimResponse RouterSimulator::Connect(const Fields& fields, Clock::time_point now) {
  const std::string action = Field(fields, "action");
  // connect only starts from Offline; disconnect works from any phase and cancels a dial-in that
  // is still running.
  if (action == "connect") {
    if (phase_ != WanPhase::Offline) {
      return Page(200, MessagePage("Internet", "The connection is already up.", "status.htm"),
                  "connect: already connected");
    }
    StartConnecting(now);
    return Page(200, MessagePage("Internet", "Dialling in...", "status.htm"),
                "connect: dialling in");
  }
  if (action == "disconnect") {
    const bool was = phase_ != WanPhase::Offline;
    Disconnect();
    return Page(200, MessagePage("Internet", "Disconnected.", "status.htm"),
                was ? "disconnect: disconnected" : "disconnect: was not connected");
  }
  return BadRequest("connect.cgi: action must be connect or disconnect");
}

SimResponse RouterSimulator::System(const Fields& fields, Clock::time_point now) {
  if (Field(fields, "action") != "reboot") {
    return BadRequest("system.cgi: action must be reboot");
  }
  if (Field(fields, "confirm") != "1") {
    return BadRequest("system.cgi: a restart needs confirm=1");
  }
  // A restart resets uptime and ends every session. It keeps options and line values, then dials
  // or stays offline according to auto_connect_.
  booted_at_ = now;
  sessions_.clear();
  if (auto_connect_) {
    StartConnecting(now);
  } else {
    Disconnect();
  }
  return Page(200, MessagePage("System", "The router restarts. Please log in again.", "login.htm"),
              auto_connect_ ? "restart: sessions ended, dialling in again"
                            : "restart: sessions ended, staying offline (no automatic connect)");
}

SimResponse RouterSimulator::WlanAction(const Fields& fields) {
  const std::string action = Field(fields, "action");
  // toggle flips the state and on/off set it; any other value changes nothing and gets 400.
  if (action == "toggle") {
    wlan_ = !wlan_;
  } else if (action == "on" || action == "off") {
    wlan_ = action == "on";
  } else {
    return BadRequest("wlan.cgi: action must be toggle, on or off");
  }
  return Page(
      200,
      MessagePage("Options", wlan_ ? "Wireless LAN is on." : "Wireless LAN is off.", "options.htm"),
      wlan_ ? "wireless LAN on" : "wireless LAN off");
}

SimResponse RouterSimulator::DslAction(const Fields& fields, Clock::time_point now) {
  if (Field(fields, "action") != "resync") return BadRequest("dsl.cgi: action must be resync");
  // The token must equal resync_token_ exactly, so an upper-case MD5 is refused.
  if (Field(fields, "token") != resync_token_) {
    return Page(403, MessagePage("DSL line", "Invalid token.", "line.htm"),
                "resync refused: wrong token");
  }
  Resync();
  // After new line values, any phase other than Offline dials again. That clears the IP, and
  // NewPublicIP then gives a different one.
  const bool redial = phase_ != WanPhase::Offline;
  if (redial) StartConnecting(now);
  return Page(200, MessagePage("DSL line", "The line is resynchronising.", "line.htm"),
              redial ? "resync: new line values, dialling in again" : "resync: new line values");
}

SimResponse RouterSimulator::SaveOptions(const Fields& fields) {
  const std::string name = Field(fields, "hostname");
  // The host name is checked before anything is stored, so a bad name leaves every option
  // unchanged.
  if (!ValidHostName(name)) {
    return BadRequest("options.cgi: the host name takes 1 to 63 letters, digits and dashes");
  }
  host_name_ = name;
  // A browser sends a checkbox only when it is ticked.
  auto_connect_ = HasField(fields, "autoconnect");
  wlan_ = HasField(fields, "wlan");
  return Page(200, MessagePage("Options", "Saved.", "options.htm"), "options saved");
}

}  // namespace lkctl
