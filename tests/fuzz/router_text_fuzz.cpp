// Router definition text: any text parses or fails cleanly, and every model it
// accepts goes through Routers.dat and back to text unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/RouterDefinitionText.h"
#include "engine/RoutersDatReader.h"
#include "engine/RoutersDatWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<lk::TRouterDefinition> defs;
  lk::TRouterTextError error;
  // A rejected text must carry a message saying why; an empty message counts as a failure.
  if (!lk::ParseRouterDefinitions(text, defs, error)) {
    if (error.Message.empty()) std::abort();
    return 0;
  }
  std::vector<lk::TRouterEntry> entries;
  for (const lk::TRouterDefinition& d : defs) entries.push_back(d.Entry);
  std::string image;
  std::string write_error;
  // Writing at the current version must succeed for anything the text parser accepted.
  if (!lk::WriteRoutersDat(entries, lk::kRoutersDatVersion, image, write_error)) std::abort();
  const lk::TRoutersDatContents read = lk::ReadRoutersDat(image);
  // The image is read back whole, so a truncated read or any changed entry fails the run.
  if (read.Truncated || read.Entries != entries) std::abort();
  // The entries read back are printed and parsed a second time. The count and each entry, in
  // order, must match the first parse.
  const std::string printed = lk::PrintRouterDefinitions(read.Entries, {});
  std::vector<lk::TRouterDefinition> again;
  if (!lk::ParseRouterDefinitions(printed, again, error) || again.size() != entries.size()) {
    std::abort();
  }
  for (size_t i = 0; i < again.size(); ++i) {
    if (!(again[i].Entry == entries[i])) std::abort();
  }
  return 0;
}
