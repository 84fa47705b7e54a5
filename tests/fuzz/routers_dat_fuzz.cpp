// Routers.dat reader: any bytes parse without reading past the buffer, and whatever
// it reads survives writing and dumping as text unchanged.
// Seeds: `lkctl routers build` of the router_text_fuzz seeds (demo.ini, odd.ini) and of
// a two-model file with --format 258; the demo cut at 700 bytes; the bare version
// fields 259 and 260.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/RouterDefinitionText.h"
#include "engine/RoutersDatReader.h"
#include "engine/RoutersDatWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const lk::TRoutersDatContents contents = lk::ReadRoutersDat(bytes);
  if (contents.VersionTooNew) {
    if (!contents.Entries.empty()) std::abort();
    return 0;
  }
  const uint32_t version =
      contents.Version >= lk::kRoutersDatVersion ? lk::kRoutersDatVersion : lk::kRoutersDatVersion258;
  std::string image;
  std::string error;
  if (!lk::WriteRoutersDat(contents.Entries, version, image, error)) std::abort();
  const lk::TRoutersDatContents again = lk::ReadRoutersDat(image);
  if (again.Truncated || again.Entries != contents.Entries) std::abort();

  // The text form holds every entry that has a name.
  for (const lk::TRouterEntry& e : contents.Entries) {
    if (e.Name.empty()) return 0;
  }
  const std::string text = lk::PrintRouterDefinitions(contents.Entries, {"fuzz"});
  std::vector<lk::TRouterDefinition> defs;
  lk::TRouterTextError text_error;
  if (!lk::ParseRouterDefinitions(text, defs, text_error)) std::abort();
  if (defs.size() != contents.Entries.size()) std::abort();
  for (size_t i = 0; i < defs.size(); ++i) {
    if (!(defs[i].Entry == contents.Entries[i])) std::abort();
  }
  return 0;
}
