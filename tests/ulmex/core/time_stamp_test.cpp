/*
 * Checks the six-byte TimeStamp helpers. CompareStamps orders by year, month and day, then by
 * time, and reads the year byte (years since 1900) as unsigned. StampAddSecond carries a second
 * through minutes, hours, days, months and the year. StampNextDay gives February 28 days even in a
 * leap year and leaves a month out of range unchanged. StampNow fills a stamp from the platform
 * clock in local time.
 */
#include "ulmex/core/time_stamp.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace ulmex {
namespace {

// Takes the full year and stores the years since 1900 in a byte, so 2028 becomes 128 and 2155
// becomes 255, the largest value a byte holds.
TimeStamp Stamp(int d, int mo, int y, int h, int mi, int s) {
  return TimeStamp{uint8_t(d), uint8_t(mo), uint8_t(y - 1900), uint8_t(h), uint8_t(mi), uint8_t(s)};
}

bool Same(const TimeStamp& a, const TimeStamp& b) { return CompareStamps(a, b) == 0 && a.day == b.day; }

TEST(TimeStamp, CompareOrdersYearMonthDayThenTime) {
  struct Case {
    TimeStamp a, b;
    int expected;
  } cases[] = {
      {Stamp(1, 2, 2020, 0, 0, 0), Stamp(31, 1, 2020, 23, 59, 59), 1},  // month before day
      {Stamp(31, 12, 1999, 0, 0, 0), Stamp(1, 1, 2000, 0, 0, 0), -1},
      {Stamp(5, 5, 2020, 10, 0, 1), Stamp(5, 5, 2020, 10, 0, 0), 1},
      {Stamp(5, 5, 2020, 10, 0, 0), Stamp(5, 5, 2020, 10, 0, 0), 0},
      // Year bytes of 128 and above (2028 on) are later, not earlier, than 1999.
      {Stamp(1, 1, 2028, 0, 0, 0), Stamp(31, 12, 2027, 23, 59, 59), 1},
      {Stamp(1, 1, 1999, 0, 0, 0), Stamp(1, 1, 2100, 0, 0, 0), -1},
      {Stamp(1, 1, 2155, 0, 0, 0), Stamp(1, 1, 2154, 0, 0, 0), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareStamps(c.a, c.b), c.expected);
    EXPECT_EQ(CompareStamps(c.b, c.a), -c.expected);
  }
}

TEST(TimeStamp, AddSecondCarriesThroughTheYear) {
  TimeStamp s = Stamp(31, 12, 1999, 23, 59, 59);
  StampAddSecond(s);
  EXPECT_TRUE(Same(s, Stamp(1, 1, 2000, 0, 0, 0)));
  EXPECT_EQ(s.year, 100);

  s = Stamp(31, 12, 2027, 23, 59, 59);
  StampAddSecond(s);
  EXPECT_TRUE(Same(s, Stamp(1, 1, 2028, 0, 0, 0)));

  s = Stamp(10, 3, 2020, 13, 59, 59);
  StampAddSecond(s);
  EXPECT_TRUE(Same(s, Stamp(10, 3, 2020, 14, 0, 0)));
}

TEST(TimeStamp, NextDayKnowsNoLeapYearsAndLeavesBadMonthsAlone) {
  TimeStamp s = Stamp(28, 2, 2024, 8, 0, 0);
  StampNextDay(s);
  EXPECT_TRUE(Same(s, Stamp(1, 3, 2024, 8, 0, 0)));

  s = Stamp(30, 4, 2021, 0, 0, 0);
  StampNextDay(s);
  EXPECT_TRUE(Same(s, Stamp(1, 5, 2021, 0, 0, 0)));

  s = Stamp(5, 13, 2021, 0, 0, 0);
  StampNextDay(s);
  EXPECT_TRUE(Same(s, Stamp(5, 13, 2021, 0, 0, 0)));
}

TEST(TimeStamp, NowComesFromThePlatformClock) {
  // With TZ at UTC the local-time fields equal the fake clock's UTC fields. The added 3 * 3600 + 4
  // * 60 + 5 = 11045 seconds give 03:04:05, and the year byte is 2030 - 1900 = 130.
  setenv("TZ", "UTC", 1);
  tzset();
  platform::FakeClock fake(1893456000 + 3 * 3600 + 4 * 60 + 5);  // 2030-01-01 03:04:05 UTC
  platform::ScopedClock guard(fake);
  TimeStamp s{};
  StampNow(s);
  EXPECT_TRUE(Same(s, Stamp(1, 1, 2030, 3, 4, 5)));
  EXPECT_EQ(s.year, 130);
}

}  // namespace
}  // namespace ulmex
