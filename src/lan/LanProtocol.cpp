/*
 * Builds and parses the fixed-size request and response headers and the payload of a full status
 * reply, all using 32-bit little-endian numbers. A request carries only the command, at offset 4.
 * A response adds Status, DataSize and Value at offsets 8, 12 and 16, and bytes 0 to 3 stay zero.
 * AnswerRequest is the server side: ReplyKindOf sorts the command into action, value or data, and
 * the reply gets either a flag in Value or a payload whose size goes into DataSize. The status
 * block is one online byte, five length-prefixed texts and five flag bytes, read back by a
 * bounds-checked Reader.
 */
#include "lan/LanProtocol.h"

namespace lk::lan {
namespace {

// Lowest byte first, so 0x01020304 is written as 04 03 02 01.
void PutU32(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
  at[2] = static_cast<uint8_t>(v >> 16);
  at[3] = static_cast<uint8_t>(v >> 24);
}

// Reads four bytes from at without a bounds check; its callers check the length first.
uint32_t GetU32(std::string_view bytes, size_t at) {
  const auto b = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i]));
  };
  return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

void AppendU32(std::string& out, uint32_t v) {
  uint8_t b[4];
  PutU32(b, v);
  out.append(reinterpret_cast<const char*>(b), 4);
}

// A 4-byte length and then the bytes, so "ab" becomes 02 00 00 00 61 62.
void AppendText(std::string& out, const std::string& text) {
  AppendU32(out, static_cast<uint32_t>(text.size()));
  out += text;
}

// A cursor over the payload that refuses to move past its end.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  bool Flag(bool& out) {
    if (pos_ >= bytes_.size()) return false;
    out = bytes_[pos_++] != 0;
    return true;
  }

  bool Text(std::string& out) {
    // pos_ never passes the end, so size minus pos_ cannot wrap. Comparing the remaining bytes
    // with len, rather than computing pos_ + len, also keeps a huge length from overflowing.
    if (bytes_.size() - pos_ < 4) return false;
    const uint32_t len = GetU32(bytes_, pos_);
    pos_ += 4;
    if (bytes_.size() - pos_ < len) return false;
    out.assign(bytes_.substr(pos_, len));
    pos_ += len;
    return true;
  }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

}  // namespace

TReplyKind ReplyKindOf(uint32_t command) {
  switch (command) {
    case cmdGoOnline:
    case cmdGoOffline:
    case cmdUserDef1:
    case cmdUserDef2:
    case cmdUserDef3:
      return TReplyKind::Action;
    case cmdIsOnline:
    case cmdIsOffline:
    case cmdCanGoOnline:
    case cmdCanGoOffline:
    case cmdCanUserDef1:
    case cmdCanUserDef2:
    case cmdCanUserDef3:
      return TReplyKind::Value;
    case cmdGetIP:
    case cmdGetRouterName:
    case cmdGetAllInfos:
      return TReplyKind::Data;
    default:
      return TReplyKind::Unknown;
  }
}

std::string_view CommandName(uint32_t command) {
  switch (command) {
    case cmdGoOnline:
      return "connect";
    case cmdGoOffline:
      return "disconnect";
    case cmdGetIP:
      return "getip";
    case cmdIsOnline:
      return "isonline";
    case cmdIsOffline:
      return "isoffline";
    case cmdCanGoOnline:
      return "cangoonline";
    case cmdCanGoOffline:
      return "cangooffline";
    case cmdGetRouterName:
      return "getroutername";
    case cmdGetAllInfos:
      return "getallinfos";
    case cmdCanUserDef1:
      return "canuserdef1";
    case cmdCanUserDef2:
      return "canuserdef2";
    case cmdCanUserDef3:
      return "canuserdef3";
    case cmdUserDef1:
      return "userdef1";
    case cmdUserDef2:
      return "userdef2";
    case cmdUserDef3:
      return "userdef3";
    default:
      return "";
  }
}

THeaderBytes EncodeRequest(uint32_t command) {
  THeaderBytes out{};
  PutU32(out.data() + 4, command);
  return out;
}

std::optional<uint32_t> DecodeRequest(std::string_view bytes) {
  if (bytes.size() < kHeaderSize) return std::nullopt;
  return GetU32(bytes, 4);
}

