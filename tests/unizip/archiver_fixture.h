// A machine root with drive C, the archiver loaded the way the library loads it (by name,
// both functions bound by ordinal), host-side file helpers, and Info-ZIP run as an
// independent ZIP peer with fixed arguments (no shell).
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <algorithm>
#include <vector>

#include "fixtures/machine_root.h"
#include "platform/module.h"
#include "unizip/unizip.h"

extern char** environ;

namespace fs = std::filesystem;

class ArchiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = platform::LoadLibrary("unizip");
    ASSERT_GE(module_, 32u) << "LoadLibrary(\"unizip\") failed with " << module_;
    pack_ = platform::proc_cast<UNIZIPPROC>(
        platform::GetProcAddress(module_, reinterpret_cast<platform::LPCSTR>(static_cast<uintptr_t>(UNIZIP_ORDINAL_PACK))));
    unpack_ = platform::proc_cast<UNIZIPPROC>(
        platform::GetProcAddress(module_, reinterpret_cast<platform::LPCSTR>(static_cast<uintptr_t>(UNIZIP_ORDINAL_UNPACK))));
    ASSERT_TRUE(pack_ && unpack_);
  }
  void TearDown() override {
    if (module_ >= 32) platform::FreeLibrary(module_);
  }


 public:
  // The two exports with a command line; the result as the library receives it.
  int pack(const std::string& command) { return pack_(0, command.c_str()); }
  int unpack(const std::string& command) { return unpack_(0, command.c_str()); }

 protected:

  // Host path of a path below drive C ("ARC/M1.FIL").
  std::string host(const std::string& rel) const { return root_.c() + "/" + rel; }

  void write_file(const std::string& rel, const std::string& content) const { root_.write("c/" + rel, content); }
  static std::string read_host(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string read_file(const std::string& rel) const { return read_host(host(rel)); }
  void mkdir(const std::string& rel) const { root_.mkdir("c/" + rel); }

  // Names in a host directory, sorted.
  static std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs a host program with exactly these arguments; its standard output goes to *out.
  // Returns the exit status, or -1 when it could not run.
  int run_tool(const std::vector<std::string>& args, std::string* out = nullptr) const {
    std::string capture = root_.dir() + "/tool-output";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    if (out) *out = read_host(capture);
    return WEXITSTATUS(status);
  }

  // Bytes that deflate well or not at all, as asked.
  static std::string sample_bytes(size_t size, bool compressible, unsigned seed = 1) {
    static constexpr std::string_view kText = "Mail line of a packed file, number \n";
    std::mt19937 gen(seed);
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
      s[i] = compressible ? kText[(i + gen() % 3) % kText.size()] : static_cast<char>(gen());
    return s;
  }

  MachineRoot root_;

 private:
  platform::HINSTANCE module_ = 0;
  UNIZIPPROC pack_ = nullptr;
  UNIZIPPROC unpack_ = nullptr;
};
