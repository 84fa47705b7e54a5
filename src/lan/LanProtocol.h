#pragma once
// The LAN wire format: 40-byte request and response headers (32-bit little-endian
// integers), the command table and the full status block. Pure functions only, so the
// server, the client, lkctl and the fuzz targets share one reading of the bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include "types/TAllRouterInfos.h"

namespace lk::lan {

constexpr uint16_t kDefaultPort = 47220;
constexpr size_t kHeaderSize = 40;
// No reply of this protocol comes near this; a larger DataSize is a protocol error.
constexpr uint32_t kMaxDataSize = 1024 * 1024;

enum TLanCommand : uint32_t {
  cmdGoOnline = 0x100,
  cmdGoOffline = 0x101,
  cmdGetIP = 0x102,
  cmdIsOnline = 0x103,
  cmdIsOffline = 0x104,
  cmdCanGoOnline = 0x105,
  cmdCanGoOffline = 0x106,
  cmdGetRouterName = 0x107,
  cmdGetAllInfos = 0x108,
  cmdCanUserDef1 = 0x109,
  cmdCanUserDef2 = 0x110,
  cmdCanUserDef3 = 0x111,
  cmdUserDef1 = 0x112,
  cmdUserDef2 = 0x113,
  cmdUserDef3 = 0x114,
};

enum class TReplyKind {
  Unknown,  // Status 0, nothing else
  Action,   // the owner carries out an action; status-only reply
  Value,    // Value 0 or 1
  Data,     // payload of DataSize bytes
};

TReplyKind ReplyKindOf(uint32_t command);

// The lower-case name lkctl uses for a command ("getallinfos", "userdef1"), or "" when
// the code is not in the table.
std::string_view CommandName(uint32_t command);

using THeaderBytes = std::array<uint8_t, kHeaderSize>;

struct TResponseHeader {
  uint32_t Command = 0;
  uint32_t Status = 0;
  uint32_t DataSize = 0;
  uint32_t Value = 0;

  bool operator==(const TResponseHeader&) const = default;
};

// A request is all zero except Command at offset 4.
THeaderBytes EncodeRequest(uint32_t command);
// The command of a request; nullopt when fewer than 40 bytes are given. The server
// ignores every other byte.
std::optional<uint32_t> DecodeRequest(std::string_view bytes);

THeaderBytes EncodeResponse(const TResponseHeader& header);
// nullopt when fewer than 40 bytes are given.
std::optional<TResponseHeader> DecodeResponse(std::string_view bytes);

// The payload of cmdGetAllInfos.
std::string EncodeStatusBlock(const TAllRouterInfos& infos);
// Parses a status block from the start of bytes. Returns nullopt, reading nothing past
// the end, when a length or a flag runs past the payload. Bytes after the block are
// ignored. A flag byte other than 0 counts as set.
std::optional<TAllRouterInfos> DecodeStatusBlock(std::string_view bytes);

// The name=value lines of a status text (each line ended by CR LF).
std::vector<std::string> StatusTextLines(const std::string& text);

// The server's whole answer to one request, given the current status.
struct TServerReply {
  TResponseHeader Header;
  std::string Payload;
  bool IsAction = false;  // the owner must carry out Header.Command
};
TServerReply AnswerRequest(uint32_t command, const TAllRouterInfos& status);

}  // namespace lk::lan
