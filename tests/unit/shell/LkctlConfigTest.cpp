// lkctl config show|set, run as the built program against a temporary settings folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "shell/SecretCipher.h"
#include "shell/SecretKeys.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

// Key of the Settings section. Other sections are its siblings, as the Proxy lookup spells out.
const std::string kSettingsKey = "Software\\Velmora Software\\LinkKeeper\\Settings";

using test::RunResult;

// Splits on newlines; a final newline adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// True only for an exact whole-line match, so a bare "Settings.RouterPassword = " does not match a
// masked line.
bool HasLine(const std::string& text, const std::string& line) {
  for (const std::string& l : Lines(text)) {
    if (l == line) return true;
  }
  return false;
}

class LkctlConfig : public testing::Test {
 protected:
  // lkctl is found through LK_BIN_DIR. Without that variable the test is skipped rather than
  // failed.
  void SetUp() override {
    const char* bin = std::getenv("LK_BIN_DIR");
    if (!bin) GTEST_SKIP() << "LK_BIN_DIR is not set (run through ctest)";
    lkctl_ = fs::path(bin) / "lkctl";
    ASSERT_TRUE(fs::exists(lkctl_)) << lkctl_ << " is missing; build the lkctl target";
  }

  // Runs lkctl with the given arguments and standard input text, passing scratch_ to RunProgram.
  RunResult Lkctl(const std::vector<std::string>& args, const std::string& input = "") {
    return test::RunProgram(lkctl_, args, input, scratch_);
  }

  // Where lkctl keeps its settings under the scoped config home.
  fs::path SettingsFile() const { return home_.configHome() / "LinkKeeper" / "user.reg"; }

  // Each test gets its own config home, so settings never carry over between tests.
  test::ScopedXdgHome home_;
  test::TempDir scratch_;
  fs::path lkctl_;
};

