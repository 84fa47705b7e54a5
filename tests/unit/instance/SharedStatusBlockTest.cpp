/*
 * Checks TSharedStatusBlock, which keeps a 315-byte status file in the runtime folder. Byte 0 is
 * the online flag and byte 1 the part count. Bytes 2 to 14 hold up to 13 IP parts, and bytes 15 to
 * 314 hold the router name with its terminator. DecodeStatusBlock and ReadStatusBlockFile read
 * that layout back. ScopedXdgHome gives each test its own runtime folder, so DefaultFile never
 * meets another test's block.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/TSharedStatusBlock.h"
#include "support/TempDir.h"

namespace lk {
namespace {
namespace fs = std::filesystem;

class SharedStatusBlockTest : public ::testing::Test {
 protected:
  std::string Bytes() const { return test::TempDir::read(TSharedStatusBlock::DefaultFile()); }

  test::ScopedXdgHome xdg_;
};

TEST_F(SharedStatusBlockTest, CreatedZeroFilledPrivateInTheRuntimeFolder) {
  // The file name is fixed and lies directly in the runtime folder.
  EXPECT_EQ(TSharedStatusBlock::DefaultFile(), xdg_.runtimeDir() / "lktmpwGTPzp1KEP.tmp");
  // Left over from an earlier run: other size, other mode, old contents.
  {
    std::ofstream old(TSharedStatusBlock::DefaultFile(), std::ios::binary);
    old << std::string(400, 'x');
  }
  // The 0644 mode lets the test prove that creating the block sets 0600 again.
  fs::permissions(TSharedStatusBlock::DefaultFile(), fs::perms(0644), fs::perm_options::replace);

  TSharedStatusBlock block;
  ASSERT_TRUE(block.Mapped());
  // The 400 old bytes are replaced by exactly 315 zero bytes.
  EXPECT_EQ(Bytes(), std::string(315, '\0'));
  struct stat st {};
  ASSERT_EQ(::stat(block.File().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The destructor removes only the file the block created. The file put in its place at the same
// path, with the same size, survives.
TEST_F(SharedStatusBlockTest, GoesAwayWithTheProgramButNeverTakesAnotherFile) {
  const fs::path file = TSharedStatusBlock::DefaultFile();
  {
    TSharedStatusBlock block;
    block.WriteStatus(true, "84.12.3.200", "Router");
    ASSERT_TRUE(fs::exists(file));
  }
  EXPECT_FALSE(fs::exists(file));  // no stale "online" for readers

  {
    TSharedStatusBlock block;
    // Another block took the name meanwhile: it is not ours to remove.
    fs::remove(file);
    std::ofstream(file, std::ios::binary) << std::string(315, '\0');
  }
  EXPECT_TRUE(fs::exists(file));
}

TEST_F(SharedStatusBlockTest, OnlineThenOffline) {
  TSharedStatusBlock block;
  block.WriteStatus(true, "84.12.3.200", "FRITZ!Box Fon");
  std::string expected(315, '\0');
  expected[0] = 1;
  // Four IP parts. The name needs no terminator because the bytes after it are still zero from
  // creation.
  expected[1] = 4;
  expected[2] = 84;
  expected[3] = 12;
  expected[4] = 3;
  expected[5] = static_cast<char>(200);
  expected.replace(15, 13, "FRITZ!Box Fon");
  EXPECT_EQ(Bytes(), expected);

  // Offline: the IP bytes stay, the name is written over with its terminator.
  block.WriteStatus(false, "", "Speedport");
  expected[0] = 0;
  // "Speedport" plus its terminator fill bytes 15 to 24. Bytes 25 to 27 keep "Fon" from the
  // 13-byte "FRITZ!Box Fon" at 15 to 27.
  expected.replace(15, 10, std::string("Speedport\0", 10));
  EXPECT_EQ(Bytes(), expected);
  EXPECT_EQ(Bytes().substr(25, 3), "Fon");  // the rest of the longer name stays
}

TEST_F(SharedStatusBlockTest, IpOfMoreThanThirteenPartsIsCut) {
  TSharedStatusBlock block;
  // Sixteen parts are given, but only 13 fit in bytes 2 to 14. The count says 13, and the name at
  // byte 15 stays intact.
  block.WriteStatus(true, "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16", "R");
  const std::string b = Bytes();
  ASSERT_EQ(b.size(), 315u);
  EXPECT_EQ(b[1], 13);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(b[2 + i], i + 1) << i;
  EXPECT_EQ(b.substr(15, 2), std::string("R\0", 2));  // the name is not overwritten
}

TEST_F(SharedStatusBlockTest, RouterNameIsCutTo299Characters) {
  TSharedStatusBlock block;
  // From 1000 characters, 299 are kept so that byte 314 can hold the terminator. The reader
  // returns those same 299.
  block.WriteStatus(true, "10.0.0.1", std::string(1000, 'A'));
  const std::string b = Bytes();
  ASSERT_EQ(b.size(), 315u);
  EXPECT_EQ(b.substr(15, 299), std::string(299, 'A'));
  EXPECT_EQ(b[314], '\0');

  const auto read = ReadStatusBlockFile(block.File());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->RouterName, std::string(299, 'A'));
  EXPECT_EQ(read->IpText(), "10.0.0.1");
  EXPECT_TRUE(read->Online);
}

TEST_F(SharedStatusBlockTest, MissingFolderIsTriedAgainAtTheNextReport) {
  const fs::path dir = xdg_.runtimeDir() / "later";
  // The folder does not exist yet, so mapping fails. WriteStatus carries on without a block and
  // tries again at the next call.
  TSharedStatusBlock block(dir / "block.tmp");
  EXPECT_FALSE(block.Mapped());
  block.WriteStatus(true, "1.2.3.4", "R");  // goes on without a block
  fs::create_directory(dir);
  block.WriteStatus(true, "1.2.3.4", "R");
  EXPECT_TRUE(block.Mapped());
  const auto read = ReadStatusBlockFile(dir / "block.tmp");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->IpText(), "1.2.3.4");
}

struct PartsCase {
  const char* name;
  std::string ip;
  std::vector<uint8_t> parts;
};

class IpPartsTest : public ::testing::TestWithParam<PartsCase> {};

// Each dot-separated part is read as a number and keeps its low eight bits. For example 300 gives
// 44 and -1 gives 255. Text that is not a number, and a value too large, both give 0. An empty
// last part is dropped, but an empty inner part counts as 0.
TEST_P(IpPartsTest, SplitsAtDots) {
  EXPECT_EQ(TSharedStatusBlock::IpParts(GetParam().ip), GetParam().parts);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IpPartsTest,
    ::testing::Values(PartsCase{"Address", "84.12.3.200", {84, 12, 3, 200}},
                      PartsCase{"Empty", "", {}}, PartsCase{"NoDot", "17", {17}},
                      PartsCase{"LastEmptyNotCounted", "1.2.", {1, 2}},
                      PartsCase{"InnerEmptyIsZero", "1..2", {1, 0, 2}},
                      PartsCase{"OnlyADot", ".", {0}},
                      PartsCase{"NotANumber", "a.1x. 3", {0, 0, 0}},
                      PartsCase{"LowEightBits", "256.300.-1.+7", {0, 44, 255, 7}},
                      PartsCase{"TooLarge", "99999999999999999999", {0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Fewer than 315 bytes are rejected. In 400 bytes, a flag of 2 reads as online and the claimed 250
// parts are cut to 13. The name without a terminator takes all 300 bytes up to 314, and bytes
// after that are ignored.
TEST(StatusBlockReader, IsBounded) {
  EXPECT_FALSE(DecodeStatusBlock(std::string(314, '\0')));
  std::string bytes(400, '\x7f');
  bytes[0] = 2;
  bytes[1] = static_cast<char>(250);  // claims more parts than there is room for
  const auto c = DecodeStatusBlock(bytes);
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->Online);
  EXPECT_EQ(c->IpParts.size(), 13u);
  EXPECT_EQ(c->RouterName, std::string(300, '\x7f'));  // no terminator: the field ends it
  EXPECT_FALSE(ReadStatusBlockFile("/nonexistent/lktmpwGTPzp1KEP.tmp"));
}

}  // namespace
}  // namespace lk
