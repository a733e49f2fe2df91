// The four line-adding exports. A line reaches the list (newest selected, so it scrolls into
// view), the counter, and the log file while the protocol is on.
#include "ulmex/diag/debug_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/cyrillic.h"
#include "platform/controls.h"
#include "platform/window.h"
#include "ulmex/diag/log_file.h"

using namespace platform;

namespace {

DebugLog g_log;

bool LogOpen() { return g_log.window != 0 && g_log.list != 0; }

// Formats into a line buffer of the log's size; a longer result is cut.
void FormatLine(char (&line)[kDebugLineMax], const char* format, va_list args) {
  if (format == nullptr) {
    line[0] = '\0';
    return;
  }
  std::vsnprintf(line, sizeof line, format, args);
}

}  // namespace

DebugLog& TheDebugLog() { return g_log; }

void ResetDebugLog() { g_log = DebugLog{}; }

extern "C" {

void ADDDEBSTR(const char* line) {
  if (!LogOpen() || line == nullptr) return;
  SendMessage(g_log.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
  LRESULT index = SendMessage(g_log.list, LB_GETCOUNT, 0, 0) - 1;
  if (index == -1) index = 0;
  SendMessage(g_log.list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  ++g_log.line_counter;
  if (g_log.log_file && g_log.protocol != 0) {
    if (std::unique_ptr<ulmex::LogFile> file = ulmex::LogFile::Append(g_log.log_file->c_str())) {
      file->Write(line);
      file->Write("\n");
    }
  }
}

void ADDOEMDEBSTR(const char* line) {
  // Without a window ADDDEBSTR drops the line anyway: skip the conversion.
  if (!LogOpen() || line == nullptr) return;
  // The conversion works in a line buffer: a longer text is cut, never overflows it.
  char converted[kDebugLineMax];
  const size_t length = strnlen(line, sizeof converted - 1);
  std::memcpy(converted, line, length);
  converted[length] = '\0';
  DosToWin(converted, converted);
  ADDDEBSTR(converted);
}

void ADDDEBFSTR(const char* format, ...) {
  if (!LogOpen()) return;
  char line[kDebugLineMax];
  va_list args;
  va_start(args, format);
  FormatLine(line, format, args);
  va_end(args);
  ADDDEBSTR(line);
}

void ADDOEMDEBFSTR(const char* format, ...) {
  if (!LogOpen()) return;
  char line[kDebugLineMax];
  va_list args;
  va_start(args, format);
  FormatLine(line, format, args);
  va_end(args);
  ADDOEMDEBSTR(line);
}

}  // extern "C"
