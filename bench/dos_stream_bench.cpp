// 64 MB written and read through the DOS streams, beside plain host read/write of the same
// file with the same chunk size, to show what the layer costs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "fixtures/machine_root.h"
#include "platform/dos_files.h"

namespace {

// 64 MiB, a whole multiple of both chunk sizes, so every loop below moves exactly this many bytes.
constexpr size_t kTotal = 64u << 20;

const MachineRoot& root() {
  // Created once and never destroyed, so the drive C directory and BENCH.DAT last through the
  // whole run.
  static MachineRoot* r = new MachineRoot;
  return *r;
}

// The host path of the file the DOS streams open as C:\BENCH.DAT.
std::string host_file() { return root().c() + "/BENCH.DAT"; }

// The reading benchmarks need the whole file, also when they run without the writing ones.
void ensure_file() {
  struct stat st;
  // A file of full size, written here or by a writing benchmark, is reused as it is.
  if (::stat(host_file().c_str(), &st) == 0 && static_cast<size_t>(st.st_size) == kTotal) return;
  std::vector<char> buf(1 << 20, 'x');
  int fd = ::open(host_file().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  // 64 writes of 1 MiB of 'x'.
  for (size_t done = 0; done < kTotal; done += buf.size()) benchmark::DoNotOptimize(::write(fd, buf.data(), buf.size()));
  ::close(fd);
}

void StreamWrite(benchmark::State& state) {
  root();
  size_t chunk = static_cast<size_t>(state.range(0));
  std::vector<char> buf(chunk, 'x');
  for (auto _ : state) {
    // "wb" truncates, so each iteration writes the file anew.
    platform::DosFile* f = platform::_fsopen("C:\\BENCH.DAT", "wb", SH_DENYWR);
    // 4096 or 65536 bytes per call, which is 16384 or 1024 calls per iteration.
    for (size_t done = 0; done < kTotal; done += chunk) platform::fwrite(buf.data(), 1, chunk, f);
    platform::fclose(f);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

void PlainWrite(benchmark::State& state) {
  size_t chunk = static_cast<size_t>(state.range(0));
  std::vector<char> buf(chunk, 'x');
  for (auto _ : state) {
    int fd = ::open(host_file().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    for (size_t done = 0; done < kTotal; done += chunk) benchmark::DoNotOptimize(::write(fd, buf.data(), chunk));
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

void StreamRead(benchmark::State& state) {
  ensure_file();
  size_t chunk = static_cast<size_t>(state.range(0));
  std::vector<char> buf(chunk);
  for (auto _ : state) {
    platform::DosFile* f = platform::_fsopen("C:\\BENCH.DAT", "rb", SH_DENYNONE);
    // The loop ends at the first short read, which with a size that is a multiple of the chunk is
    // the zero-byte read at end of file.
    while (platform::fread(buf.data(), 1, chunk, f) == chunk) {
    }
    platform::fclose(f);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

void PlainRead(benchmark::State& state) {
  ensure_file();
  size_t chunk = static_cast<size_t>(state.range(0));
  std::vector<char> buf(chunk);
  for (auto _ : state) {
    int fd = ::open(host_file().c_str(), O_RDONLY);
    // Same end condition as StreamRead, so both read the whole file through the same chunk size.
    while (::read(fd, buf.data(), chunk) == static_cast<ssize_t>(chunk)) {
    }
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

// Byte by byte, as the record readers and writers go.
void StreamByteRead(benchmark::State& state) {
  ensure_file();
  for (auto _ : state) {
    platform::DosFile* f = platform::_fsopen("C:\\BENCH.DAT", "rb", SH_DENYNONE);
    long sum = 0;
    // 67,108,864 fgetc calls per iteration, one per byte.
    for (int c; (c = platform::fgetc(f)) != EOF;) sum += c;
    benchmark::DoNotOptimize(sum);
    platform::fclose(f);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

void StreamTextRead(benchmark::State& state) {
  ensure_file();
  std::vector<char> buf(4096);
  for (auto _ : state) {
    // Text mode over a file of 'x' bytes only, with no line ends in it, in 4096-byte reads.
    platform::DosFile* f = platform::_fsopen("C:\\BENCH.DAT", "rt", SH_DENYNONE);
    while (platform::fread(buf.data(), 1, buf.size(), f) == buf.size()) {
    }
    platform::fclose(f);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

// Both chunk sizes for the streams and for plain host calls, so the layer's cost shows at each
// size.
BENCHMARK(StreamWrite)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainWrite)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(StreamRead)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainRead)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(StreamByteRead)->Unit(benchmark::kMillisecond);
BENCHMARK(StreamTextRead)->Unit(benchmark::kMillisecond);

}  // namespace
