// Packing and unpacking a 20 MB file through the archiver module (loaded and bound by
// ordinal as the library does), beside Info-ZIP's zip -j and unzip of the same file.
// The file is text-like (words of varying length and lines), so deflate has real work.
// Counters: bytes per second of the original file; "ratio" = packed size / original size.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fixtures/machine_root.h"
#include "platform/module.h"
#include "unizip/unizip.h"

// Passed to posix_spawnp so each spawned zip or unzip gets this process's environment.
extern char** environ;

namespace {

// 20 << 20 is 20,971,520 bytes; both the bytes-per-second counter and the ratio's denominator use
// this size.
constexpr size_t kFileSize = 20u << 20;

// Built once, on first use. It creates drive C with OUT, RECV and PEER, writes the source file and
// binds the two archiver entry points; a failed load leaves both null.
struct Setup {
  MachineRoot root;
  UNIZIPPROC pack = nullptr;
  UNIZIPPROC unpack = nullptr;
  std::string c;  // host directory of drive C

  Setup() {
    c = root.c();
    std::filesystem::create_directories(c + "/OUT");
    std::filesystem::create_directories(c + "/RECV");
    std::filesystem::create_directories(c + "/PEER");
    std::ofstream(c + "/OUT/REPORT.TXT", std::ios::binary) << text(kFileSize);
    platform::HINSTANCE module = platform::LoadLibrary("unizip");
    // A handle below 32 counts as a failed load; pack and unpack then stay null, and the module
    // benchmarks skip.
    if (module < 32) return;
    // The ordinal travels in place of the name pointer, cast to an address, so the entry point is
    // found by number rather than by name.
    pack = platform::proc_cast<UNIZIPPROC>(platform::GetProcAddress(
        module, reinterpret_cast<platform::LPCSTR>(static_cast<uintptr_t>(UNIZIP_ORDINAL_PACK))));
    unpack = platform::proc_cast<UNIZIPPROC>(platform::GetProcAddress(
        module, reinterpret_cast<platform::LPCSTR>(static_cast<uintptr_t>(UNIZIP_ORDINAL_UNPACK))));
  }

  // The fixed seed 42 gives identical bytes on every run. A word is followed by CRLF about once in
  // 12 and by a number about once in 50. The 32 spare bytes cover the longest overrun: a 10-byte
  // Cyrillic word, CRLF and a 10-digit number. The final resize can cut a word or a UTF-8
  // sequence.
  static std::string text(size_t size) {
    static const char* const kWords[] = {"почта", "envelope", "mail", "the", "receipt", "box", "node", "ОТЧЁТ",
                                         "2024", "file", "sent", "a", "recipient", "stamp", "archive", "of"};
    std::mt19937 gen(42);
    std::string s;
    s.reserve(size + 32);
    while (s.size() < size) {
      s += kWords[gen() % 16];
      s += (gen() % 12 == 0) ? "\r\n" : " ";
      if (gen() % 50 == 0) s += std::to_string(gen());
    }
    s.resize(size);
    return s;
  }
};

// A heap singleton that is never deleted, so its files and module stay in place for every
// benchmark in the run.
Setup& setup() {
  static Setup* s = new Setup;
  return *s;
}

// Looks up args[0] on PATH and waits for it. It returns true only for a normal exit with status 0;
// a failed spawn gives false.
bool run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Throughput is always counted in original bytes, for unpacking too. A 5 MiB archive, for example,
// gives a ratio of 0.25.
void report(benchmark::State& state, const std::string& archive) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
  state.counters["ratio"] = static_cast<double>(std::filesystem::file_size(archive)) / kFileSize;
}

void PackModule(benchmark::State& state) {
  Setup& s = setup();
  if (!s.pack) return state.SkipWithError("unizip not loaded");
  for (auto _ : state)
    if (s.pack(0, "pkzip -S -j C:\\MODULE.FIL C:\\OUT\\REPORT.TXT") != UNIZIP_OK) return state.SkipWithError("pack failed");
  report(state, s.c + "/MODULE.FIL");
}

void PackInfoZip(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    std::filesystem::remove(s.c + "/PEER.ZIP");  // zip adds to an existing archive
    if (!run({"zip", "-q", "-j", s.c + "/PEER.ZIP", s.c + "/OUT/REPORT.TXT"})) return state.SkipWithError("zip failed");
  }
  report(state, s.c + "/PEER.ZIP");
}

void UnpackModule(benchmark::State& state) {
  Setup& s = setup();
  // Unpacking needs an archive, so one is packed here, outside the timed loop; a failed pack is
  // reported with the same message.
  if (!s.unpack || s.pack(0, "pkzip -S -j C:\\MODULE.FIL C:\\OUT\\REPORT.TXT") != UNIZIP_OK)
    return state.SkipWithError("unizip not loaded");
  for (auto _ : state)
    if (s.unpack(0, "pkunzip -o C:\\MODULE.FIL C:\\RECV REPORT.TXT") != UNIZIP_OK)
      return state.SkipWithError("unpack failed");
  report(state, s.c + "/MODULE.FIL");
}

void UnpackInfoZip(benchmark::State& state) {
  Setup& s = setup();
  // The archive is built once, fresh and untimed; only unzip is measured.
  std::filesystem::remove(s.c + "/PEER.ZIP");
  if (!run({"zip", "-q", "-j", s.c + "/PEER.ZIP", s.c + "/OUT/REPORT.TXT"})) return state.SkipWithError("zip failed");
  for (auto _ : state)
    if (!run({"unzip", "-q", "-o", s.c + "/PEER.ZIP", "REPORT.TXT", "-d", s.c + "/PEER"}))
      return state.SkipWithError("unzip failed");
  report(state, s.c + "/PEER.ZIP");
}

}  // namespace

// Real time counts the child processes' work, which the benchmark's own CPU timer would miss, so
// all four results are comparable.
BENCHMARK(PackModule)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PackInfoZip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(UnpackModule)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(UnpackInfoZip)->Unit(benchmark::kMillisecond)->UseRealTime();
