/*
 * Tests EvaluatePage, which reads a fetched page for one poll stage using the markers and key
 * lists of a TRouterEntry, and returns a report kind, an online flag, an IP, a key list and trace
 * lines. Status1 cases cover the offline marker and IP extraction; list cases run Status2 key
 * lists over one sample page; later tests check the Status3 trace, that each stage uses only its
 * own list, and that every trace ends with the separator line.
 */
#include <gtest/gtest.h>

#include "engine/PageEvaluation.h"

namespace lk {
namespace {

using Lines = std::vector<std::string>;
// The separator as a std::string, so it compares directly with trace lines.
const std::string kSep(kTraceSeparator);
// Text passed in for a checked input; CheckedBecomesActiveText expects it as the value.
constexpr const char* kActive = "aktiv";

// One Status1 case: the three markers, the page, and the expected online flag, IP and trace.
struct Status1Case {
  std::string name;
  std::string offlineMarker, ipStart, ipEnd;
  std::string page;
  bool online;
  std::string ip;
  Lines trace;
};

class Status1Rule : public ::testing::TestWithParam<Status1Case> {};

TEST_P(Status1Rule, ReportsStateIpAndTrace) {
  const auto& c = GetParam();
  TRouterEntry entry;
  entry.OfflineMarker = c.offlineMarker;
  entry.IPStartMarker = c.ipStart;
  entry.IPEndMarker = c.ipEnd;
  // The report is erStatus1 whether the page reads online or offline.
  const TEvaluation r = EvaluatePage(psStatus1, c.page, entry, kActive);
  EXPECT_EQ(r.Report, erStatus1);
  EXPECT_EQ(r.Online, c.online);
  EXPECT_EQ(r.IP, c.ip);
  EXPECT_EQ(r.Trace, c.trace);
}

// Markers match regardless of case (wan-ip:, </TD>). With the end marker empty or not found, the
// IP ends at a terminator such as "<" or ";", and with none at all it is empty. Spaces, tabs and
// &nbsp; leave the page before matching. The message line shows 1 when offline, or 0 followed by
// the IP when online; an empty marker skips its trace lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, Status1Rule,
    ::testing::Values(
        Status1Case{"OfflineMarkerFound", "Disconnected", "WAN-IP:", "</td>",
                    "<b>Status: Disconnected</b><td>WAN-IP: 1.2.3.4</td>", false, "",
                    Lines{"GetStatus1", "GetStatus1 Offline? Disconnected", "GetStatus1 Offline",
                          "Status1 Message 1", kSep}},
        Status1Case{"IpByEndMarker", "Disconnected", "wan-ip:", "</TD>",
                    "<td>WAN-IP: 84.1.2.3 </td>", true, "84.1.2.3",
                    Lines{"GetStatus1", "GetStatus1 Offline? Disconnected", "GetStatus1 Online",
                          "GetStatus1 IP Start found", "GetStatus1 IP: 84.1.2.3",
                          "Status1 Message 084.1.2.3", kSep}},
        Status1Case{"IpByTerminatorWhenEndMarkerEmpty", "", "IP:", "", "IP:\t1.2.3.4<br>", true,
                    "1.2.3.4",
                    Lines{"GetStatus1", "GetStatus1 IP Start found", "GetStatus1 IP: 1.2.3.4",
                          "Status1 Message 01.2.3.4", kSep}},
        Status1Case{"IpByTerminatorWhenEndMarkerAbsent", "", "IP:", "</span>", "IP:5.6.7.8;x", true,
                    "5.6.7.8",
                    Lines{"GetStatus1", "GetStatus1 IP Start found", "GetStatus1 IP: 5.6.7.8",
                          "Status1 Message 05.6.7.8", kSep}},
        Status1Case{"NoEndAtAllGivesEmptyIp", "", "IP:", "", "IP:1.2.3.4", true, "",
                    Lines{"GetStatus1", "GetStatus1 IP Start found",
                          "GetStatus1 IP: ", "Status1 Message 0", kSep}},
        Status1Case{"IpWithNbspEntities", "", "IP:", "", "IP:&nbsp;1.2.3.4&nbsp;</td>", true,
                    "1.2.3.4",
                    Lines{"GetStatus1", "GetStatus1 IP Start found", "GetStatus1 IP: 1.2.3.4",
                          "Status1 Message 01.2.3.4", kSep}},
        // The page loses its spaces, so a marker written with one never matches.
        Status1Case{"OfflineMarkerWithSpaceNeverMatches", "Not connected", "", "",
                    "Status: Not connected", true, "",
                    Lines{"GetStatus1", "GetStatus1 Offline? Not connected", "GetStatus1 Online",
                          "Status1 Message 0", kSep}},
        Status1Case{"EmptyMarkersOnlineWithoutIp", "", "", "", "IP:1.2.3.4<", true, "",
                    Lines{"GetStatus1", "Status1 Message 0", kSep}},
        Status1Case{"IpStartMissing", "", "WAN:", "", "LAN:1.2.3.4<", true, "",
                    Lines{"GetStatus1", "Status1 Message 0", kSep}}),
    [](const auto& info) { return info.param.name; });

// A small router page with values of every kind the key lists meet.
const char* const kStatusPage =
    "<table><tr><td>Firmware:</td><td>&nbsp;1.2.3&nbsp;</td></tr>\r\n"
    "<tr><td>Down:</td><td> 16000 kbit </td></tr>"
    "<input type=\"checkbox\" name=\"wlan\" CHECKED>"
    "<input type=\"text\" name=\"ssid\" value=\"\"\"home\">"
    "<input type=\"text\" name=\"host\" value=box\">"
    "<p>Line 1: Up=800</p><p>Line 2: Up=1200</p><p>Rate=5;</p>";

// One key-list case: the Status2 keys to run and the list they should yield.
struct ListCase {
  std::string name;
  TKeyList keys;
  TKeyList expected;
};

// Adds pairs with SetValue in the given order, which KeyListOrderKept relies on.
TKeyList Keys(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  TKeyList list;
  for (const auto& [n, v] : pairs) list.SetValue(n, v);
  return list;
}

class ListRule : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListRule, PicksValues) {
  TRouterEntry entry;
  entry.Status2Keys = GetParam().keys;
  // All cases run on the same page; only the Status2 keys change.
  const TEvaluation r = EvaluatePage(psStatus2, kStatusPage, entry, kActive);
  EXPECT_EQ(r.Report, erStatus2);
  EXPECT_EQ(r.List.Pairs(), GetParam().expected.Pairs());
}

