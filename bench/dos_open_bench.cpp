// Cost of one shared open and close of a DOS file (the share check and its locks included),
// beside a plain host open and close of the same file. "ReadOnlyFile" opens a 0444 file: run
// the program as a user other than root (setpriv --reuid=65534 --regid=65534 --clear-groups)
// to measure the path of a process that may only read the file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "fixtures/machine_root.h"
#include "platform/dos_files.h"

namespace {

const MachineRoot& root() {
  static MachineRoot* r = [] {
    auto* m = new MachineRoot;
    m->write("c/OPEN.DAT", "data");
    m->write("c/RDONLY.DAT", "data");
    std::filesystem::permissions(m->c() + "/RDONLY.DAT", std::filesystem::perms(0444));
    return m;
  }();
  return *r;
}

void SharedOpenClose(benchmark::State& state, const char* path, int flags, int share) {
  root();
  for (auto _ : state) {
    int h = platform::sopen(path, flags, share);
    if (h < 0) {
      state.SkipWithError("open failed");
      return;
    }
    platform::close(h);
  }
}

void ReadDenyWrite(benchmark::State& state) { SharedOpenClose(state, "C:\\OPEN.DAT", O_RDONLY, SH_DENYWR); }
void ReadWriteDenyNone(benchmark::State& state) { SharedOpenClose(state, "C:\\OPEN.DAT", O_RDWR, SH_DENYNONE); }
void ReadOnlyFile(benchmark::State& state) { SharedOpenClose(state, "C:\\RDONLY.DAT", O_RDONLY, SH_DENYWR); }

void PlainOpenClose(benchmark::State& state) {
  std::string path = root().c() + "/OPEN.DAT";
  for (auto _ : state) ::close(::open(path.c_str(), O_RDONLY));
}

BENCHMARK(ReadDenyWrite);
BENCHMARK(ReadWriteDenyNone);
BENCHMARK(ReadOnlyFile);
BENCHMARK(PlainOpenClose);

}  // namespace
