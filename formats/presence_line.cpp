/*
 * Builds one text line describing a presence: name, kind label, time stamp, an optional channel
 * part and an optional count, ending in a line feed. The literal texts are converted to code page
 * 866.
 */
#include "formats/presence_line.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/codepage.h"

namespace ulmex {
namespace {

std::string KindText(uint8_t kind) {
  const char* utf8 = nullptr;
  switch (kind) {
    case 1: utf8 = "ЛОКАЛЬНЫЙ"; break;
    case 2: utf8 = "УДАЛЕННЫЙ"; break;
    case 4: utf8 = "ФАКС"; break;
    case 8: utf8 = "МХО"; break;
    // Kinds other than 1, 2, 4 and 8 give empty text, so the line has no kind column at all.
    default: return {};
  }
  std::string text = platform::cp866_literal(utf8);
  // Pads short labels to 10 bytes so the stamp lines up; longer labels are kept whole.
  text.resize(std::max<size_t>(text.size(), 10), ' ');
  return text;
}

}  // namespace

std::string FormatPresenceLine(const char* name, uint8_t kind, const platform::LocalTime& when, int32_t count,
                               uint8_t channel, const char* channel_name) {
  std::string line(name ? name : "");
  // Pads a short name to 7 columns; a longer name is kept whole.
  if (line.size() < 7) line.resize(7, ' ');
  line += ' ';
  line += KindText(kind);

  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%2d %02d:%02d:%02d ", when.day, when.month, when.year - 1900, when.hour,
                when.minute, when.second);
  line += buf;

  if (channel_name) {
    std::string compact;
    // Blanks are dropped and at most 8 other characters are kept, left-aligned in 8 columns.
    for (const char* p = channel_name; *p && compact.size() < 8; ++p)
      if (*p != ' ') compact += *p;
    line += platform::cp866_literal("Канал ");
    std::snprintf(buf, sizeof buf, "%-8s [", compact.c_str());
    line += buf;
    // A channel of 0 leaves the brackets empty, as in "[]".
    if (channel != 0) {
      std::snprintf(buf, sizeof buf, "%2d", channel);
      line += buf;
    }
    line += ']';
  }
  if (count > 0) {
    // Printed only when positive, right-aligned in 4 columns: 7 becomes "   7".
    std::snprintf(buf, sizeof buf, "%4ld", static_cast<long>(count));
    line += buf;
  }
  line += '\n';
  return line;
}

}  // namespace ulmex
