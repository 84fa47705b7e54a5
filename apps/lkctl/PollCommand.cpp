// lkctl poll: runs the polling engine for a few cycles and prints every report.
#include <atomic>
#include <csignal>
#include <iostream>
#include <nlohmann/json.hpp>

#include "Commands.h"
#include "EngineSetup.h"
#include "platform/Ansi.h"

namespace lkctl {
namespace {

// Filled by the CLI parser and read once by RunPoll; cycles is checked positive at parse time.
struct PollOptions {
  EngineOverrides overrides;
  int cycles = 1;
  bool trace = false;
  bool json = false;
};

// Set by OnSignal and read by the runUntil predicate, so Ctrl+C or SIGTERM ends the wait.
std::atomic<bool> g_interrupted{false};

void OnSignal(int) { g_interrupted = true; }

// Turns each pair into {name, value} with UTF-8 text, in the list's order; an empty list gives [].
nlohmann::json ListJson(const lk::TKeyList& list) {
  nlohmann::json values = nlohmann::json::array();
  for (const auto& [name, value] : list.Pairs()) {
    values.push_back({{"name", lk::ansi::ToUtf8(name)}, {"value", lk::ansi::ToUtf8(value)}});
  }
  return values;
}

// Routes every engine report through emit, then activates the engine. It waits until
// options.cycles cycles are done or a signal arrives, then stops the engine. It returns 0 only
// when a Status1 report came during the last cycle.
int RunPoll(const PollOptions& options) {
  auto run = MakeEngine(options.overrides, "poll");
  lk::TLinkKeeper& engine = *run->engine;

  int cycles_done = 0;
  // Holds cycles_done at the moment of the latest Status1 report; -1 means none came.
  int last_status1_cycle = -1;
  // Each caller builds both the JSON and the text form, and only this step picks one.
  auto emit = [&](const nlohmann::json& object, const std::string& text) {
    if (options.json) {
      std::cout << object.dump() << std::endl;
    } else {
      std::cout << text << std::endl;
    }
  };

  engine.TraceEnabled = options.trace;
  engine.OnTrace = [&](void*, const std::string& text) {
    emit({{"report", "trace"}, {"text", TraceLine(text)}}, "trace: " + TraceLine(text));
  };
  engine.OnStatus1 = [&](void*, bool online, const std::string& ip, bool) {
    last_status1_cycle = cycles_done;
    emit({{"report", "status1"}, {"online", online}, {"ip", lk::ansi::ToUtf8(ip)}},
         std::string("Status1: ") + (online ? "online" : "offline") +
             (ip.empty() ? "" : ", IP " + lk::ansi::ToUtf8(ip)));
  };
  // Makes one callback per report name. name is copied because list_report's parameter is gone
  // when the callback runs; the other captures refer to RunPoll's locals, which outlive the
  // engine.
  auto list_report = [&](const char* name) {
    return [&, name](void*, const lk::TKeyList& list) {
      std::string text = std::string(name) + ":";
      for (const auto& [key, value] : list.Pairs()) {
        text += "\n  " + lk::ansi::ToUtf8(key) + " = " + lk::ansi::ToUtf8(value);
      }
      if (list.Empty()) text += " (no values)";
      emit({{"report", name}, {"values", ListJson(list)}}, text);
    };
  };
  engine.OnStatus2 = list_report("status2");
  engine.OnStatus3 = list_report("status3");
  engine.OnStatus4 = list_report("status4");
  engine.OnError = [&](void*, int32_t, int32_t) {
    emit({{"report", "error"}}, "Error: the router did not answer as expected (see --trace)");
  };
  // This counter is what the wait predicate checks.
  engine.OnCycleDone = [&](void*) {
    ++cycles_done;
    emit({{"report", "cycle"}, {"cycle", cycles_done}}, "Cycle " + std::to_string(cycles_done) + " done");
  };

  // The handlers are installed before activation, so a signal during the first cycle already ends
  // the wait.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  engine.SetActive(true);
  // The year-long limit leaves the predicate as the real end of the wait.
  run->ui.runUntil([&] { return cycles_done >= options.cycles || g_interrupted.load(); },
                   std::chrono::hours(24 * 365));
  engine.SetActive(false);
  run->ui.shutdown();  // the worker may be waiting on us: let it go before joining
  // The engine is destroyed while the locals its callbacks capture still exist.
  run->engine.reset();
  // Example: a Status1 report during cycle 3 stores 2, cycle 3 ends with cycles_done 3, and 2 ==
  // 3-1 gives 0.
  return last_status1_cycle == cycles_done - 1 && cycles_done > 0 ? 0 : 1;
}

}  // namespace

void RegisterPollCommand(CLI::App& app) {
  // Shared ownership keeps the parsed values alive for the callback, which runs after parsing.
  auto options = std::make_shared<PollOptions>();
  CLI::App* poll = app.add_subcommand(
      "poll",
      "Poll the router with the stored configuration and print every report. Exit status 0 "
      "when the last cycle brought a Status1 report (online state and IP), 1 otherwise.");
  AddEngineOptions(*poll, options->overrides, true);
  poll->add_option("--cycles", options->cycles, "Number of poll cycles to run")
      ->check(CLI::PositiveNumber);
  poll->add_flag("--trace", options->trace, "Also print the trace lines (secrets masked)");
  poll->add_flag("--json", options->json, "Print one JSON object per report");
  poll->callback([options] {
    const int rc = RunPoll(*options);
    // A nonzero result leaves through CLI::RuntimeError, which carries it as the exit code.
    if (rc != 0) throw CLI::RuntimeError(rc);
  });
}

}  // namespace lkctl
