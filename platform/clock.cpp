// The replaceable clock: the system clock by default, a test's FakeClock when installed.
// Readers take the pointer atomically; a test installs its clock before the code under
// test runs and removes it afterwards.
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// The default clock, used whenever no replacement is installed; its monotonic time counts from the
// moment the single instance is built.
class SystemClock final : public Clock {
 public:
  uint64_t monotonic_ms() override {
    using namespace std::chrono;
    // steady_clock does not move when the wall clock is set, so this count never goes back.
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now() - start_).count());
  }
  std::time_t wall_time() override { return std::time(nullptr); }
  int wall_millis() override {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // Only the part below one second: 1234 ms since the epoch gives 234.
    return static_cast<int>(ms % 1000);
  }
  void sleep_ms(uint64_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

SystemClock& system_clock_instance() {
  // Built on first use by the first call of clock() without an installed clock; C++ makes that
  // initialisation thread-safe.
  static SystemClock instance;
  return instance;
}

// Null stands for the system clock.
std::atomic<Clock*> installed{nullptr};

}  // namespace

Clock& clock() {
  // The acquire load pairs with the release store in set_clock, so a reader sees the installed
  // clock fully built.
  Clock* c = installed.load(std::memory_order_acquire);
  return c ? *c : system_clock_instance();
}

// Takes no ownership; nullptr returns to the system clock.
void set_clock(Clock* replacement) { installed.store(replacement, std::memory_order_release); }

LocalTime local_time() {
  Clock& c = clock();
  std::time_t now = c.wall_time();
  std::tm tm{};
  localtime_r(&now, &tm);
  LocalTime t{};
  t.year = tm.tm_year + 1900;
  // tm_mon counts from 0, so January gives 1; tm_year counts from 1900.
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  // From 0 to 99: 987 ms gives 98.
  t.hundredths = c.wall_millis() / 10;
  t.weekday = tm.tm_wday;
  return t;
}

void sleep_ms(uint64_t ms) { clock().sleep_ms(ms); }

// The mutex guards every field; it is mutable so the const slept_ms can lock it.
struct FakeClock::State {
  mutable std::mutex mutex;
  uint64_t monotonic = 0;
  std::time_t wall_start;
  uint64_t slept = 0;
};

FakeClock::FakeClock(std::time_t start_wall) : state_(new State) { state_->wall_start = start_wall; }
FakeClock::~FakeClock() { delete state_; }

uint64_t FakeClock::monotonic_ms() {
  std::lock_guard lock(state_->mutex);
  return state_->monotonic;
}

std::time_t FakeClock::wall_time() {
  std::lock_guard lock(state_->mutex);
  // Wall time moves in whole seconds with the monotonic count: start 1000 and 2500 ms give 1002.
  return state_->wall_start + static_cast<std::time_t>(state_->monotonic / 1000);
}

int FakeClock::wall_millis() {
  std::lock_guard lock(state_->mutex);
  return static_cast<int>(state_->monotonic % 1000);
}

// Never blocks: it moves time forward and adds the amount to the sleep total.
void FakeClock::sleep_ms(uint64_t ms) {
  std::lock_guard lock(state_->mutex);
  state_->monotonic += ms;
  state_->slept += ms;
}

// Moves time without counting it as sleep.
void FakeClock::advance_ms(uint64_t ms) {
  std::lock_guard lock(state_->mutex);
  state_->monotonic += ms;
}

uint64_t FakeClock::slept_ms() const {
  std::lock_guard lock(state_->mutex);
  return state_->slept;
}

}  // namespace platform

extern "C" platform::DWORD GetTickCount(void) {
  // The millisecond count wraps at the width of DWORD.
  return static_cast<platform::DWORD>(platform::clock().monotonic_ms());
}
