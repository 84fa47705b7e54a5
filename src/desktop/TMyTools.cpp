/*
 * Implements the shared helpers. Delay loops on an injectable tick source, running the owner's
 * event function each turn or else sleeping a millisecond. Both padding helpers use one routine
 * that pads the magnitude, so the minus sign ends up in front of the zeros. UpperCaseDE maps
 * single Windows-1252 bytes. MyTools builds its one instance on first use.
 */
#include "desktop/TMyTools.h"

#include <thread>

namespace lk {

namespace {

std::string PadDigits(std::int64_t number, size_t width) {
  const bool negative = number < 0;
  // Negating in unsigned arithmetic keeps INT64_MIN representable. Example: -5 gives magnitude 5,
  // padded to "05" and returned as "-05".
  std::uint64_t magnitude =
      negative ? ~static_cast<std::uint64_t>(number) + 1 : static_cast<std::uint64_t>(number);
  std::string digits = std::to_string(magnitude);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return negative ? "-" + digits : digits;
}

std::chrono::milliseconds SteadyTicks() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace

TMyTools::TMyTools(ProcessEvents process_events, TickCount tick_count)
    : process_events_(std::move(process_events)), tick_count_(std::move(tick_count)) {
  // An empty tick function falls back to the steady clock, so Delay never calls an empty function.
  if (!tick_count_) tick_count_ = SteadyTicks;
}

void TMyTools::SetProcessEvents(ProcessEvents process_events) {
  process_events_ = std::move(process_events);
}

void TMyTools::Delay(std::uint32_t ms) const {
  const auto start = tick_count_();
  do {
    if (process_events_)
      process_events_();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (tick_count_() - start < std::chrono::milliseconds(ms));
}

std::string TMyTools::PadTwo(std::int64_t number) { return PadDigits(number, 2); }

std::string TMyTools::PadFour(std::int64_t number) { return PadDigits(number, 4); }

std::string TMyTools::UpperCaseDE(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z')
      c = static_cast<char>(b - 'a' + 'A');
    else if (b == 228)
      c = static_cast<char>(196);
    else if (b == 252)
      c = static_cast<char>(220);
    else if (b == 246)
      c = static_cast<char>(214);
  }
  return out;
}

TMyTools& MyTools() {
  static TMyTools tools;
  return tools;
}

}  // namespace lk
