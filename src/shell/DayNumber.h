#pragma once
// Dates as the settings store them: days since 30 December 1899, the fraction being
// the time of day (before that date the fraction counts forward from the negative day).
#include <ctime>
#include <string>

namespace lk {

// The day number of a calendar date and time of day (no time zone involved).
double EncodeDayNumber(int year, unsigned month, unsigned day, unsigned hour = 0,
                       unsigned minute = 0, unsigned second = 0, unsigned millisecond = 0);

// The local date and time of t as a day number.
double LocalTimeToDayNumber(std::time_t t, unsigned millisecond = 0);

// The current local date and time as a day number.
double NowAsDayNumber();

// "YYYY-MM-DD HH:MM:SS"; "" for a number that is no date (not finite, far out of range).
std::string DayNumberToText(double day_number);

}  // namespace lk