// Markers are written without spaces because the page loses them before matching. Values lose
// spaces and &nbsp;, a CHECKED input yields the active text, a value starting with a quote is
// dropped, a quote ends a value, a missing marker leaves its key out, {n} picks the n-th match,
// {startpos=...} searches after an anchor, and results follow key-list order.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListRule,
    ::testing::Values(
        ListCase{"NbspAroundValue", Keys({{"Firmware", "Firmware:</td><td>"}}),
                 Keys({{"Firmware", "1.2.3"}})},
        ListCase{"SpacesRemovedFromValue", Keys({{"Downstream", "Down:</td><td>"}}),
                 Keys({{"Downstream", "16000kbit"}})},
        ListCase{"CheckedBecomesActiveText", Keys({{"WLAN", "name=\"wlan\""}}),
                 Keys({{"WLAN", kActive}})},
        ListCase{"LeadingQuoteDropsKey", Keys({{"SSID", "name=\"ssid\"value="}}), TKeyList{}},
        ListCase{"CutAtQuote", Keys({{"Host", "name=\"host\"value="}}), Keys({{"Host", "box"}})},
        ListCase{"MissingMarkerDropsKey", Keys({{"Upstream", "Up:</td><td>"}}), TKeyList{}},
        // Without "')" on the rest, "<" ends the value even when ";" comes first.
        ListCase{"SemicolonLosesToLaterLt", Keys({{"Rate", "Rate="}}), Keys({{"Rate", "5;"}})},
        ListCase{"CountSelectsSecond", Keys({{"Line2", "{2}Up="}}), Keys({{"Line2", "1200"}})},
        ListCase{"StartPosAnchor", Keys({{"Line2", "{startpos=Line2}Up="}}),
                 Keys({{"Line2", "1200"}})},
        ListCase{
            "KeyListOrderKept",
            Keys({{"Z", "{2}Up="}, {"A", "Firmware:</td><td>"}, {"M", "nowhere"}, {"B", "Up="}}),
            Keys({{"Z", "1200"}, {"A", "1.2.3"}, {"B", "800"}})}),
    [](const auto& info) { return info.param.name; });

