// Envelope stamps. Every byte is compared unsigned: the year byte counts from 1900, and a
// signed compare would put 2028 (year byte 128) before 1900.
#include "ulmex/core/time_stamp.h"

#include "platform/clock.h"

namespace ulmex {

void StampNow(TimeStamp& stamp) {
  platform::LocalTime t = platform::local_time();
  stamp.day = static_cast<uint8_t>(t.day);
  stamp.month = static_cast<uint8_t>(t.month);
  stamp.year = static_cast<uint8_t>(t.year - 1900);
  stamp.hour = static_cast<uint8_t>(t.hour);
  stamp.minute = static_cast<uint8_t>(t.minute);
  stamp.second = static_cast<uint8_t>(t.second);
}

int CompareStamps(const TimeStamp& a, const TimeStamp& b) {
  const uint8_t left[] = {a.year, a.month, a.day, a.hour, a.minute, a.second};
  const uint8_t right[] = {b.year, b.month, b.day, b.hour, b.minute, b.second};
  for (int i = 0; i < 6; ++i) {
    if (left[i] != right[i]) return left[i] > right[i] ? 1 : -1;
  }
  return 0;
}

void StampAddSecond(TimeStamp& stamp) {
  if (++stamp.second <= 59) return;
  stamp.second = 0;
  if (++stamp.minute <= 59) return;
  stamp.minute = 0;
  if (++stamp.hour <= 23) return;
  stamp.hour = 0;
  StampNextDay(stamp);
}

void StampNextDay(TimeStamp& stamp) {
  static const uint8_t kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (stamp.month > 12) return;
  ++stamp.day;
  // A month byte of 0 reads as January; only the carry below depends on it.
  const uint8_t length = kMonthDays[stamp.month == 0 ? 0 : stamp.month - 1];
  if (stamp.day <= length) return;
  stamp.day = 1;
  if (++stamp.month <= 12) return;
  stamp.month = 1;
  ++stamp.year;
}

}  // namespace ulmex
