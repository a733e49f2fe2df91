// Race probe for the share check: two processes open one file at the same moment, round after
// round, in share modes that exclude each other, and the rounds where both opens succeeded
// are counted ("double_grants", which must stay 0). The reader runs as nobody on a 0644 file
// of root, so it may only read the file; the writer is root. Run as root:
//   build/bin/share_race_bench --benchmark_filter=ReadOnlyReaderAgainstWriter
// SHARE_RACE_ROUNDS sets the number of rounds (150000 by default).
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fixtures/machine_root.h"
#include "platform/dos_files.h"

namespace {

struct Shared {
  std::atomic<long> arrived[2];
  std::atomic<int> granted[2];
};

// Both sides count their arrivals; a side waits until the other has arrived as often.
void meet(Shared* s, int side, long& count) {
  ++count;
  s->arrived[side].store(count, std::memory_order_release);
  while (s->arrived[1 - side].load(std::memory_order_acquire) < count) {
  }
}

struct Opener {
  int flags;
  int share;
};

long play(Shared* s, int side, const Opener& me, long rounds) {
  long count = 0;
  long both = 0;
  for (long i = 0; i < rounds; ++i) {
    meet(s, side, count);
    int h = platform::sopen("C:\\RACE.DAT", me.flags, me.share);
    s->granted[side].store(h >= 0 ? 1 : 0);
    meet(s, side, count);
    if (s->granted[0].load() && s->granted[1].load()) ++both;
    meet(s, side, count);
    if (h >= 0) platform::close(h);
  }
  return both;
}

void ReadOnlyReaderAgainstWriter(benchmark::State& state) {
  if (::geteuid() != 0) {
    state.SkipWithError("run as root: the reader drops to nobody");
    return;
  }
  const char* env = std::getenv("SHARE_RACE_ROUNDS");
  const long rounds = env ? std::atol(env) : 150000;
  MachineRoot root;
  root.write("c/RACE.DAT", "data");
  for (const std::string& p : {root.dir(), root.c()}) std::filesystem::permissions(p, std::filesystem::perms(0755));
  std::filesystem::permissions(root.c() + "/RACE.DAT", std::filesystem::perms(0644));

  for (auto _ : state) {
    auto* s = static_cast<Shared*>(::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    new (s) Shared{};
    pid_t reader = ::fork();
    if (reader == 0) {
      if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(2);
      play(s, 1, {O_RDONLY, SH_DENYWR}, rounds);
      ::_exit(0);
    }
    long both = play(s, 0, {O_WRONLY, SH_DENYNONE}, rounds);
    ::waitpid(reader, nullptr, 0);
    ::munmap(s, sizeof(Shared));
    state.counters["rounds"] = static_cast<double>(rounds);
    state.counters["double_grants"] = static_cast<double>(both);
  }
}
BENCHMARK(ReadOnlyReaderAgainstWriter)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
