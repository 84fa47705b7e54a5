/*
 * Pins the wire format used on the LAN. Requests and responses are 40-byte headers with
 * little-endian fields, and the length-prefixed status block carries TAllRouterInfos.
 * AnswerRequest maps a command code to a reply kind and builds the header and payload a server
 * sends. Encoders and decoders are checked as round trips, and every decoder must refuse input
 * that is too short rather than read past it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lan/LanProtocol.h"

namespace lk::lan {
namespace {

// Turns the fixed byte array into a string so a whole layout compares in one assertion.
std::string AsText(const THeaderBytes& b) { return std::string(b.begin(), b.end()); }

std::string U32(uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}

// Sets the flags in a mixed pattern so a swapped flag byte would show. StatusText2 stays empty to
// cover a zero length, and StatusText3 holds a byte above 0x7F that must pass through unchanged.
TAllRouterInfos Sample() {
  TAllRouterInfos i;
  i.Online = true;
  i.IP = "84.1.2.3";
  i.RouterName = "Demo Box";
  i.StatusText1 = "Line=up\r\nSpeed=16000";
  i.StatusText2 = "";
  i.StatusText3 = "Caf\xE9=1";
  i.CanGoOnline = false;
  i.CanGoOffline = true;
  i.CanUserDef1 = true;
  i.CanUserDef2 = false;
  i.CanUserDef3 = true;
  return i;
}

// Only bytes 4 to 7 carry data: the command 0x108 appears there as 08 01 00 00, and every other
// byte is zero.
TEST(LanProtocol, RequestIsZeroExceptLittleEndianCommand) {
  const std::string bytes = AsText(EncodeRequest(0x108));
  ASSERT_EQ(bytes.size(), 40u);
  EXPECT_EQ(bytes.substr(0, 4), std::string(4, '\0'));
  EXPECT_EQ(bytes.substr(4, 4), std::string("\x08\x01\x00\x00", 4));
  EXPECT_EQ(bytes.substr(8), std::string(32, '\0'));
}

// Filler bytes around the command show that decoding reads only the command field; one byte short
// of 40 gives nullopt.
TEST(LanProtocol, RequestDecodeIgnoresReservedBytesAndNeedsFortyBytes) {
  std::string bytes(40, '\xAB');
  bytes.replace(4, 4, U32(0x112));
  EXPECT_EQ(DecodeRequest(bytes), 0x112u);
  EXPECT_EQ(DecodeRequest(bytes.substr(0, 39)), std::nullopt);
}

TEST(LanProtocol, ResponseHeaderLayout) {
  const TResponseHeader h{0x103, 1, 0x01020304, 1};
  const std::string bytes = AsText(EncodeResponse(h));
  EXPECT_EQ(bytes, std::string(4, '\0') + U32(0x103) + U32(1) + U32(0x01020304) + U32(1) +
                       std::string(20, '\0'));
  EXPECT_EQ(DecodeResponse(bytes), h);
  EXPECT_EQ(DecodeResponse(bytes.substr(0, 20)), std::nullopt);
}

TEST(LanProtocol, StatusBlockLayoutAndRoundTrip) {
  const TAllRouterInfos i = Sample();
  const std::string block = EncodeStatusBlock(i);
  // Layout: one Online byte, then IP, RouterName and the three status texts, each as a four-byte
  // length followed by its bytes, then five flag bytes in the order CanGoOnline, CanGoOffline,
  // CanUserDef1, CanUserDef2, CanUserDef3.
  const std::string expected = std::string("\x01", 1) + U32(8) + "84.1.2.3" + U32(8) + "Demo Box" +
                               U32(20) + "Line=up\r\nSpeed=16000" + U32(0) + U32(6) + "Caf\xE9=1" +
                               std::string("\x00\x01\x01\x00\x01", 5);
  EXPECT_EQ(block, expected);
  // Totals 1 Online byte, five lengths of 4 bytes, five flag bytes and 8 + 8 + 20 + 0 + 6 text
  // bytes: 68 in all.
  EXPECT_EQ(block.size(), 1 + 5 * 4 + 5 + 8 + 8 + 20 + 0 + 6u);
  EXPECT_EQ(DecodeStatusBlock(block), i);
}

TEST(LanProtocol, OfflineWithEmptyIpStartsWithZeroFlagAndZeroLength) {
  const std::string block = EncodeStatusBlock(TAllRouterInfos{});
  // With every field empty or false, the block is 1 + 5 * 4 + 5 = 26 zero bytes.
  EXPECT_EQ(block, std::string(26, '\0'));
}

TEST(LanProtocol, StatusBlockToleratesTrailingBytesAndReadsAnyNonZeroFlagAsSet) {
  std::string block = EncodeStatusBlock(Sample());
  // 0x7F in the Online byte still decodes as true, and the bytes appended after the block are
  // ignored.
  block[0] = '\x7F';
  block += "extra";
  const auto parsed = DecodeStatusBlock(block);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_TRUE(parsed->Online);
  EXPECT_EQ(parsed->StatusText3, "Caf\xE9=1");
}

TEST(LanProtocol, StatusBlockCutAnywhereIsRejected) {
  const std::string block = EncodeStatusBlock(Sample());
  // Every proper prefix, from empty to one byte short, must be rejected, so no field may be read
  // past the end.
  for (size_t n = 0; n < block.size(); ++n) {
    EXPECT_EQ(DecodeStatusBlock(std::string_view(block).substr(0, n)), std::nullopt) << n;
  }
}

TEST(LanProtocol, LengthPastThePayloadIsRejected) {
  // IP length claims 4 GiB - 1 with only a few bytes behind it.
  const std::string block = std::string("\x01", 1) + U32(0xFFFFFFFF) + "abc";
  EXPECT_EQ(DecodeStatusBlock(block), std::nullopt);
}

struct CommandCase {
  uint32_t command;
  TReplyKind kind;
  uint32_t value;  // for value replies, with Sample()
  std::string payload;
};

class AnswerTest : public ::testing::TestWithParam<CommandCase> {};

// The reply kind decides the rest: Unknown gives status 0 and known kinds give status 1. DataSize
// always equals the payload length, and only Action replies set IsAction.
TEST_P(AnswerTest, ReplyMatchesTheTable) {
  const CommandCase& c = GetParam();
  const TServerReply r = AnswerRequest(c.command, Sample());
  EXPECT_EQ(ReplyKindOf(c.command), c.kind);
  EXPECT_EQ(r.Header.Command, c.command);
  EXPECT_EQ(r.Header.Status, c.kind == TReplyKind::Unknown ? 0u : 1u);
  EXPECT_EQ(r.Header.Value, c.value);
  EXPECT_EQ(r.Payload, c.payload);
  EXPECT_EQ(r.Header.DataSize, c.payload.size());
  EXPECT_EQ(r.IsAction, c.kind == TReplyKind::Action);
}

// Value replies carry 0 or 1 taken from Sample(), and Data replies carry the IP, the router name
// or the whole status block. Actions and unknown codes, including 0 and 0xFFFFFFFF, carry neither.
INSTANTIATE_TEST_SUITE_P(
    Commands, AnswerTest,
    ::testing::Values(
        CommandCase{256, TReplyKind::Action, 0, ""}, CommandCase{257, TReplyKind::Action, 0, ""},
        CommandCase{258, TReplyKind::Data, 0, "84.1.2.3"},
        CommandCase{259, TReplyKind::Value, 1, ""}, CommandCase{260, TReplyKind::Value, 0, ""},
        CommandCase{261, TReplyKind::Value, 0, ""}, CommandCase{262, TReplyKind::Value, 1, ""},
        CommandCase{263, TReplyKind::Data, 0, "Demo Box"},
        CommandCase{264, TReplyKind::Data, 0, EncodeStatusBlock(Sample())},
        CommandCase{265, TReplyKind::Value, 1, ""}, CommandCase{266, TReplyKind::Unknown, 0, ""},
        CommandCase{271, TReplyKind::Unknown, 0, ""}, CommandCase{272, TReplyKind::Value, 0, ""},
        CommandCase{273, TReplyKind::Value, 1, ""}, CommandCase{274, TReplyKind::Action, 0, ""},
        CommandCase{275, TReplyKind::Action, 0, ""}, CommandCase{276, TReplyKind::Action, 0, ""},
        CommandCase{277, TReplyKind::Unknown, 0, ""}, CommandCase{0, TReplyKind::Unknown, 0, ""},
        CommandCase{0xFFFFFFFF, TReplyKind::Unknown, 0, ""}),
    [](const auto& info) { return "Code" + std::to_string(info.param.command); });

// An empty text still gives a Data reply with status 1, just without payload bytes.
TEST(LanProtocol, EmptyTextsGiveDataRepliesWithoutPayload) {
  const TAllRouterInfos offline;
  for (uint32_t cmd : {uint32_t{cmdGetIP}, uint32_t{cmdGetRouterName}}) {
    const TServerReply r = AnswerRequest(cmd, offline);
    EXPECT_EQ(r.Header.Status, 1u);
    EXPECT_EQ(r.Header.DataSize, 0u);
    EXPECT_TRUE(r.Payload.empty());
  }
  EXPECT_EQ(AnswerRequest(cmdIsOffline, offline).Header.Value, 1u);
}

}  // namespace
}  // namespace lk::lan
