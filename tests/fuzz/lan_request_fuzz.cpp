// The server's handling of a stream of request bytes: every full 40-byte header gets one
// well-formed reply; a short tail gets none.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lan/LanProtocol.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  lk::TAllRouterInfos status;
  // The input length's parity sets Online, so both online and offline status blocks get encoded
  // and checked.
  status.Online = size % 2 == 1;
  status.IP = "192.0.2.1";
  status.RouterName = "Fuzz";
  // Up to the first 64 input bytes become a status text, so the encoded block also carries hostile
  // bytes.
  status.StatusText1 = std::string(in.substr(0, 64));
  status.CanUserDef2 = true;

  // Requests are read back to back, one header size apart. The loop ends only when decoding fails,
  // and that must happen exactly when fewer than a header's bytes remain.
  for (size_t pos = 0;; pos += lk::lan::kHeaderSize) {
    const auto command = lk::lan::DecodeRequest(in.substr(pos));
    if (!command) {
      Check(size - pos < lk::lan::kHeaderSize);
      break;
    }
    const lk::lan::TServerReply reply = lk::lan::AnswerRequest(*command, status);
    const lk::lan::TReplyKind kind = lk::lan::ReplyKindOf(*command);
    Check(reply.Header.Command == *command);
    // Unknown commands get status 0 and every known kind gets status 1.
    Check(reply.Header.Status == (kind == lk::lan::TReplyKind::Unknown ? 0u : 1u));
    Check(reply.Header.DataSize == reply.Payload.size());
    Check(reply.Header.Value <= 1);
    Check(kind == lk::lan::TReplyKind::Data || reply.Payload.empty());
    Check(reply.IsAction == (kind == lk::lan::TReplyKind::Action));
    // Only the all-infos reply must decode back to exactly the status it was built from.
    if (*command == lk::lan::cmdGetAllInfos) {
      Check(lk::lan::DecodeStatusBlock(reply.Payload) == status);
    }
  }
  return 0;
}
