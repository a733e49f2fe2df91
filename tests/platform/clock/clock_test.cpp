/*
 * Tests the clock that platform code reads through GetTickCount, clock() and sleep_ms. A FakeClock
 * installed by a ScopedClock answers all of these for as long as the guard lives, and a sleep only
 * moves its time forward. The system clock comes back when the guard is destroyed.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

TEST(Clock, FakeClockSleepsWithoutWaitingAndMovesAllReadings) {
  platform::FakeClock fake(1700000000);
  platform::ScopedClock guard(fake);
  platform::DWORD before = platform::GetTickCount();
  std::time_t wall = platform::clock().wall_time();
  platform::sleep_ms(20000);
  EXPECT_EQ(platform::GetTickCount() - before, 20000u);
  EXPECT_EQ(platform::clock().wall_time(), wall + 20);
  EXPECT_EQ(fake.slept_ms(), 20000u);
  fake.advance_ms(1500);
  // 20000 plus 1500 milliseconds past the start is 21.5 seconds, so the millisecond part of the
  // wall time is 500; advance_ms moves time without being counted as sleep.
  EXPECT_EQ(platform::clock().wall_millis(), 500);
  EXPECT_EQ(fake.slept_ms(), 20000u);
}

TEST(Clock, SystemClockIsBackWhenTheGuardEnds) {
  {
    platform::FakeClock fake;
    platform::ScopedClock guard(fake);
    EXPECT_EQ(platform::GetTickCount(), 0u);
  }
  platform::LocalTime t = platform::local_time();
  EXPECT_GE(t.year, 2024);
}

}  // namespace
