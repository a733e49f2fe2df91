// CopyFile of a large stored file (16 KiB blocks, as the library copies envelope files into
// the post office) beside the host's cp of the same file, and beside the floor of any copy in
// 16 KiB blocks: a bare read/write loop on host descriptors (cp copies inside the kernel with
// copy_file_range and moves no byte through the process).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "fixtures/post_office.h"
#include "ulmex/core/copy_file.h"

extern char** environ;

namespace {

constexpr size_t kSize = 200u << 20;

// One 200 MB file on the fixture post office's drive, written once for both benchmarks.
struct BigFile {
  fixtures::Workstation ws{fixtures::WorkstationSpec{}};
  std::string source = ws.post_office().host_path("POST/BIG.FIL");
  std::string target = ws.post_office().host_path("POST/COPY.FIL");
  BigFile() {
    std::ofstream out(source, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
    for (size_t written = 0; written < kSize; written += block.size()) out.write(block.data(), block.size());
  }
};

BigFile& Big() {
  static BigFile big;
  return big;
}

void BM_CopyFile200MB(benchmark::State& state) {
  BigFile& big = Big();
  for (auto _ : state) {
    if (ulmex::CopyFile("F:\\POST\\COPY.FIL", "F:\\POST\\BIG.FIL") != ulmex::kCopyOk) state.SkipWithError("CopyFile failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
  (void)big;
}
BENCHMARK(BM_CopyFile200MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HostCp200MB(benchmark::State& state) {
  BigFile& big = Big();
  for (auto _ : state) {
    const char* argv[] = {"cp", big.source.c_str(), big.target.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) state.SkipWithError("cp");
    int status = 0;
    waitpid(pid, &status, 0);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_HostCp200MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HostBlocks16KiB200MB(benchmark::State& state) {
  BigFile& big = Big();
  std::string block(16 << 10, '\0');
  for (auto _ : state) {
    const int in = ::open(big.source.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(big.target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0) state.SkipWithError("open");
    ssize_t got = 0;
    while ((got = ::read(in, block.data(), block.size())) > 0)
      if (::write(out, block.data(), static_cast<size_t>(got)) != got) state.SkipWithError("write");
    ::close(in);
    ::close(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_HostBlocks16KiB200MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
