/*
 * Checks the table of configuration fields and the functions built on it. The table must hold 39
 * distinct section.name pairs, and a row is a secret exactly when it has a secret role.
 * FindConfigField looks up a row with case ignored, and SecretKeyOf picks the key for a row's
 * role. ParseConfigValue writes text into a config as the row's type, and ShowConfigValue renders
 * it back. The parse cases start from DefaultConfig at the fixed time kNow, so a refused value
 * leaves the default visible.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/ConfigField.h"
#include "shell/LinkKeeperConfig.h"

namespace lk {
namespace {

// Fixed current time as a day number. The text "now" parses to it, and it is also LastUpdate's
// default, as the refused LastUpdate rows show.
constexpr double kNow = 45292.75;

TEST(ConfigFields, CoverEveryValueOnce) {
  std::set<std::string> seen;
  for (const ConfigField& f : ConfigFields()) {
    // insert reports false for a repeat, which flags a duplicate row.
    EXPECT_TRUE(seen.insert(std::string(f.section) + "." + f.name).second) << f.name;
    EXPECT_EQ(f.kind == ConfigKind::Secret, f.role != SecretRole::None) << f.name;
  }
  EXPECT_EQ(seen.size(), 39u);
}

TEST(FindConfigField, MatchesWithoutRegardToCase) {
  // Lookup ignores case in both parts and returns the table's own spelling.
  const ConfigField* f = FindConfigField("dyndns.ORG", "password");
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->section, "DynDNS.org");
  EXPECT_STREQ(f->name, "Password");
  EXPECT_EQ(f->role, SecretRole::Account);
  // None of these is a row: Settings has no Password value, host names by index are not table
  // fields, and WindowPosition is no section.
  EXPECT_EQ(FindConfigField("Settings", "Password"), nullptr);
  EXPECT_EQ(FindConfigField("Hostnames", "0"), nullptr);
  EXPECT_EQ(FindConfigField("WindowPosition", "Left"), nullptr);
}

TEST(SecretKeyOf, PicksTheKeyOfTheRole) {
  // Keys in the order router, account, proxy, each distinct so the result shows which one was
  // picked. The provider login password uses the router key.
  const SecretKeys keys{"r", "a", "p"};
  EXPECT_EQ(SecretKeyOf(*FindConfigField("Settings", "ProviderLoginPassword"), keys), "r");
  EXPECT_EQ(SecretKeyOf(*FindConfigField("Textflare", "Password"), keys), "a");
  EXPECT_EQ(SecretKeyOf(*FindConfigField("Proxy", "ProxyPassword"), keys), "p");
}

struct ParseCase {
  const char* section;
  const char* name;
  const char* text;
  bool ok;
  const char* shown;  // ShowConfigValue afterwards (the default when refused)
};
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.section << "." << c.name << "=\"" << c.text << "\"";
}

class ParseConfigValues : public testing::TestWithParam<ParseCase> {};

// ok and an empty error must agree: a refusal always fills error, and a success leaves it empty.
TEST_P(ParseConfigValues, TypedByTheirRow) {
  const ParseCase& c = GetParam();
  const ConfigField* field = FindConfigField(c.section, c.name);
  ASSERT_NE(field, nullptr);
  TLinkKeeperCfg cfg = DefaultConfig(kNow);
  std::string error;
  EXPECT_EQ(ParseConfigValue(*field, c.text, cfg, error, kNow), c.ok);
  EXPECT_EQ(error.empty(), c.ok) << error;
  EXPECT_EQ(ShowConfigValue(*field, cfg), c.shown);
}

// Integers take 32-bit decimal text only: 2147483647 passes, but one more fails, as do letters,
// empty text and a leading space. ProgramStyle refuses 256 and AccountType refuses -1. Booleans
// take yes/true/1 and no/false in any case, but not 2 or on. LastUpdate takes a point as the
// decimal mark or "now", refuses nan and 1e300, and shows five decimals. Strings may be empty. A
// set password shows as *** and an empty one as nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseConfigValues,
    testing::Values(ParseCase{"Settings", "RefreshInterval", "15000", true, "15000"},
                    ParseCase{"Settings", "RefreshInterval", "-1", true, "-1"},
                    ParseCase{"Settings", "RefreshInterval", "2147483647", true, "2147483647"},
                    ParseCase{"Settings", "RefreshInterval", "2147483648", false, "30000"},
                    ParseCase{"Settings", "RefreshInterval", "12a", false, "30000"},
                    ParseCase{"Settings", "RefreshInterval", "", false, "30000"},
                    ParseCase{"Settings", "RefreshInterval", " 5", false, "30000"},
                    ParseCase{"Settings", "ProgramStyle", "3", true, "3"},
                    ParseCase{"Settings", "ProgramStyle", "256", false, "0"},
                    ParseCase{"DynDNS.org", "AccountType", "-1", false, "0"},
                    ParseCase{"Settings", "TraceModus", "YES", true, "1"},
                    ParseCase{"Settings", "TraceModus", "true", true, "1"},
                    ParseCase{"Settings", "TraceModus", "1", true, "1"},
                    ParseCase{"Textflare", "HTTPS", "no", true, "0"},
                    ParseCase{"Textflare", "HTTPS", "False", true, "0"},
                    ParseCase{"Textflare", "HTTPS", "2", false, "0"},
                    ParseCase{"Textflare", "HTTPS", "on", false, "0"},
                    ParseCase{"Settings", "LastUpdate", "45000.5", true, "45000.50000"},
                    ParseCase{"Settings", "LastUpdate", "now", true, "45292.75000"},
                    ParseCase{"Settings", "LastUpdate", "45000,5", false, "45292.75000"},
                    ParseCase{"Settings", "LastUpdate", "nan", false, "45292.75000"},
                    ParseCase{"Settings", "LastUpdate", "1e300", false, "45292.75000"},
                    ParseCase{"Settings", "RouterIP", "", true, ""},
                    ParseCase{"Settings", "RouterIP", "10.0.0.138", true, "10.0.0.138"},
                    ParseCase{"Settings", "RouterPassword", "secret", true, "***"},
                    ParseCase{"Proxy", "ProxyPassword", "", true, ""}));

}  // namespace
}  // namespace lk
