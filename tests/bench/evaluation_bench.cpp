// Evaluation of a large status page: 1 MiB of table rows with 30 values spread over it.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/PageEvaluation.h"

namespace {

constexpr size_t kPageSize = 1 << 20;
constexpr int kKeys = 30;

struct Fixture {
  std::string page;
  lk::TRouterEntry entry;

  Fixture() {
    // With 30 keys the stride is 1048576 / 30 = 34952 bytes, so key k's row starts at the first
    // row boundary at or past k * 34952; key 0 lands at the very start.
    const size_t stride = kPageSize / kKeys;
    int filler = 0;
    for (int key = 0; key < kKeys; ++key) {
      while (page.size() < static_cast<size_t>(key) * stride) {
        page += "<tr><td class=\"label\">Counter " + std::to_string(filler) +
                "</td>\r\n\t<td class=\"value\">&nbsp;" + std::to_string(filler * 7) +
                " packets&nbsp;</td></tr>\r\n";
        ++filler;
      }
      const std::string name = "Value" + std::to_string(key);
      page += "<tr><td class=\"label\">" + name + ":</td><td class=\"value\">&nbsp;" +
              std::to_string(1000 + key) + " kbit/s&nbsp;</td></tr>\r\n";
      // A third of the keys use the anchor and count forms of the marker language.
      std::string marker = "<tdclass=\"label\">" + name + ":</td><tdclass=\"value\">";
      // Keys 1, 4, ..., 28 get the startpos form and keys 2, 5, ..., 29 the startpos form with a
      // count; the other ten keep the plain label and value form.
      if (key % 3 == 1) marker = "{startpos=" + name + ":}<tdclass=\"value\">";
      if (key % 3 == 2) marker = "{startpos=" + name + ":}{1}value\">";
      entry.Status2Keys.SetValue(name, marker);
    }
    while (page.size() < kPageSize) page += "<tr><td>padding</td></tr>\r\n";
    // Cuts the last padding row back so the page is exactly 1 MiB, which is what SetBytesProcessed
    // counts per iteration.
    page.resize(kPageSize);
    entry.OfflineMarker = "Disconnected";
    entry.IPStartMarker = "Value29:</td><tdclass=\"value\">";
    entry.IPEndMarker = "kbit";
  }
};

const Fixture& Data() {
  // Built once on first use and shared by both benchmarks, so the page construction is never part
  // of the timed loop.
  static const Fixture fixture;
  return fixture;
}

void BM_EvaluateStatusList(benchmark::State& state) {
  const Fixture& f = Data();
  size_t values = 0;
  for (auto _ : state) {
    const lk::TEvaluation r = lk::EvaluatePage(lk::psStatus2, f.page, f.entry, "aktiv");
    // Only the count from the last iteration survives, reported as the values counter.
    values = r.List.Count();
    benchmark::DoNotOptimize(r);
  }
  state.counters["values"] = static_cast<double>(values);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPageSize);
}
BENCHMARK(BM_EvaluateStatusList)->Unit(benchmark::kMillisecond);

void BM_EvaluateStatus1(benchmark::State& state) {
  const Fixture& f = Data();
  for (auto _ : state) {
    const lk::TEvaluation r = lk::EvaluatePage(lk::psStatus1, f.page, f.entry, "aktiv");
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPageSize);
}
BENCHMARK(BM_EvaluateStatus1)->Unit(benchmark::kMillisecond);

}  // namespace