// With no settings file, show prints every default, and an empty password shows as nothing after
// the equals sign.
TEST_F(LkctlConfig, ShowWithoutSettingsPrintsEveryDefault) {
  const RunResult run = Lkctl({"config", "show"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  for (const char* line :
       {"Settings.ProgramStyle = 0", "Settings.Language = Deutsch",
        "Settings.RouterIP = 192.168.0.1", "Settings.RefreshInterval = 30000",
        "Settings.TraceModus = 0", "Settings.ServerPort = 47220", "Settings.ClientPort = 47220",
        "Settings.RouterPassword = ", "DynDNS.org.Active = 0", "DynDNS.org.AccountType = 0",
        "Hostnames = (none)", "Textflare.SMSText = Die neue IP-Adresse lautet %IP%.",
        "Proxy.ProxyPort = 80", "Proxy.ProxyPassword = ",
        "DynDNS.org.UpdateURL = https://members.dyndns.org/nic/update",
        "Textflare.GatewayURL = https://sms-gateway.example.org"}) {
    EXPECT_TRUE(HasLine(run.out, line)) << line << "\n" << run.out;
  }
  EXPECT_EQ(Lines(run.out).size(), 40u) << run.out;  // 39 values and the host names
  // LastUpdate defaults to the time of the run: a day number and the local date.
  EXPECT_NE(run.out.find("\nSettings.LastUpdate = 4"), std::string::npos) << run.out;
}

// The stored value is Binary, and six of its bytes account for the length of "secret". Neither the
// raw file nor the output of show contains the plaintext.
TEST_F(LkctlConfig, SetPasswordStoresItEncryptedAndShowMasksIt) {
  const RunResult set = Lkctl({"config", "set", "Settings", "RouterPassword", "secret"});
  ASSERT_EQ(set.exit_code, 0) << set.err;
  EXPECT_EQ(set.out, "Settings.RouterPassword = ***\n");

  const auto value = Registry(SettingsFile()).QueryValue(kSettingsKey, "RouterPassword");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, RegType::Binary);
  EXPECT_EQ(value->data.size(), 32u + 6u);
  EXPECT_EQ(DecryptSecret(value->data, SecretKeys::Defaults().RouterSecretKey), "secret");
  EXPECT_EQ(test::TempDir::read(SettingsFile()).find("secret"), std::string::npos);

  const RunResult show = Lkctl({"config", "show"});
  ASSERT_EQ(show.exit_code, 0) << show.err;
  EXPECT_TRUE(HasLine(show.out, "Settings.RouterPassword = ***")) << show.out;
  EXPECT_EQ(show.out.find("secret"), std::string::npos);
}

// Section and name are matched with case ignored, and "yes" is stored as "1". The Proxy value goes
// to its own key, so Settings holds only TraceModus.
TEST_F(LkctlConfig, SetWritesOnlyTheNamedValueWithItsType) {
  ASSERT_EQ(Lkctl({"config", "set", "settings", "tracemodus", "yes"}).exit_code, 0);
  ASSERT_EQ(Lkctl({"config", "set", "Proxy", "ProxyPort", "3128"}).exit_code, 0);
  Registry registry(SettingsFile());
  EXPECT_EQ(registry.ValueNames(kSettingsKey), (std::vector<std::string>{"TraceModus"}));
  EXPECT_EQ(registry.QueryValue(kSettingsKey, "TraceModus")->data.c_str(), std::string("1"));
  const RunResult show = Lkctl({"config", "show"});
  EXPECT_TRUE(HasLine(show.out, "Settings.TraceModus = 1"));
  EXPECT_TRUE(HasLine(show.out, "Proxy.ProxyPort = 3128"));
}

// Without a VALUE argument, the password is read from standard input with its trailing newline
// dropped.
TEST_F(LkctlConfig, PasswordCanComeFromStandardInput) {
  const RunResult set = Lkctl({"config", "set", "Proxy", "ProxyPassword"}, "from stdin\n");
  ASSERT_EQ(set.exit_code, 0) << set.err;
  const auto value =
      Registry(SettingsFile())
          .QueryValue("Software\\Velmora Software\\LinkKeeper\\Proxy", "ProxyPassword");
  ASSERT_TRUE(value);
  EXPECT_EQ(DecryptSecret(value->data, SecretKeys::Defaults().ProxySecretKey), "from stdin");
}

// keys.ini must be readable and writable by the owner only. It replaces just RouterSecretKey here.
TEST_F(LkctlConfig, PrivateKeysFileReplacesTheBuiltInKey) {
  const fs::path keys = home_.configHome() / "LinkKeeper" / "keys.ini";
  fs::create_directories(keys.parent_path());
  std::ofstream(keys) << "[Keys]\nRouterSecretKey=mine\n";
  fs::permissions(keys, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  ASSERT_EQ(Lkctl({"config", "set", "Settings", "RouterPassword", "pw"}).exit_code, 0);
  const auto value = Registry(SettingsFile()).QueryValue(kSettingsKey, "RouterPassword");
  ASSERT_TRUE(value);
  EXPECT_EQ(DecryptSecret(value->data, "mine"), "pw");

  // Open to others, the file is ignored with a warning; the stored password no longer
  // decrypts and shows as empty.
  fs::permissions(keys, fs::perms::group_read, fs::perm_options::add);
  const RunResult show = Lkctl({"config", "show"});
  ASSERT_EQ(show.exit_code, 0);
  EXPECT_NE(show.err.find("keys.ini ignored"), std::string::npos) << show.err;
  EXPECT_TRUE(HasLine(show.out, "Settings.RouterPassword = ")) << show.out;
}

// An index must name an existing entry or the next free one, so index 3 after two entries is
// refused with exit code 2. A name already held by another index, compared with case ignored, is
// refused the same way. Setting index 0 to empty text removes it, and the next name moves down to
// 0.
TEST_F(LkctlConfig, HostnamesAreSetByIndex) {
  EXPECT_EQ(Lkctl({"config", "set", "Hostnames", "0", "One.Example.org"}).exit_code, 0);
  EXPECT_EQ(Lkctl({"config", "set", "Hostnames", "1", "two.example.org"}).exit_code, 0);
  EXPECT_EQ(Lkctl({"config", "set", "Hostnames", "3", "gap.example.org"}).exit_code, 2);
  EXPECT_EQ(Lkctl({"config", "set", "Hostnames", "1", "one.example.org"}).exit_code, 2);
  EXPECT_EQ(Lkctl({"config", "set", "Hostnames", "0", ""}).exit_code, 0);
  const RunResult show = Lkctl({"config", "show"});
  EXPECT_TRUE(HasLine(show.out, "Hostnames.0 = two.example.org")) << show.out;
  EXPECT_EQ(show.out.find("Hostnames.1"), std::string::npos) << show.out;
}

struct RefusedCase {
  std::vector<std::string> args;
  const char* message;
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
  for (const std::string& a : c.args) *os << a << " ";
}

class LkctlConfigRefuses : public LkctlConfig, public testing::WithParamInterface<RefusedCase> {};

// A refused command exits nonzero, names the problem on standard error, and never creates the
// settings file.
TEST_P(LkctlConfigRefuses, WithAMessageAndWithoutWriting) {
  const RunResult run = Lkctl(GetParam().args);
  EXPECT_NE(run.exit_code, 0);
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(SettingsFile()));
}

// Covers an unknown section, an unknown value, WindowPosition treated as unknown, and malformed
// integer, boolean and day-number text. Also covers a missing VALUE and text that cannot be stored
// in Windows-1252.
INSTANTIATE_TEST_SUITE_P(
    Cases, LkctlConfigRefuses,
    testing::Values(
        RefusedCase{{"config", "set", "Network", "RouterIP", "x"}, "unknown section \"Network\""},
        RefusedCase{{"config", "set", "Settings", "RouterPort", "1"},
                    "has no value \"RouterPort\""},
        RefusedCase{{"config", "set", "WindowPosition", "Left", "1"}, "unknown section"},
        RefusedCase{{"config", "set", "Settings", "RefreshInterval", "abc"},
                    "not a 32-bit decimal integer"},
        RefusedCase{{"config", "set", "Settings", "IsServer", "maybe"}, "not a boolean"},
        RefusedCase{{"config", "set", "Settings", "LastUpdate", "tomorrow"}, "not a day number"},
        RefusedCase{{"config", "set", "Settings", "RouterIP"}, "VALUE is missing"},
        RefusedCase{{"config", "set", "Settings", "Language", "\xE2\x82\xAC\xE4\xB8\xAD"},
                    "Windows-1252"}));

}  // namespace
}  // namespace lk
