// Cost of DOS names over a directory of 5000 entries (a MAILFIL of a busy post office, or a
// receive directory kept for years): a directory search, the lookup of a name that is not
// there (a whole-directory scan before a file is created), an exact name, and a Cyrillic
// name found without regard to letter case.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "fixtures/machine_root.h"
#include "platform/codepage.h"
#include "platform/dos_files.h"

namespace {

constexpr int kEntries = 5000;

const MachineRoot& root() {
  static MachineRoot* r = [] {
    auto* m = new MachineRoot;
    for (int i = 0; i < kEntries; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "c/MAILFIL/m%06d.fil", i);
      m->write(name, "x");
    }
    m->write("c/MAILFIL/Отчёт за май.txt", "x");
    return m;
  }();
  return *r;
}

void SearchAll(benchmark::State& state) {
  root();
  for (auto _ : state) {
    int found = 0;
    platform::ffblk b{};
    for (int r = platform::findfirst("C:\\MAILFIL\\M??????.FIL", &b, 0); r == 0; r = platform::findnext(&b)) ++found;
    benchmark::DoNotOptimize(found);
  }
}

void Resolve(benchmark::State& state, const std::string& path) {
  root();
  for (auto _ : state) benchmark::DoNotOptimize(platform::resolve_dos_path(path).exists);
}

BENCHMARK(SearchAll)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Resolve, MissingName, std::string("C:\\MAILFIL\\NEWFILE.TMP"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Resolve, ExactName, std::string("C:\\MAILFIL\\m000007.fil"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Resolve, CyrillicOtherCase, "C:\\MAILFIL\\" + platform::cp866("ОТЧЁТ ЗА МАЙ.TXT"))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
