/*
 * Checks conversion between calendar times and day numbers counted from 1899-12-30, whose fraction
 * is the time of day. Each case encodes a date, compares the number, and then prints that number
 * back as text.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "shell/DayNumber.h"

namespace lk {
namespace {

struct DayCase {
  int year;
  unsigned month, day, hour, minute, second;
  double number;
  const char* text;
};
void PrintTo(const DayCase& c, std::ostream* os) { *os << c.text; }

class DayNumbers : public testing::TestWithParam<DayCase> {};

TEST_P(DayNumbers, EncodeAndPrint) {
  const DayCase& c = GetParam();
  EXPECT_DOUBLE_EQ(EncodeDayNumber(c.year, c.month, c.day, c.hour, c.minute, c.second), c.number);
  EXPECT_EQ(DayNumberToText(c.number), c.text);
}

// A negative number keeps its fraction as the time: -1.25 is the day before day 0 at 06:00, not
// 0.75 past day -2.
INSTANTIATE_TEST_SUITE_P(
    Dates, DayNumbers,
    testing::Values(DayCase{1899, 12, 30, 0, 0, 0, 0.0, "1899-12-30 00:00:00"},
                    DayCase{1900, 1, 1, 0, 0, 0, 2.0, "1900-01-01 00:00:00"},
                    DayCase{2000, 1, 1, 12, 0, 0, 36526.5, "2000-01-01 12:00:00"},
                    DayCase{2024, 2, 29, 6, 0, 0, 45351.25, "2024-02-29 06:00:00"},
                    DayCase{1899, 12, 29, 6, 0, 0, -1.25, "1899-12-29 06:00:00"}));

// Values too large, too small, or NaN give empty text. 1.9999999 lies about 0.009 seconds before
// day 2, so it rounds to midnight of day 2.
TEST(DayNumberToText, RefusesWhatIsNoDate) {
  EXPECT_EQ(DayNumberToText(1e300), "");
  EXPECT_EQ(DayNumberToText(-1e7), "");
  EXPECT_EQ(DayNumberToText(0.0 / 0.0), "");
  // Rounding to the second may carry into the next day.
  EXPECT_EQ(DayNumberToText(1.9999999), "1900-01-01 00:00:00");
}

// Reading the clock on both sides, with one second added to the later reading, allows the second
// to change during the test.
TEST(NowAsDayNumber, LiesBetweenTheLocalTimesAround) {
  const double before = LocalTimeToDayNumber(std::time(nullptr));
  const double now = NowAsDayNumber();
  const double after = LocalTimeToDayNumber(std::time(nullptr) + 1);
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

}  // namespace
}  // namespace lk
