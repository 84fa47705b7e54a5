/*
 * Tests TIPCClass, which serves an external updater over two local queues. A fixed-name start
 * channel answers any message with a 32-character private channel name. That private channel
 * answers command word 256 with an info block built from the object's public fields, and takes
 * command word 257 as a result message that sets the result fields. Helpers build the
 * little-endian words and length-prefixed strings of that block, so expected bytes are written out
 * by hand. The fixture counts the OnUpdateInfoRequest and OnUpdateResult events; the name builder
 * takes an injected clock.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop/LocalQueueClient.h"
#include "desktop/LocalQueueServer.h"
#include "desktop/TIPCClass.h"
#include "support/TempDir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

// Writes the four bytes of v, least significant first.
std::string U32(uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}

// A four-byte length, then the bytes, with no terminator.
std::string Str(const std::string& text) { return U32(static_cast<uint32_t>(text.size())) + text; }

// Builds a tm the way the C library counts: year minus 1900, months from zero, everything else
// zero.
std::tm Time(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return tm;
}

// Layout: command word 257, three flag bytes, 17 filler bytes, then the double's 8 bytes at offset
// 24, low byte first, for 32 bytes in all. size cuts or pads: 31 loses the date's last byte, and
// 40 adds filler.
std::string ResultMessage(uint8_t restart, uint8_t done, uint8_t reserved, double date,
                          size_t size = 32) {
  std::string m = U32(257) + static_cast<char>(restart) + static_cast<char>(done) +
                  static_cast<char>(reserved) + std::string(17, '\xEE');
  uint64_t bits;
  std::memcpy(&bits, &date, 8);
  for (int i = 0; i < 8; ++i) m += static_cast<char>(bits >> (8 * i));
  m.resize(size, '\xEE');
  return m;
}

TEST(PrivateChannelName, RepeatsThePartsUntilThirtyTwoCharacters) {
  struct Case {
    unsigned long pid;
    std::string product;
    std::string expected;
  };
  // Each round is the pid, the product's letters and digits, and the clock's time as month, year,
  // day, hour, minute, second. For 2024-03-15 10:20:30 that is "03202415102030", 14 characters.
  // Rounds repeat until 32 characters and the last one is cut.
  const std::vector<Case> cases = {
      // 1 + 10 + 14 = 25 characters: the parts come a second time, with the second time.
      {7, "LinkKeeper",
       "7LinkKeeper03202415102030"
       "7LinkKe"},
      // 31 characters: one more character of the second round.
      {1234567, "LinkKeeper",
       "1234567LinkKeeper03202415102030"
       "1"},
      // Exactly 32 in one round.
      {12345678, "LinkKeeper", "12345678LinkKeeper03202415102030"},
      // Only letters and digits of the product name count.
      {42, "Link Keeper-2.0 \xE4",
       "42LinkKeeper2003202415102030"
       "42Li"},
  };
  for (const Case& c : cases) {
    int calls = 0;
    const auto clock = [&] {
      ++calls;
      return calls == 1 ? Time(2024, 3, 15, 10, 20, 30) : Time(2025, 12, 1, 2, 3, 4);
    };
    const std::string name = TIPCClass::MakePrivateChannelName(c.pid, c.product, clock);
    EXPECT_EQ(name, c.expected) << c.pid;
    EXPECT_EQ(name.size(), 32u);
  }
  // The second round takes the time anew.
  int calls = 0;
  const auto clock = [&] {
    return ++calls == 1 ? Time(2024, 3, 15, 10, 20, 30) : Time(2025, 12, 1, 2, 3, 4);
  };
  // Each round is 15 characters: "1" plus one time. The first two rounds give 30, and the third
  // adds "1" and the first digit of the new time, "11", for 32.
  EXPECT_EQ(TIPCClass::MakePrivateChannelName(1, "", clock),
            "103202415102030"
            "112202501020304"
            "11");
}

class TIPCClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    channel_.Language = "Deutsch";
    channel_.ProgramFile = "/opt/lk/linkkeeper";
    channel_.SecondProductName = "LinkKeeper";
    channel_.DataFolder = "/home/u/.local/share/LinkKeeper";
    channel_.ProgramFolder = "/opt/lk/";
    channel_.ProxyHost = "proxy";
    channel_.ProxyUser = "me";
    channel_.ProxyPassword =
        "s\xE9"
        "cret";
    // -2 is stored in the block as a signed 32-bit word, FE FF FF FF.
    channel_.ProxyPort = -2;
    channel_.ProductName = "LinkKeeper";
    channel_.ProductVersion = "LinkKeeper 2.00";
    channel_.UpdateAddress = "https://u/";
    channel_.IgnoreFile = "LKingore.dat";
    channel_.OnUpdateInfoRequest = [this](TIPCClass&) { ++infoRequests_; };
    channel_.OnUpdateResult = [this](TIPCClass&) { ++results_; };
  }

  // The info block of the fields above, written out by hand.
  static std::string ExpectedBlock() {
    // Command word 256, eight strings, the port, four strings, then the reserved fields: string,
    // byte, word, string.
    return U32(256) + Str("Deutsch") + Str("/opt/lk/linkkeeper") + Str("LinkKeeper") +
           Str("/home/u/.local/share/LinkKeeper") + Str("/opt/lk/") + Str("proxy") + Str("me") +
           Str("s\xE9"
               "cret") +
           std::string("\xFE\xFF\xFF\xFF", 4) + Str("LinkKeeper") + Str("LinkKeeper 2.00") +
           Str("https://u/") + Str("LKingore.dat") + Str("") + std::string(1, '\0') + U32(0) +
           Str("");
  }

  // A failed send fails the test but still returns whatever answer there is.
  std::string Ask(const std::string& queue, const std::string& message, uint32_t size) {
    std::string answer;
    EXPECT_EQ(client_.Send(queue, message, size, answer), TQueueResult::qrOk) << queue;
    return answer;
  }

  test::ScopedXdgHome xdg_;
  TIPCClass channel_;
  LocalQueueClient client_;
  int infoRequests_ = 0;
  int results_ = 0;
};

TEST_F(TIPCClassTest, InfoBlockBytes) {
  EXPECT_EQ(channel_.ComposeInfoBlock(), ExpectedBlock());
  channel_.ReservedString1 = "r1";
  channel_.ReservedByte = 0x7F;
  channel_.Reserved32 = 0x01020304;
  channel_.ReservedString2 = "r2";
  const std::string block = channel_.ComposeInfoBlock();
  const std::string tail = Str("r1") + "\x7F" + U32(0x01020304) + Str("r2");
  ASSERT_GE(block.size(), tail.size());
  // The reserved fields close the block in the order string, byte, word, string.
  EXPECT_EQ(block.substr(block.size() - tail.size()), tail);
}

TEST_F(TIPCClassTest, StartChannelAnswersWithThePrivateName) {
  ASSERT_TRUE(channel_.OpenUpdateChannel());
  EXPECT_EQ(channel_.StartChannelName(), "VS_OnlineUpdate_StartIPC");
  const std::string name = channel_.PrivateChannelName();
  ASSERT_EQ(name.size(), 32u);
  // Any command code, any message: the name and its zero, as much as fits.
  EXPECT_EQ(Ask("VS_OnlineUpdate_StartIPC", U32(256), 64), name + std::string(32, '\0'));
  EXPECT_EQ(Ask("VS_OnlineUpdate_StartIPC", "", 33), name + '\0');
  EXPECT_EQ(Ask("VS_OnlineUpdate_StartIPC", U32(999), 32), name);
  EXPECT_EQ(Ask("VS_OnlineUpdate_StartIPC", "x", 10), name.substr(0, 10));
  EXPECT_EQ(Ask("VS_OnlineUpdate_StartIPC", "x", 0), "");
  // The start channel never raises the info request event.
  EXPECT_EQ(infoRequests_, 0);
}

TEST_F(TIPCClassTest, InfoRequestAnswersWithTheBlockOrItsSize) {
  ASSERT_TRUE(channel_.OpenUpdateChannel());
  const std::string priv = channel_.PrivateChannelName();
  const std::string block = ExpectedBlock();
  const auto size = static_cast<uint32_t>(block.size());
  struct Case {
    uint32_t buffer;
    std::string expected;
  };
  // A buffer of at least 4 but below the block size gets only the size word, then zeros; below 4
  // it is all zeros. A buffer of at least the block size gets the whole block, zero-padded: buffer
  // 10 gives the size word and 6 zeros.
  const std::vector<Case> cases = {
      {10, U32(size) + std::string(6, '\0')},
      {4, U32(size)},
      {3, std::string(3, '\0')},  // no room even for the size
      {size - 1, U32(size) + std::string(size - 5, '\0')},
      {size, block},
      {size + 3, block + std::string(3, '\0')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ask(priv, U32(256), c.buffer), c.expected) << c.buffer;
  }
  // The event fires for every info request, even when only the size is sent back.
  EXPECT_EQ(infoRequests_, static_cast<int>(cases.size()));
  EXPECT_EQ(results_, 0);
}

TEST_F(TIPCClassTest, InfoRequestEventRunsBeforeTheBlockIsComposed) {
  channel_.OnUpdateInfoRequest = [](TIPCClass& c) { c.Language = "English"; };
  ASSERT_TRUE(channel_.OpenUpdateChannel());
  const std::string answer = Ask(channel_.PrivateChannelName(), U32(256), 4096);
  // Offset 4 skips the command word; Str("English") is 4 + 7 = 11 bytes.
  EXPECT_EQ(answer.substr(4, 11), Str("English"));
}

TEST_F(TIPCClassTest, ResultMessageFillsTheResultFields) {
  struct Case {
    std::string message;
    bool stored;
    bool restart, done, reserved;
    double date;
  };
  // Any nonzero flag byte counts as true: 0x80 sets CheckDone, and a reserved byte of 7 sets
  // ResultReserved. A message too short for the date stores nothing and raises no event.
  const std::vector<Case> cases = {
      {ResultMessage(1, 0, 7, 45123.5), true, true, false, true, 45123.5},
      {ResultMessage(0, 0x80, 0, -1.25), true, false, true, false, -1.25},
      {ResultMessage(0, 1, 0, 0.0, 40), true, false, true, false, 0.0},    // longer is fine
      {ResultMessage(1, 1, 1, 9.0, 31), false, false, false, false, 0.0},  // no room for the date
  };
  for (const Case& c : cases) {
    TIPCClass channel;
    int events = 0;
    channel.OnUpdateResult = [&](TIPCClass&) { ++events; };
    ASSERT_TRUE(channel.OpenUpdateChannel());
    std::string answer;
    // The sender states an 8-byte answer, but a result message leaves it zeroed.
    ASSERT_EQ(client_.Send(channel.PrivateChannelName(), c.message, 8, answer), TQueueResult::qrOk);
    channel.CloseUpdateChannel();
    EXPECT_EQ(answer, std::string(8, '\0')) << "the answer stays untouched";
    EXPECT_EQ(events, c.stored ? 1 : 0);
    EXPECT_EQ(channel.RestartNeeded, c.restart);
    EXPECT_EQ(channel.CheckDone, c.done);
    EXPECT_EQ(channel.ResultReserved, c.reserved);
    EXPECT_EQ(channel.CheckDate, c.date);
  }
}

TEST_F(TIPCClassTest, UnknownCommandsAndForeignChannelsAreIgnored) {
  ASSERT_TRUE(channel_.OpenUpdateChannel());
  const std::string priv = channel_.PrivateChannelName();
  // Ignored: 258, 0, 255 followed by a full result, and empty input. Also the two bytes 00 01,
  // which begin the word 256 but are too short, and 0x00010100, whose first two bytes match 256
  // but whose whole word does not.
  for (const std::string& message : {U32(258), U32(0), U32(255) + ResultMessage(1, 1, 1, 5.0),
                                     std::string("\x00\x01", 2), std::string(), U32(0x00010100)}) {
    EXPECT_EQ(Ask(priv, message, 16), std::string(16, '\0'));
  }
  // Channel names that are neither ours nor the start channel, straight to the handler.
  std::string answer(8, 'u');
  // Called directly with a channel name that is neither ours nor the start channel, the handler
  // leaves the answer untouched.
  channel_.HandleMessage("other", U32(256), answer);
  channel_.HandleMessage("", U32(256), answer);
  EXPECT_EQ(answer, std::string(8, 'u'));
  EXPECT_EQ(infoRequests_, 0);
  EXPECT_EQ(results_, 0);
  EXPECT_FALSE(channel_.CheckDone);
}

TEST_F(TIPCClassTest, ClosedStartChannelIsGone) {
  ASSERT_TRUE(channel_.OpenUpdateChannel());
  const fs::path folder = xdg_.runtimeDir() / "LinkKeeper" / "ipc";
  EXPECT_TRUE(fs::exists(folder / "VS_OnlineUpdate_StartIPC"));
  // Closing empties the start name and removes its socket.
  channel_.CloseStartChannel();
  EXPECT_EQ(channel_.StartChannelName(), "");
  EXPECT_FALSE(fs::exists(folder / "VS_OnlineUpdate_StartIPC"));
  std::string answer;
  EXPECT_EQ(client_.Send("VS_OnlineUpdate_StartIPC", "", 64, answer), TQueueResult::qrNoQueue);
  // The private channel goes on.
  EXPECT_EQ(Ask(channel_.PrivateChannelName(), U32(256), 4), U32(ExpectedBlock().size()));
}

TEST_F(TIPCClassTest, StartChannelClosedFromTheInfoRequest) {
  // Closing the start channel from inside the event does not prevent the private channel from
  // answering.
  channel_.OnUpdateInfoRequest = [](TIPCClass& c) { c.CloseStartChannel(); };
  ASSERT_TRUE(channel_.OpenUpdateChannel());
  const std::string priv = channel_.PrivateChannelName();
  EXPECT_EQ(Ask(priv, U32(256), 4), U32(ExpectedBlock().size()));
  std::string answer;
  EXPECT_EQ(client_.Send("VS_OnlineUpdate_StartIPC", "", 64, answer), TQueueResult::qrNoQueue);
}

// Destruction removes both queue sockets from the folder.
TEST_F(TIPCClassTest, DestructionRemovesBothChannels) {
  std::string priv;
  const fs::path folder = xdg_.runtimeDir() / "LinkKeeper" / "ipc";
  {
    TIPCClass channel;
    ASSERT_TRUE(channel.OpenUpdateChannel());
    priv = channel.PrivateChannelName();
    EXPECT_TRUE(fs::exists(folder / priv));
  }
  EXPECT_FALSE(fs::exists(folder / priv));
  EXPECT_FALSE(fs::exists(folder / "VS_OnlineUpdate_StartIPC"));
  std::string answer;
  EXPECT_EQ(client_.Send(priv, U32(256), 4, answer), TQueueResult::qrNoQueue);
}

TEST_F(TIPCClassTest, OpenFailsWhileAnotherProgramHoldsTheStartChannel) {
  LocalQueueServer other;
  ASSERT_TRUE(other.CreateQueue("VS_OnlineUpdate_StartIPC", [](auto&&...) {}));
  // With the start name taken by another server, opening fails and the start name stays empty.
  EXPECT_FALSE(channel_.OpenUpdateChannel());
  EXPECT_EQ(channel_.StartChannelName(), "");
}

TEST(TIPCClassNoRuntime, OpenFailsWhenTheQueueFolderCannotBeMade) {
  test::TempDir dir;
  dir.write("file", "not a folder");
  // The constructor takes the queue folder. A regular file in its path makes the folder impossible
  // to create, so opening fails and no private name is made.
  TIPCClass channel(dir.path() / "file" / "ipc");
  EXPECT_FALSE(channel.OpenUpdateChannel());
  EXPECT_EQ(channel.PrivateChannelName(), "");
}

}  // namespace
}  // namespace lk
