// The line of a presence file (user name + ".LOC" in the post-office directory): who is
// logged on, how, and since when. One DOS text line in code page 866:
//
//   "%-7s "      user name, then one blank
//   kind         1 "ЛОКАЛЬНЫЙ", 2 "УДАЛЕННЫЙ", 4 "ФАКС", 8 "МХО", padded to 10; else nothing
//   "%02d/%02d/%2d %02d:%02d:%02d "   day, month, year - 1900, hour, minute, second
//   "Канал %-8s [%2d]"   only with a channel name (blanks removed, cut to 8); the number
//                        only when it is not 0
//   "%4ld"       only when the count is above 0
//   "\n"
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace ulmex {

std::string FormatPresenceLine(const char* name, uint8_t kind, const platform::LocalTime& when, int32_t count,
                               uint8_t channel, const char* channel_name);

}  // namespace ulmex
