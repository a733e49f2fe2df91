#include "ulmex/core/open_retry.h"

#include "platform/clock.h"
#include "platform/file_waits.h"
#include "ulmex/ulmex.h"

namespace ulmex {
namespace {

// Logged as the error of an attempt that succeeded.
constexpr int16_t kOpenSucceeded = 40;

}  // namespace

platform::DosFile* OpenRetry(const char* path, const char* mode, int share_mode, bool log_attempts) {
  bool waited = false;
  // The program hears when the waiting ends, as it heard of each wait.
  auto done = [&](platform::DosFile* file) {
    if (waited) platform::report_file_wait({path, 0, kOpenAttempts, true, file != nullptr});
    return file;
  };
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    const uint64_t started = platform::clock().monotonic_ms();
    platform::DosFile* file =
        share_mode == kPlainOpen ? platform::fopen(path, mode) : platform::_fsopen(path, mode, share_mode);
    const int error = file ? kOpenSucceeded : platform::dos_errno();
    if (log_attempts)
      LANOPENERROR(path, mode, static_cast<int16_t>(share_mode), static_cast<int16_t>(attempt),
                   static_cast<int16_t>(error));
    if (file) return done(file);
    // A missing file (or directory) will not appear by waiting for other workstations.
    if (platform::access(path, 0) != 0) {
      platform::set_dos_errno(error);
      return done(nullptr);
    }
    platform::set_dos_errno(error);
    if (attempt + 1 == kOpenAttempts) break;
    waited = true;
    platform::report_file_wait({path, attempt + 2, kOpenAttempts, false, false});
    const uint64_t elapsed = platform::clock().monotonic_ms() - started;
    if (elapsed < kOpenRetryWaitMs) platform::sleep_ms(kOpenRetryWaitMs - elapsed);
  }
  return done(nullptr);
}

}  // namespace ulmex
