// The 6-byte date-time stamp that envelope records carry and that identifies an envelope in
// the post office: day, month, year - 1900, hour, minute, second, one byte each.
#pragma once

#include <array>
#include <cstdint>

namespace ulmex {

struct TimeStamp {
  uint8_t day;     // 1..31
  uint8_t month;   // 1..12
  uint8_t year;    // year - 1900; read unsigned, so stamps order correctly up to 2155
  uint8_t hour;    // 0..23
  uint8_t minute;  // 0..59
  uint8_t second;  // 0..59
};
static_assert(sizeof(TimeStamp) == 6, "TimeStamp is stored byte for byte");

// The stamp as the 6 bytes of a record, and back.
inline std::array<uint8_t, 6> StampBytes(const TimeStamp& s) {
  return {s.day, s.month, s.year, s.hour, s.minute, s.second};
}
inline TimeStamp StampFromBytes(const std::array<uint8_t, 6>& b) { return {b[0], b[1], b[2], b[3], b[4], b[5]}; }

// Current date and time of the platform clock (hundredths dropped).
void StampNow(TimeStamp& stamp);
// 1 if a is later than b, -1 if earlier, 0 if equal: year, month, day, hour, minute, second.
int CompareStamps(const TimeStamp& a, const TimeStamp& b);
// One second later, carrying into minute, hour and day.
void StampAddSecond(TimeStamp& stamp);
// The next day, carrying into month and year (February has 28 days; a month above 12
// leaves the stamp unchanged).
void StampNextDay(TimeStamp& stamp);

}  // namespace ulmex
