// The settings file reader on arbitrary bytes. Whatever it accepts must format to a
// text that reads back to the same tree (and so formats to the same text again).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/RegFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > lk::regfile::kMaxFileBytes) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  lk::RegTree tree;
  std::string error;
  if (!lk::regfile::Parse(text, tree, &error)) return 0;
  const std::string once = lk::regfile::Format(tree);
  lk::RegTree again;
  if (!lk::regfile::Parse(once, again, &error)) std::abort();
  if (lk::regfile::Format(again) != once) std::abort();
  return 0;
}
