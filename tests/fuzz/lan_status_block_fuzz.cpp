// The client's reading of a status block and of a response header from outside bytes.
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

  const auto header = lk::lan::DecodeResponse(in);
  Check(header.has_value() == (size >= lk::lan::kHeaderSize));
  if (header) {
    const auto again = lk::lan::EncodeResponse(*header);
    Check(lk::lan::DecodeResponse(std::string_view(reinterpret_cast<const char*>(again.data()),
                                                   again.size())) == header);
  }

  const auto infos = lk::lan::DecodeStatusBlock(in);
  if (infos) {
    // What was read came from the input, so re-encoding it can never be longer, and it
    // reads back the same.
    const std::string block = lk::lan::EncodeStatusBlock(*infos);
    Check(block.size() <= size);
    Check(lk::lan::DecodeStatusBlock(block) == infos);
  }
  return 0;
}
