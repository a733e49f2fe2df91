// The user check on a large registry (a full scan, as after a change of user) and reading a
// box-sized file through the buffered input stream.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fixtures/post_office.h"
#include "ulmex/core/configuration.h"
#include "ulmex/core/file_streams.h"
#include "ulmex/core/user_registry.h"

namespace {

void BM_FindUserFullScan(benchmark::State& state) {
  fixtures::WorkstationSpec spec;
  // The N filler users are added first and IVANOV last, after all of them.
  for (int i = 0; i < state.range(0); ++i) spec.post_office.users.push_back({.name = "U" + std::to_string(i), .password = "X"});
  spec.post_office.users.push_back({.name = "IVANOV", .password = "SECRET"});
  fixtures::Workstation ws(spec);
  LocateMailIni(ws.qzwmail_ini_dos().c_str());
  for (auto _ : state) {
    // The rewrite lies inside the timed loop, so its cost is part of each measured search.
    fixtures::WriteFile(ws.qzwmail_ini(), "[QZWMail]\r\nRecord=0\r\n");  // force the scan
    ulmex::DbfRecord record;
    benchmark::DoNotOptimize(ulmex::FindUser("F:\\POST\\freg.dbf", "IVANOV", "SECRET", record));
  }
  // N items per iteration, so the rate reads as registry users per second.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FindUserFullScan)->Arg(1000)->Arg(10000);

void BM_StreamReadWords(benchmark::State& state) {
  fixtures::Workstation ws({});
  const size_t size = 1 << 20;
  fixtures::WriteFile(ws.post_office().host_path("POST/BIG.BOX"), std::string(size, '\x5A'));
  for (auto _ : state) {
    // The argument is the stream's buffer size, 32 or 2048 bytes, against the same 524288 word
    // reads of the 1 MiB file.
    ulmex::TFIstream in("F:\\POST\\BIG.BOX", static_cast<uint16_t>(state.range(0)), SH_DENYNONE);
    uint16_t w = 0;
    uint32_t sum = 0;
    for (size_t i = 0; i < size / 2; ++i) {
      in.ReadWord(w);
      sum += w;
    }
    // The sum keeps the reads from being dropped as unused.
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_StreamReadWords)->Arg(32)->Arg(2048);

}  // namespace
