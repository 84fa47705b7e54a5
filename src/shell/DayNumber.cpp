/*
 * Converts between calendar dates and the stored day numbers using std::chrono civil-day
 * arithmetic shifted by the epoch offset. Encoding counts whole days from the date and adds the
 * time of day as a fraction. The local-time helpers feed the broken-down local time into it, and
 * DayNumberToText reverses the encoding.
 */
#include "shell/DayNumber.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace lk {
namespace {

// 1899-12-30 is this many days before 1970-01-01.
constexpr int kEpochOffset = 25569;
constexpr double kSecondsPerDay = 86400.0;

}  // namespace

double EncodeDayNumber(int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                       unsigned second, unsigned millisecond) {
  using namespace std::chrono;
  const sys_days date{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
  const double days = static_cast<double>(date.time_since_epoch().count() + kEpochOffset);
  const double fraction =
      (hour * 3600.0 + minute * 60.0 + second + millisecond / 1000.0) / kSecondsPerDay;
  // Before day zero the fraction is subtracted, so 06:00 on day -1 gives -1.25.
  return days >= 0 ? days + fraction : days - fraction;
}

double LocalTimeToDayNumber(std::time_t t, unsigned millisecond) {
  std::tm local{};
  if (!::localtime_r(&t, &local)) return 0.0;
  // A leap second (tm_sec 60) is clamped to 59 so the time stays within its day.
  return EncodeDayNumber(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                         static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
                         static_cast<unsigned>(local.tm_min),
                         static_cast<unsigned>(std::min(local.tm_sec, 59)), millisecond);
}

double NowAsDayNumber() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  // to_time_t drops the sub-second part, so the milliseconds are taken from the clock separately.
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return LocalTimeToDayNumber(system_clock::to_time_t(now), static_cast<unsigned>(ms));
}

std::string DayNumberToText(double day_number) {
  // Years 1..9999, as far as the calendar of the stored format reaches.
  if (!std::isfinite(day_number) || day_number < -693593.0 || day_number >= 2958466.0) return "";
  using namespace std::chrono;
  const double whole = std::trunc(day_number);
  // Uses the fraction's magnitude, which undoes the sign rule of EncodeDayNumber: -1.25 decodes as
  // day -1 at 06:00:00.
  const double fraction = std::fabs(day_number - whole);
  long long seconds = std::llround(fraction * kSecondsPerDay);
  long long days = static_cast<long long>(whole);
  // E.g. 10.9999999 rounds to 86400 seconds and prints as day 11 at 00:00:00, not as 24:00:00.
  if (seconds >= 86400) {  // rounding up to midnight moves on to the next day
    seconds -= 86400;
    days += 1;
  }
  const year_month_day date{sys_days{std::chrono::days{days - kEpochOffset}}};
  const int secs = static_cast<int>(seconds);
  char text[96];  // room for the widest the format could print
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), secs / 3600,
                secs / 60 % 60, secs % 60);
  return text;
}

}  // namespace lk
