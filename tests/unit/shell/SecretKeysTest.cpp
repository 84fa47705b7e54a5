/*
 * Tests SecretKeys: the fixed built-in keys, where the key file is expected, and how Load lays a
 * key file over those defaults. Load is expected to take values only from the [Keys] section and
 * to keep the default for any entry that is absent or empty. It should ignore a path that is not a
 * regular file, or a file that grants any group or other permission. The optional note string
 * reports why a file was ignored and is cleared when there is nothing to say.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "shell/SecretKeys.h"
#include "support/TempDir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

TEST(SecretKeysDefaults, HaveTheirFixedForms) {
  const SecretKeys keys = SecretKeys::Defaults();
  const std::string product = "LinkKeeper";
  // RouterSecretKey must be the fixed prefix followed by at least one character, and the rest must
  // be digits only.
  ASSERT_GT(keys.RouterSecretKey.size(), product.size());
  EXPECT_EQ(keys.RouterSecretKey.substr(0, product.size()), product);
  const std::string number = keys.RouterSecretKey.substr(product.size());
  EXPECT_TRUE(
      std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }));

  EXPECT_EQ(keys.AccountSecretKey.size(), 20u);
  EXPECT_TRUE(std::all_of(keys.AccountSecretKey.begin(), keys.AccountSecretKey.end(),
                          [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }));

  EXPECT_EQ(keys.ProxySecretKey.size(), 64u);
  // Only printable ASCII or bytes from 0xA0 up are allowed; control bytes and 0x7F to 0x9F are
  // not.
  EXPECT_TRUE(std::all_of(keys.ProxySecretKey.begin(), keys.ProxySecretKey.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x20 && b <= 0x7E) || b >= 0xA0;
  }));
  EXPECT_EQ(SecretKeys::Defaults(), keys);  // fixed, not random
}

TEST(SecretKeysDefaultFile, LivesInTheSettingsFolder) {
  test::ScopedXdgHome home;
  // With the config home redirected by ScopedXdgHome, DefaultFile must resolve below it.
  EXPECT_EQ(SecretKeys::DefaultFile(), home.configHome() / "LinkKeeper" / "keys.ini");
}

class SecretKeysFile : public testing::Test {
 protected:
  // perm_options::replace sets exactly the given bits, so each test controls the mode whatever the
  // process umask is.
  fs::path Write(const std::string& text, fs::perms perms) {
    const fs::path file = dir_.write("keys.ini", text);
    fs::permissions(file, perms, fs::perm_options::replace);
    return file;
  }
  test::TempDir dir_;
};

TEST_F(SecretKeysFile, MissingFileGivesTheDefaultsSilently) {
  // Starts non-empty to prove that Load clears the note when the file is simply missing.
  std::string note = "x";
  EXPECT_EQ(SecretKeys::Load(dir_ / "keys.ini", &note), SecretKeys::Defaults());
  EXPECT_EQ(note, "");
}

TEST_F(SecretKeysFile, PrivateFileOverridesTheEntriesItHas) {
  // Shows the parsing rules: ';' lines are comments and spaces around '=' are trimmed. Double
  // quotes keep inner spaces, an empty value keeps the default, and entries in another section are
  // not taken.
  const auto file = Write(
      "; my keys\n[Keys]\nRouterSecretKey = router key\nProxySecretKey=\"  spaced \"\n"
      "AccountSecretKey=\n[Other]\nAccountSecretKey=not this one\n",
      fs::perms::owner_read | fs::perms::owner_write);
  std::string note;
  const SecretKeys keys = SecretKeys::Load(file, &note);
  EXPECT_EQ(note, "");
  EXPECT_EQ(keys.RouterSecretKey, "router key");
  EXPECT_EQ(keys.ProxySecretKey, "  spaced ");
  EXPECT_EQ(keys.AccountSecretKey, SecretKeys::Defaults().AccountSecretKey);
}

TEST_F(SecretKeysFile, ReadOnlyPrivateFileCounts) {
  // Owner read without owner write still counts as private.
  const auto file = Write("[Keys]\nAccountSecretKey=abc\n", fs::perms::owner_read);
  EXPECT_EQ(SecretKeys::Load(file).AccountSecretKey, "abc");
}

TEST_F(SecretKeysFile, FileWithoutKeysSectionGivesTheDefaults) {
  // An entry outside any section is not taken.
  const auto file = Write("RouterSecretKey=abc\n", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(SecretKeys::Load(file), SecretKeys::Defaults());
}

struct OpenModeCase {
  const char* name;
  fs::perms extra;
};
void PrintTo(const OpenModeCase& c, std::ostream* os) { *os << c.name; }

class SecretKeysOpenFile : public SecretKeysFile,
                           public testing::WithParamInterface<OpenModeCase> {};

// Each case adds a single group or other bit, even execute only. Any one of them makes Load return
// the defaults and name both the ignoring and the chmod 600 remedy in the note.
TEST_P(SecretKeysOpenFile, IsIgnoredWithANote) {
  const auto file = Write("[Keys]\nRouterSecretKey=abc\n",
                          fs::perms::owner_read | fs::perms::owner_write | GetParam().extra);
  std::string note;
  EXPECT_EQ(SecretKeys::Load(file, &note), SecretKeys::Defaults());
  EXPECT_NE(note.find("ignored"), std::string::npos) << note;
  EXPECT_NE(note.find("chmod 600"), std::string::npos) << note;
}

INSTANTIATE_TEST_SUITE_P(Modes, SecretKeysOpenFile,
                         testing::Values(OpenModeCase{"GroupRead", fs::perms::group_read},
                                         OpenModeCase{"OthersRead", fs::perms::others_read},
                                         OpenModeCase{"GroupWrite", fs::perms::group_write},
                                         OpenModeCase{"OthersExec", fs::perms::others_exec}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SecretKeysFile, FolderInsteadOfFileIsIgnored) {
  // A directory at the key file's path is rejected with its own note instead of being opened.
  fs::create_directory(dir_ / "keys.ini");
  std::string note;
  EXPECT_EQ(SecretKeys::Load(dir_ / "keys.ini", &note), SecretKeys::Defaults());
  EXPECT_NE(note.find("not a regular file"), std::string::npos) << note;
}

}  // namespace
}  // namespace lk