// Each key adds a Key line and a Value line even when nothing is found; the message lists only the
// found pairs as name=value followed by CR LF.
TEST(ListRuleTrace, EveryStepIsTraced) {
  TRouterEntry entry;
  entry.Status3Keys = Keys({{"Firmware", "Firmware:</td><td>"}, {"Gone", "nowhere"}});
  const TEvaluation r = EvaluatePage(psStatus3, kStatusPage, entry, kActive);
  EXPECT_EQ(r.Report, erStatus3);
  EXPECT_EQ(r.Trace, (Lines{"GetStatus3", "GetStatus3 Key: Firmware Value: Firmware:</td><td>",
                            "GetStatus3 Value: 1.2.3", "GetStatus3 Key: Gone Value: nowhere",
                            "GetStatus3 Value: ", "Status3 Message: Firmware=1.2.3\r\n", kSep}));
}

struct StageCase {
  TPollStage stage;
  TEvalReport report;
  std::string label;  // empty: no rule runs
};

class Stages : public ::testing::TestWithParam<StageCase> {};

// Each stage's list picks a different value from the page, so the value found shows which list was
// used. Stages without a rule return only the separator as trace and an empty list.
TEST_P(Stages, EachStageUsesItsOwnKeyList) {
  TRouterEntry entry;
  entry.OfflineMarker = "Firmware";  // would make Status1 offline
  entry.Status2Keys = Keys({{"Two", "{startpos=Line1}Up="}});
  entry.Status3Keys = Keys({{"Three", "{2}Up="}});
  entry.Status4Keys = Keys({{"Four", "Firmware:</td><td>"}});
  const TEvaluation r = EvaluatePage(GetParam().stage, kStatusPage, entry, kActive);
  EXPECT_EQ(r.Report, GetParam().report);
  if (GetParam().label.empty()) {
    EXPECT_EQ(r.Trace, Lines{kSep});
    EXPECT_TRUE(r.List.Empty());
  } else {
    ASSERT_FALSE(r.Trace.empty());
    EXPECT_EQ(r.Trace.front(), GetParam().label);
    EXPECT_EQ(r.Trace.back(), kSep);
  }
  // Status1 reads offline because the page contains the offline marker "Firmware".
  switch (GetParam().stage) {
    case psStatus2:
      EXPECT_EQ(r.List.Value("Two"), "800");
      break;
    case psStatus3:
      EXPECT_EQ(r.List.Value("Three"), "1200");
      break;
    case psStatus4:
      EXPECT_EQ(r.List.Value("Four"), "1.2.3");
      break;
    case psStatus1:
      EXPECT_FALSE(r.Online);
      break;
    default:
      break;
  }
}

// The sign-off, error and out-of-range stage 16 run no rule; only psError reports erError.
INSTANTIATE_TEST_SUITE_P(Cases, Stages,
                         ::testing::Values(StageCase{psStatus1, erStatus1, "GetStatus1"},
                                           StageCase{psStatus2, erStatus2, "GetStatus2"},
                                           StageCase{psStatus3, erStatus3, "GetStatus3"},
                                           StageCase{psStatus4, erStatus4, "GetStatus4"},
                                           StageCase{psSignOff, erNone, ""},
                                           StageCase{psError, erError, ""},
                                           StageCase{static_cast<TPollStage>(16), erNone, ""}));

// Every trace above ends with this line, so its length is pinned here.
TEST(EvaluatePage, SeparatorIsSeventyMinusSigns) { EXPECT_EQ(kSep, std::string(70, '-')); }

}  // namespace
}  // namespace lk
