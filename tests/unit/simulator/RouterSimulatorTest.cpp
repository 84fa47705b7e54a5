// The router simulator against the Demo Router definition it serves: its pages are
// evaluated with the engine's evaluation, and its requests are built from the
// definition's request texts with the engine's helpers, as the program sends them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RouterSimulator.h"
#include "engine/PageEvaluation.h"
#include "engine/RequestText.h"
#include "engine/RouterDefinitionText.h"
#include "engine/TIdPostFormDataStream.h"
#include "engine/TextUtils.h"

namespace lkctl {
namespace {

namespace fs = std::filesystem;
using Clock = RouterSimulator::Clock;
using namespace std::chrono_literals;

// Passed to EvaluatePage as the value for a ticked box; the option tests expect it back in the
// lists.
constexpr const char* kActive = "active";

const lk::TRouterEntry& DemoRouter() {
  // Parsed once, on first use, by a function-local static. If the file fails to parse or holds
  // other than one definition, a test failure is recorded and an empty entry is returned. The
  // tests then fail on their own expectations instead of crashing.
  static const lk::TRouterEntry entry = [] {
    const char* source = std::getenv("LK_SOURCE_DIR");
    // ctest sets LK_SOURCE_DIR; a direct run finds the tree from this file.
    const fs::path root =
        source ? fs::path(source) : fs::path(__FILE__).parent_path() / ".." / ".." / "..";
    // Binary mode hands the file's bytes, line endings included, to the parser unchanged.
    std::ifstream in(root / "data" / "routers" / "linkkeeper-demo-router.ini", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<lk::TRouterDefinition> defs;
    lk::TRouterTextError error;
    if (!lk::ParseRouterDefinitions(text.str(), defs, error) || defs.size() != 1) {
      ADD_FAILURE() << "demo definition: line " << error.Line << ": " << error.Message;
      return lk::TRouterEntry{};
    }
    return defs[0].Entry;
  }();
  return entry;
}

// As the polling thread hands a fetched page over: line breaks are gone.
lk::TEvaluation Evaluate(lk::TPollStage stage, const std::string& page) {
  return lk::EvaluatePage(stage, lk::RemoveLineBreaks(page), DemoRouter(), kActive);
}

std::vector<lk::TKeyList::Pair> Values(const lk::TEvaluation& e) { return e.List.Pairs(); }

// --- pages against the definition's markers ---

struct StatusCase {
  const char* name;
  WanPhase phase;
  bool online;
  const char* ip;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class SimulatorStatusPage : public ::testing::TestWithParam<StatusCase> {};

// Every phase is rendered with the same public address. Only the online phase is expected to
// report it; offline and connecting give an empty IP.
TEST_P(SimulatorStatusPage, EvaluatesToItsState) {
  SimulatorState state;
  state.Phase = GetParam().phase;
  state.PublicIP = "203.0.113.45";
  const lk::TEvaluation e = Evaluate(lk::psStatus1, RenderStatusPage(state));
  EXPECT_EQ(e.Report, lk::erStatus1);
  EXPECT_EQ(e.Online, GetParam().online);
  EXPECT_EQ(e.IP, GetParam().ip);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, SimulatorStatusPage,
    ::testing::Values(StatusCase{"Online", WanPhase::Online, true, "203.0.113.45"},
                      StatusCase{"Offline", WanPhase::Offline, false, ""},
                      // Dialling in is not online yet.
                      StatusCase{"Connecting", WanPhase::Connecting, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimulatorPages, LinePageGivesEachDirectionItsOwnValues) {
  SimulatorState state;
  // Each direction holds a rate and two values in tenths of a dB, so 301 becomes "30.1 dB" and 87
  // becomes "8.7 dB". The evaluation interleaves the directions.
  state.Down = {14016, 301, 87};
  state.Up = {1024, 155, 123};
  const lk::TEvaluation e = Evaluate(lk::psStatus2, RenderLinePage(state));
  EXPECT_EQ(e.Report, lk::erStatus2);
  const std::vector<lk::TKeyList::Pair> expected = {
      {"Downstream rate", "14016 kbit/s"},   {"Upstream rate", "1024 kbit/s"},
      {"Downstream attenuation", "30.1 dB"}, {"Upstream attenuation", "15.5 dB"},
      {"Downstream noise margin", "8.7 dB"}, {"Upstream noise margin", "12.3 dB"},
      {"Line mode", "ADSL2+ Annex B"},
  };
  EXPECT_EQ(Values(e), expected);
}

TEST(SimulatorPages, FirmwarePageEndsTheUptimeAtTheScript) {
  SimulatorState state;
  // 76 × 3600 + 12 × 60 + 55 = 274375 s; the hours are not folded into days.
  state.UptimeSeconds = 76 * 3600 + 12 * 60 + 55;
  const lk::TEvaluation e = Evaluate(lk::psStatus3, RenderFirmwarePage(state));
  const std::vector<lk::TKeyList::Pair> expected = {
      {"Uptime", "76:12:55"},
      {"Firmware version", "2.00.17"},
      {"Hardware version", "B1"},
      {"Serial number", "LKD-0042-1337"},
  };
  EXPECT_EQ(Values(e), expected);
}

struct OptionsCase {
  const char* name;
  bool autoConnect;
  bool wlan;
  std::vector<lk::TKeyList::Pair> expected;
};

void PrintTo(const OptionsCase& c, std::ostream* os) { *os << c.name; }

class SimulatorOptionsPage : public ::testing::TestWithParam<OptionsCase> {};

// A ticked box is listed with kActive. An unticked one is left out of the list, not given an empty
// value; the host name appears in every row.
TEST_P(SimulatorOptionsPage, TickedBoxesAreActiveAndOthersLeftOut) {
  SimulatorState state;
  state.HostName = "lab-7";
  state.AutoConnect = GetParam().autoConnect;
  state.Wlan = GetParam().wlan;
  EXPECT_EQ(Values(Evaluate(lk::psStatus4, RenderOptionsPage(state))), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, SimulatorOptionsPage,
    ::testing::Values(
        OptionsCase{
            "AutoOnly", true, false, {{"Host name", "lab-7"}, {"Automatic connect", kActive}}},
        OptionsCase{
            "Both",
            true,
            true,
            {{"Host name", "lab-7"}, {"Automatic connect", kActive}, {"Wireless LAN", kActive}}},
        OptionsCase{"None", false, false, {{"Host name", "lab-7"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Hours run on past 24, and a negative count is clamped to 0:00:00.
TEST(SimulatorPages, FormatUptime) {
  EXPECT_EQ(FormatUptime(0), "0:00:00");
  EXPECT_EQ(FormatUptime(59), "0:00:59");
  EXPECT_EQ(FormatUptime(3600), "1:00:00");
  EXPECT_EQ(FormatUptime(274375), "76:12:55");
  EXPECT_EQ(FormatUptime(-5), "0:00:00");
}

// Values of secret-like parameters such as password, Token and apiKey are replaced by ***, even
// when the name is percent-encoded. Other names, and a bare flag without '=', are kept as they
// are.
TEST(SimulatorLog, SecretsInTheQueryAreMasked) {
  EXPECT_EQ(LogTarget("/status.htm", ""), "/status.htm");
  EXPECT_EQ(LogTarget("/login.cgi", "username=admin&password=s3cret"),
            "/login.cgi?username=admin&password=***");
  EXPECT_EQ(LogTarget("/dsl.cgi", "action=resync&Token=abc&apiKey=1&pass%77ord=x&flag"),
            "/dsl.cgi?action=resync&Token=***&apiKey=***&pass%77ord=***&flag");
}

// --- the simulated router, driven by the definition's requests ---

class SimulatorSession : public ::testing::Test {
 protected:
  static SimulatorOptions MakeOptions() {
    SimulatorOptions o;
    o.User = "admin";
    o.Password = "s3cret";
    // A fixed seed keeps whatever the simulator draws from it the same on every run.
    o.Seed = 7;
    return o;
  }

  // t0_ is declared before sim_, so it is already initialised when it is passed here.
  SimulatorSession() : sim_(MakeOptions(), t0_) {}

  // Sends a request text of the definition as the engine does: credentials filled in,
  // "<POST>" texts as a form-encoded body, others as a GET of path and query.
  SimResponse Send(const std::string& text, Clock::time_point at,
                   const std::string& password = "s3cret") {
    const std::string r = lk::SubstituteCredentials(text, "admin", password);
    SimRequest req;
    req.Cookie = cookie_;
    // "<POST>" texts are split into path and data and encoded by the engine's form stream, so the
    // body is what the program would send.
    if (r.find("<POST>") != std::string::npos) {
      const lk::TPostRequest post = lk::SplitPostRequest(r);
      lk::TIdPostFormDataStream body;
      // The callback given to FillFormData does nothing here.
      lk::FillFormData(post.Data, body, [](const std::string&) {});
      EXPECT_TRUE(body.BuildBody());
      req.Method = "POST";
      req.Path = "/" + post.Path;
      req.Body = body.Body();
    } else {
      // Everything before '?' is the path. With no '?', substr(0, npos) takes the whole text and
      // Query stays empty.
      const size_t q = r.find('?');
      req.Method = "GET";
      req.Path = "/" + r.substr(0, q);
      if (q != std::string::npos) req.Query = r.substr(q + 1);
    }
    SimResponse answer = sim_.Handle(req, at);
    // Only Set-Cookie headers count. The name=value before the first ';' is kept, a bare "sid="
    // clears the stored cookie, and a later header overrides an earlier one.
    for (const auto& [name, value] : answer.Headers) {
      if (name != "Set-Cookie") continue;
      const std::string pair = value.substr(0, value.find(';'));
      cookie_ = pair == "sid=" ? std::string() : pair;
    }
    return answer;
  }

  SimResponse Page(const std::string& path, Clock::time_point at) { return Send(path, at); }
  SimResponse LogIn(Clock::time_point at) { return Send(DemoRouter().LoginRequest, at); }

  // A non-200 answer fails the test, but its body is still evaluated.
  lk::TEvaluation Status(Clock::time_point at) {
    const SimResponse r = Page(DemoRouter().Status1Page, at);
    EXPECT_EQ(r.Status, 200) << r.Note;
    return Evaluate(lk::psStatus1, r.Body);
  }

  std::vector<lk::TKeyList::Pair> Options(Clock::time_point at) {
    const SimResponse r = Page(DemoRouter().Status4Page, at);
    EXPECT_EQ(r.Status, 200) << r.Note;
    return Values(Evaluate(lk::psStatus4, r.Body));
  }

  const Clock::time_point t0_ = Clock::time_point{} + 1000h;
  RouterSimulator sim_;
  std::string cookie_;
};

TEST_F(SimulatorSession, PagesNeedTheFormLogin) {
  const SimResponse denied = Page("status.htm", t0_);
  EXPECT_EQ(denied.Status, 403);
  EXPECT_NE(denied.Body.find("name=\"password\""), std::string::npos);  // the login form

  // The login answer is 200 even for a wrong password; only the missing cookie shows the refusal.
  EXPECT_EQ(Send(DemoRouter().LoginRequest, t0_, "wrong").Status, 200);
  EXPECT_TRUE(cookie_.empty());
  EXPECT_EQ(Page("status.htm", t0_).Status, 403);

  ASSERT_EQ(LogIn(t0_).Status, 200);
  ASSERT_FALSE(cookie_.empty());
  const lk::TEvaluation status = Status(t0_);
  EXPECT_TRUE(status.Online);
  // rfind(prefix, 0) == 0 is a prefix test: the address must start with 203.0.113.
  EXPECT_EQ(status.IP.rfind("203.0.113.", 0), 0u) << status.IP;

  // The poller logs in before every page: it keeps its session.
  const std::string session = cookie_;
  // A repeated login with a live session must not hand out a new cookie.
  LogIn(t0_ + 1s);
  EXPECT_EQ(cookie_, session);

  EXPECT_EQ(Page("nothing.htm", t0_).Status, 404);
  // A GET of a form-post-only target is answered with 405.
  EXPECT_EQ(Page("connect.cgi?action=connect", t0_).Status, 405);  // a form post only
}

TEST_F(SimulatorSession, SignOffAndIdleTimeEndTheSession) {
  LogIn(t0_);
  const std::string session = cookie_;
  // Sign-off must end the session on the simulator side, so replaying the old cookie is refused.
  EXPECT_EQ(Page(DemoRouter().SignOffRequest, t0_).Status, 200);
  cookie_ = session;  // even a client that keeps the cookie
  EXPECT_EQ(Page("status.htm", t0_).Status, 403);

  LogIn(t0_);
  // A page exactly kSessionIdle after login still succeeds. The next one, more than kSessionIdle
  // after that page, is refused.
  EXPECT_EQ(Page("status.htm", t0_ + RouterSimulator::kSessionIdle).Status, 200);
  EXPECT_EQ(Page("status.htm", t0_ + 2 * RouterSimulator::kSessionIdle + 1s).Status, 403);
}

TEST_F(SimulatorSession, ReconnectBringsANewAddressAfterTheDelay) {
  LogIn(t0_);
  const std::string first = Status(t0_).IP;

  EXPECT_EQ(Send(DemoRouter().GoOfflineRequest, t0_).Status, 200);
  EXPECT_FALSE(Status(t0_).Online);

  // Dialling starts at 1 s, is still offline at 2 s and online at 3 s, so the delay is over 1 s
  // and at most 2 s. The address is new but in the same range.
  EXPECT_EQ(Send(DemoRouter().GoOnlineRequest, t0_ + 1s).Status, 200);
  EXPECT_FALSE(Status(t0_ + 2s).Online);  // still dialling in
  const lk::TEvaluation up = Status(t0_ + 3s);
  EXPECT_TRUE(up.Online);
  EXPECT_EQ(up.IP.rfind("203.0.113.", 0), 0u) << up.IP;
  EXPECT_NE(up.IP, first);
  // Connecting again while online changes nothing.
  Send(DemoRouter().GoOnlineRequest, t0_ + 4s);
  EXPECT_EQ(Status(t0_ + 10s).IP, up.IP);
}

// UserDef2 flips the wireless LAN each time it is sent. An off box is absent from the list, so the
// helper returns an empty string for it.
TEST_F(SimulatorSession, WirelessLanToggles) {
  LogIn(t0_);
  const auto wlan = [](const std::vector<lk::TKeyList::Pair>& values) {
    for (const auto& [name, value] : values) {
      if (name == "Wireless LAN") return value;
    }
    return std::string();
  };
  EXPECT_EQ(wlan(Options(t0_)), "");
  EXPECT_EQ(Send(DemoRouter().UserDef2Request, t0_).Status, 200);
  EXPECT_EQ(wlan(Options(t0_)), kActive);
  Send(DemoRouter().UserDef2Request, t0_);
  EXPECT_EQ(wlan(Options(t0_)), "");
}

// UserDef3 carries a token derived from the password. One built from another password is refused
// with 403 and leaves the line up. The accepted one drops the line and redials by 2 s with a new
// address and changed line values, the same number of them.
TEST_F(SimulatorSession, ResyncNeedsTheTokenAndRedials) {
  LogIn(t0_);
  const std::string first = Status(t0_).IP;
  const auto line = [&](Clock::time_point at) {
    return Values(Evaluate(lk::psStatus2, Page(DemoRouter().Status2Page, at).Body));
  };
  const auto before = line(t0_);

  // The token of another password.
  EXPECT_EQ(Send(DemoRouter().UserDef3Request, t0_, "other").Status, 403);
  EXPECT_TRUE(Status(t0_).Online);

  EXPECT_EQ(sim_.ResyncToken(), lk::ExpandMD5Macros("MD5PasswordL(s3cret)"));
  EXPECT_EQ(Send(DemoRouter().UserDef3Request, t0_).Status, 200);
  EXPECT_FALSE(Status(t0_).Online);
  const lk::TEvaluation up = Status(t0_ + 2s);
  EXPECT_TRUE(up.Online);
  EXPECT_NE(up.IP, first);
  const auto after = line(t0_ + 2s);
  EXPECT_EQ(after.size(), before.size());
  EXPECT_NE(after, before);
}

TEST_F(SimulatorSession, RestartEndsSessionsAndStartsTheUptimeAgain) {
  LogIn(t0_);
  const auto uptime = [&](Clock::time_point at) {
    const auto values = Values(Evaluate(lk::psStatus3, Page(DemoRouter().Status3Page, at).Body));
    return values.empty() ? std::string() : values[0].second;
  };
  // Uptime counts from construction at t0_, so 65 s gives 0:01:05. After the restart at 100 s it
  // counts again, and 107 s gives 0:00:07.
  EXPECT_EQ(uptime(t0_ + 65s), "0:01:05");

  EXPECT_EQ(Send(DemoRouter().UserDef1Request, t0_ + 100s).Status, 200);
  // The restart ends the current session, so the cookie from before it is refused.
  EXPECT_EQ(Page("status.htm", t0_ + 100s).Status, 403);
  LogIn(t0_ + 101s);
  EXPECT_TRUE(Status(t0_ + 103s).Online);  // connects again by itself
  EXPECT_EQ(uptime(t0_ + 107s), "0:00:07");

  // Without automatic connect it stays offline after a restart.
  EXPECT_EQ(Page("options.cgi?hostname=demo-router", t0_ + 110s).Status, 405);
  SimRequest save;
  save.Method = "POST";
  save.Path = "/options.cgi";
  save.Body = "hostname=demo-router";
  save.Cookie = cookie_;
  EXPECT_EQ(sim_.Handle(save, t0_ + 110s).Status, 200);
  EXPECT_EQ(Options(t0_ + 110s), (std::vector<lk::TKeyList::Pair>{{"Host name", "demo-router"}}));
  Send(DemoRouter().UserDef1Request, t0_ + 120s);
  LogIn(t0_ + 121s);
  // Even 80 s after the second restart the line is still down.
  EXPECT_FALSE(Status(t0_ + 200s).Online);
}

TEST_F(SimulatorSession, RestartWithoutConfirmationIsRefused) {
  LogIn(t0_);
  // A reboot POST without the confirmation is a bad request, and the still-valid session shows
  // that no restart took place.
  EXPECT_EQ(Send("<POST>system.cgi?action=reboot", t0_).Status, 400);
  EXPECT_EQ(Page("status.htm", t0_).Status, 200);  // still logged in: no restart
}

}  // namespace
}  // namespace lkctl
