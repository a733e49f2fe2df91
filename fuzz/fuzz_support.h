// Shared by the fuzz targets: a check that aborts (so libFuzzer keeps the input), and a
// per-process scratch machine root for the targets that read files.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/dos_paths.h"

#define FUZZ_CHECK(condition)                                                          \
  do {                                                                                 \
    if (!(condition)) {                                                                \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (0)

namespace fuzz {

// The bytes of a fuzz input as a string.
inline std::string Bytes(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Splits an input into parts at a separator line, so one input can hold several files.
// The separator is rare in the formats and easy for the fuzzer to learn (fuzz/dict).
inline constexpr std::string_view kPartSeparator = "\n--8<--\n";

inline std::string_view TakePart(std::string_view& rest) {
  const size_t at = rest.find(kPartSeparator);
  std::string_view part = rest.substr(0, at);
  rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + kPartSeparator.size());
  return part;
}

// One machine root per process, on tmpfs when there is one, reused by every run and removed
// at exit (or by a later process). Waits of the layer go through a fake clock, so retries
// cost no time.
class Scratch {
 public:
  static Scratch& Get() {
    static Scratch scratch;
    return scratch;
  }
  const std::filesystem::path& root() const { return root_; }
  // Host directory of drive C.
  std::filesystem::path c() const { return root_ / "c"; }

  static void Write(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void Remove(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }

 private:
  Scratch() {
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    RemoveLeftBehind(base);
    top_ = base / ("ulmex-fuzz-" + std::to_string(::getpid()));
    root_ = top_ / "root";
    std::filesystem::create_directories(root_ / "c");
    setenv("ULMEX_ROOT", root_.c_str(), 1);
    setenv("ULMEX_UI", "headless", 1);
    platform::set_clock(&clock_);
    platform::drive_root(2);  // the layer makes C:\WINDOWS on its first look at the drives
    std::atexit([] { std::filesystem::remove_all(Get().top_); });
  }
  // A run that crashed, or that libFuzzer ended without exit handlers, leaves its directory:
  // the next one removes those of processes that are gone.
  static void RemoveLeftBehind(const std::filesystem::path& base) {
    const std::string prefix = "ulmex-fuzz-";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) != 0) continue;
      const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
      if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) std::filesystem::remove_all(entry.path(), ec);
    }
  }
  std::filesystem::path top_, root_;
  platform::FakeClock clock_;
};

}  // namespace fuzz
