// Marker search and page evaluation on hostile pages and markers. Input: one byte that
// picks the stage, then "marker1 \n marker2 \n marker3 \n page".
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/PageEvaluation.h"
#include "engine/TextUtils.h"
#include "platform/Ansi.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// A found rest is always the tail of the searched text.
void CheckMarker(std::string_view marker, std::string_view text) {
  const lk::TMarkerMatch m = lk::FindMarker(marker, text);
  if (!m.Found) {
    Check(m.Rest.empty());
  } else if (!m.Rest.empty()) {
    Check(m.Rest.data() >= text.data());
    Check(m.Rest.data() + m.Rest.size() == text.data() + text.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static constexpr lk::TPollStage kStages[] = {lk::psStatus1, lk::psStatus2, lk::psStatus3,
                                               lk::psStatus4, lk::psSignOff, lk::psError};
  const lk::TPollStage stage = kStages[data[0] % 6];
  std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::string_view parts[3];
  for (auto& part : parts) {
    const size_t nl = in.find('\n');
    part = in.substr(0, nl);
    in = nl == std::string_view::npos ? std::string_view() : in.substr(nl + 1);
  }
  const std::string_view page = in;

  for (const auto& marker : parts) CheckMarker(marker, page);
  // The fast case-insensitive search agrees with a plain search over folded copies.
  if (!parts[0].empty()) {
    const size_t plain = lk::ansi::LowerCase(page).find(lk::ansi::LowerCase(parts[0]));
    Check(lk::PosText(parts[0], page) == (plain == std::string::npos ? 0 : plain + 1));
  }
  Check(lk::FirstTerminator(page) <= page.size());
  const std::string escaped = lk::EscapeForTrace(page);
  Check(escaped.find("  ") == std::string::npos);
  Check(lk::CleanValue(page).size() <= page.size());

  lk::TRouterEntry entry;
  entry.OfflineMarker = std::string(parts[0]);
  entry.IPStartMarker = std::string(parts[1]);
  entry.IPEndMarker = std::string(parts[2]);
  for (lk::TKeyList* keys : {&entry.Status2Keys, &entry.Status3Keys, &entry.Status4Keys}) {
    keys->SetValue("K1", parts[0]);
    keys->SetValue("K2", parts[1]);
    keys->SetValue("K3", parts[2]);
  }
  const lk::TEvaluation r = lk::EvaluatePage(stage, page, entry, "aktiv");
  Check(!r.Trace.empty() && r.Trace.back() == lk::kTraceSeparator);
  Check(r.List.Count() <= 3);
  if (stage == lk::psStatus1) Check(r.Report == lk::erStatus1 && (r.Online || r.IP.empty()));
  return 0;
}