THeaderBytes EncodeResponse(const TResponseHeader& header) {
  THeaderBytes out{};
  PutU32(out.data() + 4, header.Command);
  PutU32(out.data() + 8, header.Status);
  PutU32(out.data() + 12, header.DataSize);
  PutU32(out.data() + 16, header.Value);
  return out;
}

std::optional<TResponseHeader> DecodeResponse(std::string_view bytes) {
  if (bytes.size() < kHeaderSize) return std::nullopt;
  TResponseHeader h;
  h.Command = GetU32(bytes, 4);
  h.Status = GetU32(bytes, 8);
  h.DataSize = GetU32(bytes, 12);
  h.Value = GetU32(bytes, 16);
  return h;
}

std::string EncodeStatusBlock(const TAllRouterInfos& infos) {
  std::string out;
  // Reserves the exact size: one online byte, five 4-byte lengths, five flag bytes and the texts.
  out.reserve(1 + 5 * 4 + 5 + infos.IP.size() + infos.RouterName.size() + infos.StatusText1.size() +
              infos.StatusText2.size() + infos.StatusText3.size());
  out += static_cast<char>(infos.Online ? 1 : 0);
  AppendText(out, infos.IP);
  AppendText(out, infos.RouterName);
  AppendText(out, infos.StatusText1);
  AppendText(out, infos.StatusText2);
  AppendText(out, infos.StatusText3);
  // This flag order must match the one DecodeStatusBlock reads.
  for (bool flag : {infos.CanGoOnline, infos.CanGoOffline, infos.CanUserDef1, infos.CanUserDef2,
                    infos.CanUserDef3}) {
    out += static_cast<char>(flag ? 1 : 0);
  }
  return out;
}

std::optional<TAllRouterInfos> DecodeStatusBlock(std::string_view bytes) {
  Reader r(bytes);
  TAllRouterInfos infos;
  // The && chain stops at the first field that runs short and gives nullopt; bytes left after the
  // last flag are ignored.
  if (r.Flag(infos.Online) && r.Text(infos.IP) && r.Text(infos.RouterName) &&
      r.Text(infos.StatusText1) && r.Text(infos.StatusText2) && r.Text(infos.StatusText3) &&
      r.Flag(infos.CanGoOnline) && r.Flag(infos.CanGoOffline) && r.Flag(infos.CanUserDef1) &&
      r.Flag(infos.CanUserDef2) && r.Flag(infos.CanUserDef3)) {
    return infos;
  }
  return std::nullopt;
}

TServerReply AnswerRequest(uint32_t command, const TAllRouterInfos& status) {
  TServerReply reply;
  reply.Header.Command = command;
  const TReplyKind kind = ReplyKindOf(command);
  // An unknown command returns before Status is set to 1, with only Command filled in.
  if (kind == TReplyKind::Unknown) return reply;
  reply.Header.Status = 1;
  switch (kind) {
    case TReplyKind::Action:
      reply.IsAction = true;
      break;
    case TReplyKind::Value: {
      bool v = false;
      switch (command) {
        case cmdIsOnline:
          v = status.Online;
          break;
        case cmdIsOffline:
          v = !status.Online;
          break;
        case cmdCanGoOnline:
          v = status.CanGoOnline;
          break;
        case cmdCanGoOffline:
          v = status.CanGoOffline;
          break;
        case cmdCanUserDef1:
          v = status.CanUserDef1;
          break;
        case cmdCanUserDef2:
          v = status.CanUserDef2;
          break;
        // Only Value commands reach this switch, so the default case is cmdCanUserDef3.
        default:
          v = status.CanUserDef3;
          break;
      }
      reply.Header.Value = v ? 1 : 0;
      break;
    }
    case TReplyKind::Data:
      if (command == cmdGetIP) {
        reply.Payload = status.IP;
      } else if (command == cmdGetRouterName) {
        reply.Payload = status.RouterName;
      } else {
        reply.Payload = EncodeStatusBlock(status);
      }
      // The payload's byte count, which LanExchange reads after the header.
      reply.Header.DataSize = static_cast<uint32_t>(reply.Payload.size());
      break;
    case TReplyKind::Unknown:
      break;
  }
  return reply;
}

std::vector<std::string> StatusTextLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Splits only at CR LF: "a\r\n\r\nb" gives a, an empty line and b. A trailing CR LF adds no
  // empty line, and empty text gives no lines.
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return lines;
}

}  // namespace lk::lan
