// Time for processes that really run side by side: every wait lasts at most a few real
// milliseconds but counts in full, so a file another process holds briefly is still retried
// over real time while the mandated waits cost next to nothing.
#pragma once

#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>

#include "platform/clock.h"

namespace sending_tests {

class CompressedClock : public platform::Clock {
 public:
  uint64_t monotonic_ms() override { return RealMs() + skipped_ms_; }
  std::time_t wall_time() override { return std::time(nullptr) + static_cast<std::time_t>(skipped_ms_ / 1000); }
  int wall_millis() override { return 0; }
  void sleep_ms(uint64_t ms) override {
    const uint64_t real = ms < kRealWaitMs ? ms : kRealWaitMs;
    usleep(static_cast<useconds_t>(real * 1000));
    skipped_ms_ += ms - real;
  }

 private:
  static constexpr uint64_t kRealWaitMs = 10;
  static uint64_t RealMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
  }
  uint64_t skipped_ms_ = 0;
};

}  // namespace sending_tests
