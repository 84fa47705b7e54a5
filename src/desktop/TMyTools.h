#pragma once
// Small helpers used across the program: a wait that keeps the window responsive,
// zero-padded numbers and upper-casing with German umlauts.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace lk {

class TMyTools {
 public:
  using ProcessEvents = std::function<void()>;
  using TickCount = std::function<std::chrono::milliseconds()>;

  // process_events runs once per turn of Delay's loop (the GUI passes one that handles
  // pending window events and yields briefly); without one, each turn sleeps a
  // millisecond. tick_count defaults to the monotonic clock.
  explicit TMyTools(ProcessEvents process_events = {}, TickCount tick_count = {});

  void SetProcessEvents(ProcessEvents process_events);

  // Runs the event function in a loop until the tick count has advanced by ms (at least
  // one turn, even for 0).
  void Delay(std::uint32_t ms) const;

  // "7" -> "07"; longer texts stay.
  static std::string PadTwo(std::int64_t number);
  // "12" -> "0012"; "12345" stays. A minus sign stays in front of the padded digits.
  static std::string PadFour(std::int64_t number);
  // ASCII a-z upper-cased, and the Windows-1252 umlauts ä ü ö (228, 252, 246) become
  // Ä Ü Ö (196, 220, 214); every other byte stays.
  static std::string UpperCaseDE(std::string_view text);

 private:
  ProcessEvents process_events_;
  TickCount tick_count_;
};

// The program's one instance, alive for the whole run.
TMyTools& MyTools();

}  // namespace lk
