// The open that every post-office file goes through. Other workstations hold the files open
// in conflicting share modes for short moments; an open refused for that is tried again, up
// to ten attempts about one second apart, and every attempt leaves a line in the debug log.
#pragma once

#include <memory>

#include "platform/dos_files.h"

namespace ulmex {

// Share mode of a plain open (no share flag; the debug log calls it "simple").
constexpr int kPlainOpen = -1;
constexpr int kOpenAttempts = 10;
constexpr unsigned kOpenRetryWaitMs = 1000;

// Opens path in mode ("rb", "wb", "r+b", "ab", "rt", ...) with a share mode (SH_DENYRW,
// SH_DENYWR, SH_DENYNONE, or kPlainOpen). Gives up at once when the file does not exist.
// Null after the last failed attempt; dos_errno() then holds the error of that attempt.
// Reads of the configuration at the start pass log_attempts false: they have never left
// lines in the debug log. Each wait for another attempt is reported to the program
// (platform/file_waits.h), and so is the end of the waiting.
platform::DosFile* OpenRetry(const char* path, const char* mode, int share_mode, bool log_attempts = true);

// Closes a stream of the platform's file functions when it goes out of scope.
struct DosFileCloser {
  void operator()(platform::DosFile* file) const { platform::fclose(file); }
};
using DosFilePtr = std::unique_ptr<platform::DosFile, DosFileCloser>;

}  // namespace ulmex
