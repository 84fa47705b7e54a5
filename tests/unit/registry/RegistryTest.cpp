/*
 * These tests cover Registry, which keeps registry-style keys and typed values in a REGEDIT4 file
 * under the XDG config home and rewrites that file on each change. Each test gets its own config
 * home from ScopedXdgHome, so a default-constructed Registry uses dir_/user.reg. The tests check
 * file modes and exact text, key lookup without case, value order and bytes, and the buffer form
 * of QueryValue. They also check key deletion, and how separate objects and threads see and keep
 * each other's writes through the file and its lock. Finally they check that an unreadable file,
 * or a folder in its place, is moved aside under a .bad name.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <thread>

#include "platform/Registry.h"
#include "support/TempDir.h"

namespace lk {
namespace {
namespace fs = std::filesystem;

const std::string kSettings = "Software\\Velmora Software\\LinkKeeper\\Settings";

// Appends the terminating zero byte that string values are stored with.
std::string Text(const std::string& s) { return s + '\0'; }

std::set<std::string> FilesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

unsigned ModeOf(const fs::path& p) {
  struct stat st {};
  // A missing path gives 0, so a mode check on it fails instead of stopping the test.
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

class RegistryTest : public ::testing::Test {
 protected:
  // This must be declared before dir_ and file_, which are computed from it.
  test::ScopedXdgHome home_;
  fs::path dir_ = home_.configHome() / "LinkKeeper";
  fs::path file_ = dir_ / "user.reg";
};

TEST_F(RegistryTest, WritesAPrivateFileAtomically) {
  Registry reg;
  EXPECT_EQ(reg.File(), file_);
  EXPECT_FALSE(fs::exists(file_));
  ASSERT_TRUE(reg.CreateKey(kSettings));
  ASSERT_TRUE(reg.SetValue(kSettings, "RouterIP", RegType::String, Text("192.168.1.1")));
  ASSERT_TRUE(reg.SetValue(kSettings, "RouterIP", RegType::String, Text("10.0.0.1")));

  // The folder is created with mode 0700 and the file with mode 0600.
  EXPECT_EQ(ModeOf(dir_), 0700u);
  EXPECT_EQ(ModeOf(file_), 0600u);
  // Only the file and its lock: no temp file left behind.
  EXPECT_EQ(FilesIn(dir_), (std::set<std::string>{"user.reg", "user.reg.lock"}));
  // The file holds only the latest value, with CRLF line ends and a blank line after the key. The
  // value's zero byte does not appear in the quoted text.
  EXPECT_EQ(test::TempDir::read(file_),
            "REGEDIT4\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Velmora Software\\LinkKeeper\\Settings]\r\n"
            "\"RouterIP\"=\"10.0.0.1\"\r\n\r\n");
}

TEST_F(RegistryTest, RewriteMakesAWiderModePrivate) {
  {
    Registry reg;
    ASSERT_TRUE(reg.CreateKey("Software\\A"));
  }
  ::chmod(file_.c_str(), 0644);
  Registry reg;
  // Any rewrite sets the mode back to 0600, even after it was widened.
  ASSERT_TRUE(reg.CreateKey("Software\\B"));
  EXPECT_EQ(ModeOf(file_), 0600u);
}

TEST_F(RegistryTest, KeysAreFoundWithoutCaseAndKeepTheirSpelling) {
  Registry reg;
  ASSERT_TRUE(reg.CreateKey("Software\\MixedCase"));
  // This reuses MixedCase despite the different case, so "software" ends up with a single subkey.
  ASSERT_TRUE(reg.CreateKey("SOFTWARE\\MIXEDCASE\\Sub"));
  EXPECT_TRUE(reg.KeyExists("software\\mixedcase\\SUB"));
  EXPECT_TRUE(reg.KeyExists("\\Software\\\\MixedCase\\"));  // empty parts are skipped
  EXPECT_EQ(reg.SubKeys("software"), std::vector<std::string>{"MixedCase"});
  EXPECT_EQ(reg.SubKeys("Software\\MixedCase"), std::vector<std::string>{"Sub"});
  EXPECT_FALSE(reg.KeyExists("Software\\Other"));
  // The empty path names the root, which always exists.
  EXPECT_TRUE(reg.KeyExists(""));

  Registry fresh;  // reads the file anew
  EXPECT_TRUE(fresh.KeyExists("Software\\MixedCase\\Sub"));
  EXPECT_NE(test::TempDir::read(file_).find("[HKEY_CURRENT_USER\\Software\\MixedCase\\Sub]"),
            std::string::npos);
}

TEST_F(RegistryTest, ValuesKeepInsertionOrderAndExactBytes) {
  Registry reg;
  ASSERT_TRUE(reg.CreateKey(kSettings));
  // SetValue does not create a missing key; it fails instead.
  ASSERT_FALSE(reg.SetValue("Software\\Missing", "x", RegType::String, Text("1")));
  ASSERT_TRUE(reg.SetValue(kSettings, "2", RegType::String, std::string("1\0\0", 3)));
  ASSERT_TRUE(reg.SetValue(kSettings, "0", RegType::Binary, std::string("\0\xff", 2)));
  ASSERT_TRUE(reg.SetValue(kSettings, "1", RegType::String, Text("a\r\nb")));
  ASSERT_TRUE(reg.SetValue(kSettings, "2", RegType::String, Text("x")));  // keeps its place
  // A name with a line feed is refused.
  EXPECT_FALSE(reg.SetValue(kSettings, "bad\nname", RegType::String, Text("x")));

  Registry fresh;
  EXPECT_EQ(fresh.ValueNames(kSettings), (std::vector<std::string>{"2", "0", "1"}));
  const auto v0 = fresh.QueryValue(kSettings, "0");
  ASSERT_TRUE(v0);
  EXPECT_EQ(v0->type, RegType::Binary);
  EXPECT_EQ(v0->data, std::string("\0\xff", 2));
  EXPECT_EQ(fresh.QueryValue(kSettings, "1")->data, Text("a\r\nb"));
  EXPECT_EQ(fresh.QueryValue(kSettings, "2")->data, Text("x"));
  EXPECT_TRUE(fresh.ValueNames("Software\\Missing").empty());

  ASSERT_TRUE(fresh.DeleteValue(kSettings, "0"));
  EXPECT_FALSE(fresh.DeleteValue(kSettings, "0"));
  EXPECT_EQ(Registry().ValueNames(kSettings), (std::vector<std::string>{"2", "1"}));
}

TEST_F(RegistryTest, QueryWithABufferAnswersMoreData) {
  Registry reg;
  ASSERT_TRUE(reg.CreateKey(kSettings));
  ASSERT_TRUE(reg.SetValue(kSettings, "v", RegType::String, Text("hello")));

  RegType type = RegType::Binary;
  size_t size = 0;
  // With no buffer, size receives the bytes needed: five letters plus the zero makes 6.
  EXPECT_EQ(reg.QueryValue(kSettings, "v", &type, nullptr, &size), RegQueryResult::Ok);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(type, RegType::String);

  char small[3] = {'x', 'x', 'x'};
  size = sizeof small;
  // A buffer that is too small gives MoreData and the needed size, and leaves the buffer
  // untouched.
  EXPECT_EQ(reg.QueryValue(kSettings, "v", &type, small, &size), RegQueryResult::MoreData);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(std::string(small, 3), "xxx");  // nothing copied

  char big[10] = {};
  size = sizeof big;
  EXPECT_EQ(reg.QueryValue(kSettings, "v", &type, big, &size), RegQueryResult::Ok);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(std::string(big, size), Text("hello"));

  size = sizeof big;
  EXPECT_EQ(reg.QueryValue(kSettings, "nope", &type, big, &size), RegQueryResult::NotFound);
  // A missing value and a missing key both answer NotFound.
  EXPECT_EQ(reg.QueryValue("Software\\Nope", "v", &type, big, &size), RegQueryResult::NotFound);
}

TEST_F(RegistryTest, DeleteKeyRemovesTheTree) {
  Registry reg;
  ASSERT_TRUE(reg.CreateKey("Software\\A\\B\\C"));
  ASSERT_TRUE(reg.SetValue("Software\\A\\B", "v", RegType::String, Text("1")));
  // The path is matched without case, and the whole subtree goes, values included.
  ASSERT_TRUE(reg.DeleteKey("software\\a\\b"));
  EXPECT_TRUE(reg.KeyExists("Software\\A"));
  EXPECT_FALSE(reg.KeyExists("Software\\A\\B"));
  EXPECT_FALSE(reg.KeyExists("Software\\A\\B\\C"));
  EXPECT_FALSE(reg.DeleteKey("Software\\A\\B"));
  // The root cannot be deleted.
  EXPECT_FALSE(reg.DeleteKey(""));
  EXPECT_FALSE(Registry().KeyExists("Software\\A\\B"));
}

TEST_F(RegistryTest, TwoObjectsNeverLoseEachOthersValues) {
  Registry a;
  Registry b;
  ASSERT_TRUE(a.CreateKey(kSettings));
  EXPECT_TRUE(b.KeyExists(kSettings));  // b has read (and cached) the file
  ASSERT_TRUE(a.SetValue(kSettings, "fromA", RegType::String, Text("1")));
  // b applies its change to the current file, not to its cached copy, so fromA survives.
  ASSERT_TRUE(b.SetValue(kSettings, "fromB", RegType::String, Text("2")));
  EXPECT_EQ(a.ValueNames(kSettings), (std::vector<std::string>{"fromA", "fromB"}));
  ASSERT_TRUE(a.DeleteValue(kSettings, "fromB"));
  EXPECT_FALSE(b.QueryValue(kSettings, "fromB"));  // b sees the other's change
}

TEST_F(RegistryTest, ConcurrentWritersAreSerialisedByTheLock) {
  // The key is created first, so every SetValue in the threads has a key to write to.
  Registry(file_).CreateKey(kSettings);
  constexpr int kPerWriter = 15;
  auto writer = [&](const std::string& prefix) {
    Registry reg;  // its own lock descriptor, as in another process
    for (int i = 0; i < kPerWriter; ++i) {
      EXPECT_TRUE(reg.SetValue(kSettings, prefix + std::to_string(i), RegType::String, Text("v")));
    }
  };
  std::thread t1(writer, "a");
  std::thread t2(writer, "b");
  t1.join();
  t2.join();
  // Two writers of 15 values each leave all 30 in the file.
  EXPECT_EQ(Registry().ValueNames(kSettings).size(), 2u * kPerWriter);
  EXPECT_EQ(FilesIn(dir_), (std::set<std::string>{"user.reg", "user.reg.lock"}));
}

TEST_F(RegistryTest, SeesAFileChangedByAnotherProgram) {
  Registry reg;
  ASSERT_TRUE(reg.CreateKey(kSettings));
  ASSERT_TRUE(reg.SetValue(kSettings, "v", RegType::String, Text("old")));
  // Rewritten in place, as an editor might.
  {
    // Opening with "wb" truncates and rewrites the file in place, without a rename. The next read
    // must still notice the new content.
    std::FILE* f = std::fopen(file_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Velmora Software\\LinkKeeper\\"
        "Settings]\r\n\"v\"=\"changed\"\r\n",
        f);
    std::fclose(f);
  }
  EXPECT_EQ(reg.QueryValue(kSettings, "v")->data, Text("changed"));
}

struct BadFileCase {
  const char* label;
  std::string content;
};

class RegistryBadFile : public RegistryTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(RegistryBadFile, IsMovedAsideAndDefaultsFollow) {
  fs::create_directories(dir_);
  const std::string content = GetParam().content;
  {
    std::FILE* f = std::fopen(file_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
  }
  Registry reg;
  ::testing::internal::CaptureStderr();
  // The first read finds the file unreadable, renames it to user.reg.bad, warns on stderr and then
  // behaves as if the file were empty.
  EXPECT_FALSE(reg.KeyExists(kSettings));
  EXPECT_FALSE(reg.QueryValue(kSettings, "v"));
  const std::string warning = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(warning.find("user.reg.bad"), std::string::npos) << warning;

  EXPECT_FALSE(fs::exists(file_));
  EXPECT_EQ(test::TempDir::read(dir_ / "user.reg.bad"), content);

  ASSERT_TRUE(reg.CreateKey(kSettings));
  ASSERT_TRUE(reg.SetValue(kSettings, "v", RegType::String, Text("new")));
  EXPECT_EQ(Registry().QueryValue(kSettings, "v")->data, Text("new"));
  // Later writes create a new user.reg and leave the .bad copy unchanged.
  EXPECT_EQ(test::TempDir::read(dir_ / "user.reg.bad"), content);
}

// The Oversized case is a valid header followed by a 16 MiB comment line, and it is still moved
// aside.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryBadFile,
    ::testing::Values(
        BadFileCase{"NotRegedit", "Windows Registry Editor Version 5.00\r\n"},
        BadFileCase{"Garbage", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\X]\r\n\"v\"=garbage\r\n"},
        BadFileCase{"Binary", std::string("\0\x01\x02\xff", 4)},
        BadFileCase{"Oversized", "REGEDIT4\r\n;" + std::string(16u * 1024 * 1024, 'x') + "\r\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(RegistryTest, AWriteToABadFileMovesItAsideFirstAndKeepsOlderBadFiles) {
  fs::create_directories(dir_);
  const fs::path older = dir_ / "user.reg.bad";
  {
    std::FILE* f = std::fopen(older.c_str(), "wb");
    std::fputs("older", f);
    std::fclose(f);
  }
  {
    std::FILE* f = std::fopen(file_.c_str(), "wb");
    std::fputs("broken", f);
    std::fclose(f);
  }

  Registry reg;
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(reg.CreateKey(kSettings));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(test::TempDir::read(older), "older");
  // An existing .bad file is kept, and the new one gets the suffix .1.
  EXPECT_EQ(test::TempDir::read(dir_ / "user.reg.bad.1"), "broken");
  EXPECT_TRUE(Registry().KeyExists(kSettings));
}

TEST_F(RegistryTest, AFolderInPlaceOfTheFileIsMovedAside) {
  // A folder at the file's path is moved aside with its contents, and a regular file is then
  // written in its place.
  fs::create_directories(file_ / "inside");
  Registry reg;
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(reg.CreateKey(kSettings));
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fs::is_directory(dir_ / "user.reg.bad" / "inside"));
  EXPECT_TRUE(fs::is_regular_file(file_));
}

}  // namespace
}  // namespace lk
