/*
 * Checks how LoadConfig, SaveConfig and SaveProviderLogin move a TLinkKeeperCfg through
 * TTheRegIniFile into a Registry kept in a temporary user.reg file. The fixture opens a new
 * Registry for every load, save or raw read, so each test sees only what reached the file. Tests
 * cover the defaults of an empty store, a full round trip, and the order and types of written
 * values. They also cover per-role password encryption, the Hostnames subkey, stored text that
 * does not parse, and that a save rewrites the file once while keeping values it does not own.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "shell/ConfigField.h"
#include "shell/LinkKeeperConfig.h"
#include "shell/SecretCipher.h"
#include "shell/TTheRegIniFile.h"
#include "support/TempDir.h"
#include "unit/registry/FileRewrites.h"

namespace lk {
namespace {

// The trailing backslash lets a section name be appended directly.
const std::string kSettingsKey = "Software\\Velmora Software\\LinkKeeper\\";
const std::string kHostnamesKey = kSettingsKey + "DynDNS.org\\Hostnames";
constexpr double kNow = 45292.75;  // 2024-01-01 18:00

// Order matches the SecretKeys members: router, account, proxy. Each key is distinct, so a
// password encrypted for the wrong role fails to decrypt.
SecretKeys TestKeys() { return {"router key", "account key", "proxy key"}; }

class ConfigStore : public testing::Test {
 protected:
  // A fresh Registry and store each time, so nothing is cached between load and save.
  TLinkKeeperCfg Load() {
    Registry registry(file_);
    TTheRegIniFile store(registry);
    return LoadConfig(store, TestKeys(), kNow);
  }
  void Save(TLinkKeeperCfg cfg) {
    Registry registry(file_);
    TTheRegIniFile store(registry);
    SaveConfig(store, TestKeys(), cfg);
  }
  // Writes a raw String value as another program would, ending in a NUL byte as stored strings do
  // here. The key is created first because a fresh file has none.
  void SetString(const std::string& section, const std::string& name, const std::string& text) {
    Registry registry(file_);
    ASSERT_TRUE(registry.CreateKey(kSettingsKey + section));
    ASSERT_TRUE(registry.SetValue(kSettingsKey + section, name, RegType::String,
                                  text + std::string(1, '\0')));
  }
  // Reads one raw value with its type and bytes, including any trailing NUL.
  std::optional<RegValue> Value(const std::string& key, const std::string& name) {
    return Registry(file_).QueryValue(key, name);
  }
  std::vector<std::string> Names(const std::string& key) { return Registry(file_).ValueNames(key); }

  // dir_ is declared before file_, so it is constructed first and file_'s initializer can use it.
  test::TempDir dir_;
  std::filesystem::path file_ = dir_ / "user.reg";
};

// Only the fields listed differ from a value-initialized config. UpdateURL and the gateway URL are
// checked as struct defaults. Loading an empty store and calling DefaultConfig must both yield
// this config.
TEST_F(ConfigStore, EmptyStoreLoadsEveryDefault) {
  TLinkKeeperCfg expected;
  expected.Language = "Deutsch";
  expected.RouterIP = "192.168.0.1";
  expected.RefreshInterval = 30000;
  expected.ServerPort = 47220;
  expected.ClientPort = 47220;
  expected.SMS.SMSText = "Die neue IP-Adresse lautet %IP%.";
  expected.Proxy.ProxyPort = 80;
  expected.LastUpdate = kNow;
  expected.ProgramStyle = 0;
  EXPECT_EQ(expected.DynDNS.UpdateURL, "https://members.dyndns.org/nic/update");
  EXPECT_EQ(expected.SMS.GatewayURL.rfind("https://", 0), 0u);
  EXPECT_EQ(Load(), expected);
  EXPECT_EQ(DefaultConfig(kNow), expected);
}

// Gives every field a non-default value, including a negative interval, a high byte in a password,
// host names out of alphabetical order, and URLs other than the defaults. Any field that save or
// load drops or reorders then shows up.
TLinkKeeperCfg EveryFieldSet() {
  TLinkKeeperCfg c;
  c.Language = "English";
  c.RouterName = "LinkKeeper Demo Router";
  c.RouterIP = "router.local:8080";
  c.Username = "admin";
  c.RouterPassword = "r\xF6uter pass";
  c.RefreshInterval = -12345;
  c.OnlineSoundFileName = "/snd/on.wav";
  c.OfflineSoundFileName = "/snd/off.wav";
  c.ProgramFileName = "/usr/bin/notify %IP%";
  c.DynDNS = {true, 2, true, "dyn user", "dyn pass", {"b.example.org", "a.example.org"}, "mx.org"};
  c.TraceModus = true;
  c.ProviderLoginUserName = "ppp user";
  c.ProviderLoginPassword = "ppp pass";
  c.ServerPort = 1234;
  c.ClientPort = 5678;
  c.IsClient = true;
  c.IsServer = true;
  c.LANComputerName = "server-pc";
  c.SMS = {true, "sms user", "sms pass", "IP %IP% on %COMPUTERNAME%", "+491701234567", true, true};
  c.Proxy = {"proxy.lan", 3128, "proxy user", "proxy pass"};
  c.DynDNS.UpdateURL = "http://127.0.0.1:8245/nic/update";
  c.SMS.GatewayURL = "http://sms.lan/gateway";
  c.LastUploadedIP = "203.0.113.7";
  c.LastUpdate = 45000.12345;
  c.ProgramStyle = 4;
  return c;
}

TEST_F(ConfigStore, EveryFieldSurvivesSaveAndLoad) {
  const TLinkKeeperCfg saved = EveryFieldSet();
  Save(saved);
  EXPECT_EQ(Load(), saved);
}

// ValueNames lists values in stored order, so this pins a fixed write order for each section
// rather than an alphabetical one.
TEST_F(ConfigStore, SaveWritesEachSectionInItsOrder) {
  Save(EveryFieldSet());
  EXPECT_EQ(Names(kSettingsKey + "Settings"), (std::vector<std::string>{"ProgramStyle",
                                                                        "LastUpdate",
                                                                        "LastUploadedIP",
                                                                        "Language",
                                                                        "RouterName",
                                                                        "RouterIP",
                                                                        "Username",
                                                                        "OnlineSoundFileName",
                                                                        "OfflineSoundFileName",
                                                                        "ProgramFileName",
                                                                        "RouterPassword",
                                                                        "RefreshInterval",
                                                                        "TraceModus",
                                                                        "IsClient",
                                                                        "IsServer",
                                                                        "LANComputerName",
                                                                        "ServerPort",
                                                                        "ClientPort",
                                                                        "ProviderLoginUserName",
                                                                        "ProviderLoginPassword"}));
  EXPECT_EQ(Names(kSettingsKey + "DynDNS.org"),
            (std::vector<std::string>{"Active", "AccountType", "Wildcards", "Username", "MX",
                                      "Password", "UpdateURL"}));
  EXPECT_EQ(Names(kSettingsKey + "Textflare"),
            (std::vector<std::string>{"SendSMS", "HTTPS", "SMSText", "SMSTo", "Username",
                                      "WithSenderAddress", "Password", "GatewayURL"}));
  EXPECT_EQ(
      Names(kSettingsKey + "Proxy"),
      (std::vector<std::string>{"ProxyUserName", "ProxyServer", "ProxyPort", "ProxyPassword"}));
}

// Numbers and booleans are stored as String values, and c_str stops at the trailing NUL.
// LastUpdate is written as 45000.12345 without padded decimals.
TEST_F(ConfigStore, SaveStoresEachTypeAsText) {
  Save(EveryFieldSet());
  auto text = [&](const std::string& section, const std::string& name) {
    auto v = Value(kSettingsKey + section, name);
    EXPECT_TRUE(v && v->type == RegType::String) << name;
    return v ? std::string(v->data.c_str()) : std::string();
  };
  EXPECT_EQ(text("Settings", "RefreshInterval"), "-12345");
  EXPECT_EQ(text("Settings", "TraceModus"), "1");
  EXPECT_EQ(text("Settings", "IsClient"), "1");
  EXPECT_EQ(text("Settings", "LastUpdate"), "45000.12345");
  EXPECT_EQ(text("Settings", "ProgramStyle"), "4");
  EXPECT_EQ(text("DynDNS.org", "AccountType"), "2");
  EXPECT_EQ(text("Proxy", "ProxyPort"), "3128");
  EXPECT_EQ(text("Settings", "RouterIP"), "router.local:8080");
}

// key points at the SecretKeys member that should decrypt the value.
struct SecretCase {
  const char* section;
  const char* name;
  std::string SecretKeys::*key;
  std::string expected;
};

// Each password must be Binary and exactly kSecretCheckSize bytes longer than its plaintext, and
// must not contain the plaintext. It must decrypt with its role's key. The provider login password
// shares the router key.
TEST_F(ConfigStore, EachPasswordIsStoredEncryptedWithItsOwnKey) {
  Save(EveryFieldSet());
  const SecretKeys keys = TestKeys();
  const std::vector<SecretCase> cases = {
      {"Settings", "RouterPassword", &SecretKeys::RouterSecretKey, "r\xF6uter pass"},
      {"Settings", "ProviderLoginPassword", &SecretKeys::RouterSecretKey, "ppp pass"},
      {"DynDNS.org", "Password", &SecretKeys::AccountSecretKey, "dyn pass"},
      {"Textflare", "Password", &SecretKeys::AccountSecretKey, "sms pass"},
      {"Proxy", "ProxyPassword", &SecretKeys::ProxySecretKey, "proxy pass"},
  };
  for (const SecretCase& c : cases) {
    const auto v = Value(kSettingsKey + c.section, c.name);
    ASSERT_TRUE(v) << c.name;
    EXPECT_EQ(v->type, RegType::Binary) << c.name;
    EXPECT_EQ(v->data.size(), kSecretCheckSize + c.expected.size()) << c.name;
    EXPECT_EQ(v->data.find(c.expected), std::string::npos) << c.name;
    EXPECT_EQ(DecryptSecret(v->data, keys.*c.key), c.expected) << c.name;
  }
}

// An empty password is not skipped. Its stored bytes equal a fresh encryption of empty text with
// the proxy key, so encryption yields the same bytes for the same text and key.
TEST_F(ConfigStore, EmptyPasswordsAreStillWritten) {
  Save(DefaultConfig(kNow));
  const auto v = Value(kSettingsKey + "Proxy", "ProxyPassword");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->type, RegType::Binary);
  EXPECT_EQ(v->data, EncryptSecret("", TestKeys().ProxySecretKey));
}

// Going from five names to three must remove values 3 and 4, not just overwrite 0 to 2.
TEST_F(ConfigStore, SavingFewerHostnamesLeavesOnlyThose) {
  TLinkKeeperCfg cfg = EveryFieldSet();
  cfg.DynDNS.Hostnames = {"one.org", "two.org", "three.org", "four.org", "five.org"};
  Save(cfg);
  EXPECT_EQ(Names(kHostnamesKey), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
  cfg.DynDNS.Hostnames = {"x.org", "y.org", "z.org"};
  Save(cfg);
  EXPECT_EQ(Names(kHostnamesKey), (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(Load().DynDNS.Hostnames, cfg.DynDNS.Hostnames);
}

// An empty list removes the Hostnames subkey itself, while its parent section stays.
TEST_F(ConfigStore, NoHostnamesLeaveNoHostnamesKey) {
  TLinkKeeperCfg cfg = EveryFieldSet();
  Save(cfg);
  ASSERT_TRUE(Registry(file_).KeyExists(kHostnamesKey));
  cfg.DynDNS.Hostnames.clear();
  Save(cfg);
  EXPECT_FALSE(Registry(file_).KeyExists(kHostnamesKey));
  EXPECT_TRUE(Registry(file_).KeyExists(kSettingsKey + "DynDNS.org"));
}

// Values are written out of numeric order and one has a non-numeric name. Load takes them in
// stored order and accepts every name.
TEST_F(ConfigStore, HostnamesFollowTheStoredOrderNotTheNames) {
  Registry registry(file_);
  ASSERT_TRUE(registry.CreateKey(kHostnamesKey));
  registry.SetValue(kHostnamesKey, "2", RegType::String, std::string("c.org\0", 6));
  registry.SetValue(kHostnamesKey, "0", RegType::String, std::string("a.org\0", 6));
  registry.SetValue(kHostnamesKey, "x", RegType::String, std::string("b.org\0", 6));
  EXPECT_EQ(Load().DynDNS.Hostnames, (TStringArray{"c.org", "a.org", "b.org"}));
}

// check receives the loaded config; captureless lambdas convert to this pointer type.
struct StoredCase {
  const char* section;
  const char* name;
  const char* stored;
  void (*check)(const TLinkKeeperCfg&);
};
void PrintTo(const StoredCase& c, std::ostream* os) {
  *os << c.section << "." << c.name << "=\"" << c.stored << "\"";
}

class StoredValues : public ConfigStore, public testing::WithParamInterface<StoredCase> {};

TEST_P(StoredValues, LoadAs) {
  SetString(GetParam().section, GetParam().name, GetParam().stored);
  GetParam().check(Load());
}

// Load differs from ParseConfigValue. Only "1" loads as true, so "yes" is false. Unparsable
// numbers and empty text fall back to defaults, while an empty string field stays empty.
// Byte-sized fields wrap instead of being refused: 260 loads as 4 and -1 as 255. A password stored
// as plain String text loads as empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredValues,
    testing::Values(
        StoredCase{"Settings", "TraceModus", "2", [](auto& c) { EXPECT_FALSE(c.TraceModus); }},
        StoredCase{"Settings", "TraceModus", "yes", [](auto& c) { EXPECT_FALSE(c.TraceModus); }},
        StoredCase{"Settings", "TraceModus", "1", [](auto& c) { EXPECT_TRUE(c.TraceModus); }},
        StoredCase{"Settings", "RefreshInterval", "abc",
                   [](auto& c) { EXPECT_EQ(c.RefreshInterval, 30000); }},
        StoredCase{"Settings", "RefreshInterval", "-5",
                   [](auto& c) { EXPECT_EQ(c.RefreshInterval, -5); }},
        StoredCase{"Settings", "ServerPort", "", [](auto& c) { EXPECT_EQ(c.ServerPort, 47220); }},
        StoredCase{"Settings", "RouterIP", "", [](auto& c) { EXPECT_EQ(c.RouterIP, ""); }},
        StoredCase{"Settings", "ProgramStyle", "260",
                   [](auto& c) { EXPECT_EQ(c.ProgramStyle, 4); }},
        StoredCase{"DynDNS.org", "AccountType", "-1",
                   [](auto& c) { EXPECT_EQ(c.DynDNS.AccountType, 255); }},
        StoredCase{"Settings", "LastUpdate", "44000.5",
                   [](auto& c) { EXPECT_EQ(c.LastUpdate, 44000.5); }},
        StoredCase{"Settings", "LastUpdate", "soon",
                   [](auto& c) { EXPECT_EQ(c.LastUpdate, kNow); }},
        StoredCase{"Proxy", "ProxyPort", "x80", [](auto& c) { EXPECT_EQ(c.Proxy.ProxyPort, 80); }},
        StoredCase{"Settings", "RouterPassword", "plain text",
                   [](auto& c) { EXPECT_EQ(c.RouterPassword, ""); }}));

// A password encrypted with another key loads as empty. Saving then writes the encryption of empty
// text with the right key, and a new password set afterwards round-trips.
TEST_F(ConfigStore, PasswordOfAnotherKeyLoadsEmptyAndIsReplacedOnSave) {
  Registry registry(file_);
  ASSERT_TRUE(registry.CreateKey(kSettingsKey + "Settings"));
  ASSERT_TRUE(registry.SetValue(kSettingsKey + "Settings", "RouterPassword", RegType::Binary,
                                EncryptSecret("old secret", "some other key")));
  TLinkKeeperCfg cfg = Load();
  EXPECT_EQ(cfg.RouterPassword, "");
  Save(cfg);
  const auto v = Value(kSettingsKey + "Settings", "RouterPassword");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->data, EncryptSecret("", TestKeys().RouterSecretKey));

  cfg.RouterPassword = "new secret";
  Save(cfg);
  EXPECT_EQ(Load().RouterPassword, "new secret");
}

// SaveProviderLogin also updates cfg in place. It writes just the two values and creates no other
// section.
TEST_F(ConfigStore, SaveProviderLoginWritesOnlyThePair) {
  TLinkKeeperCfg cfg = DefaultConfig(kNow);
  {
    Registry registry(file_);
    TTheRegIniFile store(registry);
    SaveProviderLogin(store, TestKeys(), cfg, "ppp user", "ppp pass");
  }
  EXPECT_EQ(cfg.ProviderLoginUserName, "ppp user");
  EXPECT_EQ(cfg.ProviderLoginPassword, "ppp pass");
  EXPECT_EQ(Names(kSettingsKey + "Settings"),
            (std::vector<std::string>{"ProviderLoginUserName", "ProviderLoginPassword"}));
  EXPECT_FALSE(Registry(file_).KeyExists(kSettingsKey + "DynDNS.org"));
  const TLinkKeeperCfg loaded = Load();
  EXPECT_EQ(loaded.ProviderLoginUserName, "ppp user");
  EXPECT_EQ(loaded.ProviderLoginPassword, "ppp pass");
}

// Each save replaces the settings file once, whatever the number of values, and keeps
// a value another program wrote meanwhile.
struct SaveOnceCase {
  const char* name;
  void (*save)(TTheRegIniFile& store, TLinkKeeperCfg& cfg);
  friend void PrintTo(const SaveOnceCase& c, std::ostream* os) { *os << c.name; }
};

class SaveOnce : public ConfigStore, public testing::WithParamInterface<SaveOnceCase> {};

TEST_P(SaveOnce, RewritesTheFileOnceAndKeepsOtherValues) {
  // Written before watching starts, so this write is not counted.
  SetString("Settings", "OtherProgram", "kept");
  test::FileRewrites rewrites(file_);
  ASSERT_TRUE(rewrites.Watching());
  TLinkKeeperCfg cfg = EveryFieldSet();
  {
    Registry registry(file_);
    TTheRegIniFile store(registry);
    GetParam().save(store, cfg);
    EXPECT_EQ(store.ErrorCode(), TTheRegIniFile::ecOk);
  }
  // One rewrite for the whole save, and the OtherProgram value must still be present, NUL
  // included.
  EXPECT_EQ(rewrites.Count(), 1);
  EXPECT_EQ(Value(kSettingsKey + "Settings", "OtherProgram")->data, std::string("kept\0", 5));
  const TLinkKeeperCfg loaded = Load();
  EXPECT_EQ(loaded.ProviderLoginUserName, cfg.ProviderLoginUserName);
  EXPECT_EQ(loaded.ProviderLoginPassword, cfg.ProviderLoginPassword);
}

INSTANTIATE_TEST_SUITE_P(
    Config, SaveOnce,
    testing::Values(SaveOnceCase{"SaveConfig",
                                 [](TTheRegIniFile& store, TLinkKeeperCfg& cfg) {
                                   SaveConfig(store, TestKeys(), cfg);
                                 }},
                    SaveOnceCase{"SaveProviderLogin",
                                 [](TTheRegIniFile& store, TLinkKeeperCfg& cfg) {
                                   SaveProviderLogin(store, TestKeys(), cfg, "ppp user",
                                                     "ppp pass");
                                 }}),
    [](const testing::TestParamInfo<SaveOnceCase>& info) { return info.param.name; });

}  // namespace
}  // namespace lk
