// LANOPENERROR: one debug line for each attempt to open a post-office file, with the
// run-time library's error text. The counter shown is the number of lines logged before.
#include <cstdio>

#include "platform/codepage.h"
#include "ulmex/diag/debug_log.h"

namespace {

// Names the share value for the log line; -1 shows "simple" and every unlisted value, 0 included,
// shows "SH_COMPAT".
const char* ShareModeName(int16_t share_mode) {
  switch (share_mode) {
    case 0x10: return "SH_DENYRW";
    case 0x20: return "SH_DENYWR";
    case 0x30: return "SH_DENYRD";
    case 0x40: return "SH_DENYNONE";
    case -1: return "simple";
    default: return "SH_COMPAT";
  }
}

// The error texts as the run-time library keeps them: 35-byte fields holding a leading blank,
// the text and trailing blanks, shown as they stand.
const char* const kErrorTexts[] = {
    " Error 0                          ",
    " Invalid function number          ",
    " File not found                   ",
    " Path not found                   ",
    " Too many open files              ",
    " Permission denied                ",
    " Bad file number                  ",
    " Memory blocks destroyed          ",
    " Not enough core                  ",
    " Invalid memory block address     ",
    " Invalid environment              ",
    " Invalid format                   ",
    " Invalid access code              ",
    " Invalid data                     ",
    " Unknown error                    ",
    " Invalid drive specified          ",
    " Attempt to remove CurDir         ",
    " Not same device                  ",
    " No more files                    ",
    " Invalid argument                 ",
    " Arg list too long                ",
    " Exec format error                ",
    " Cross-device link                ",
    "", "", "", "", "", "", "", "", "", "",  // 23..32
    " Math argument                    ",
    " Result too large                 ",
    " File already exists              ",
    " Locking violation                ",
    "", "", "",  // 37..39
    " OK                               ",
};
// Keeps the table at 41 entries, so any index ErrorText accepts, 0 to 40, is in range.
static_assert(sizeof kErrorTexts / sizeof kErrorTexts[0] == 41);

// An error value of 40 selects the "Ok" form of the line instead of an error text.
constexpr int16_t kOpenSucceeded = 40;

// Negative values and values above 40 give empty text, as do the blank entries 23 to 32 and 37 to
// 39.
const char* ErrorText(int16_t error) { return error >= 0 && error <= 40 ? kErrorTexts[error] : ""; }

}  // namespace

extern "C" void LANOPENERROR(const char* file_name, const char* open_mode, int16_t share_mode, int16_t attempt,
                             int16_t error) {
  DebugLog& log = TheDebugLog();
  // Returns before any formatting when there is no window, as the other logging calls do.
  if (log.window == 0 || log.list == 0) return;
  // Read before ADDDEBSTR increments it, so the first line logged shows 0.
  const unsigned long counter = log.line_counter;
  const char* name = file_name != nullptr ? file_name : "";
  const char* mode = open_mode != nullptr ? open_mode : "";
  char line[kDebugLineMax];
  if (error == kOpenSucceeded) {
    // Attempt and error are printed as unsigned 16-bit values, so -1 shows 65535. snprintf cuts
    // the line at 255 bytes.
    std::snprintf(line, sizeof line, platform::cp1251_literal("%lu_%s - %s - %s - попытка %u - Ok"), counter, name,
                  mode, ShareModeName(share_mode), static_cast<unsigned>(static_cast<uint16_t>(attempt)));
  } else {
    // The error text keeps its leading blank, so error 2 reads "error 2  File not found" followed
    // by the field's trailing blanks.
    std::snprintf(line, sizeof line, platform::cp1251_literal("%lu_%s - %s - %s - попытка %u - error %u %s"),
                  counter, name, mode, ShareModeName(share_mode),
                  static_cast<unsigned>(static_cast<uint16_t>(attempt)),
                  static_cast<unsigned>(static_cast<uint16_t>(error)), ErrorText(error));
  }
  // ADDDEBSTR adds and selects the line, counts it and, while the protocol is on, appends it to
  // the log file.
  ADDDEBSTR(line);
}
