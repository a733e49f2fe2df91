/* The one clock of the process.
 *
 * GetTickCount, the time of day and every wait or timeout of the layer and of the programs
 * above it go through this clock, so that a test can replace it with a FakeClock and run a
 * 20-second timeout or ten one-second retries without waiting. */
#pragma once

#include "platform/types.h"

PLATFORM_BEGIN_DECLS
/* Milliseconds since the clock started (wraps after 49.7 days, as the platform's does). */
PLATFORM_EXPORT DWORD GetTickCount(void);
PLATFORM_END_DECLS

#ifdef __cplusplus
#include <cstdint>
#include <ctime>

namespace platform {

/* Broken-down local date and time, as the DOS getdate/gettime calls give it. */
struct LocalTime {
  int year;        /* e.g. 2026 */
  int month;       /* 1..12 */
  int day;         /* 1..31 */
  int hour;        /* 0..23 */
  int minute;      /* 0..59 */
  int second;      /* 0..59 */
  int hundredths;  /* 0..99 */
  int weekday;     /* 0 = Sunday */
};

class PLATFORM_EXPORT Clock {
 public:
  virtual ~Clock() = default;
  /* Monotonic milliseconds. */
  virtual uint64_t monotonic_ms() = 0;
  /* Seconds since the Unix epoch (wall clock). */
  virtual std::time_t wall_time() = 0;
  /* Wall-clock milliseconds within the current second (0..999). */
  virtual int wall_millis() = 0;
  /* Blocks the caller for the given milliseconds of this clock. */
  virtual void sleep_ms(uint64_t ms) = 0;
};

/* The clock in force: the system clock unless a test installed another one. */
PLATFORM_EXPORT Clock& clock();
/* Installs a clock for the whole process; nullptr puts the system clock back. */
PLATFORM_EXPORT void set_clock(Clock* replacement);

/* Current local date and time of the clock in force. */
PLATFORM_EXPORT LocalTime local_time();
/* Waits through the clock in force. */
PLATFORM_EXPORT void sleep_ms(uint64_t ms);

/* A clock that only moves when told to, or when somebody sleeps on it: a sleep returns
 * at once and advances the clock by the time slept. Thread-safe. */
class PLATFORM_EXPORT FakeClock : public Clock {
 public:
  /* Starts at the given wall time (seconds since the epoch, interpreted in local time by
   * local_time()) with the monotonic counter at 0. */
  explicit FakeClock(std::time_t start_wall = 946684800 /* 2000-01-01 00:00:00 UTC */);
  uint64_t monotonic_ms() override;
  std::time_t wall_time() override;
  int wall_millis() override;
  void sleep_ms(uint64_t ms) override;
  void advance_ms(uint64_t ms);
  /* Total milliseconds slept through sleep_ms (not counting advance_ms). */
  uint64_t slept_ms() const;

 private:
  struct State;
  State* state_;
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

 public:
  ~FakeClock() override;
};

/* Installs a clock for the lifetime of the guard (tests). */
class ScopedClock {
 public:
  explicit ScopedClock(Clock& c) { set_clock(&c); }
  ~ScopedClock() { set_clock(nullptr); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace platform
#endif
