// Profile reads and writes on an ini file of the size the system keeps (a few sections,
// some dozens of keys): the cost of one GetPrivateProfileString, GetPrivateProfileInt and
// WritePrivateProfileString through the drive map.
#include <benchmark/benchmark.h>

#include <string>

#include "fixtures/machine_root.h"
#include "platform/profile.h"

namespace {

std::string sample_ini() {
  std::string text = "; workstation settings\r\n";
  for (int s = 0; s < 4; ++s) {
    text += "[Section" + std::to_string(s) + "]\r\n";
    for (int k = 0; k < 15; ++k) text += "Key" + std::to_string(k) + " = value number " + std::to_string(k) + "\r\n";
    text += "\r\n";
  }
  return text;
}

void BM_GetPrivateProfileString(benchmark::State& state) {
  MachineRoot root;
  root.write("c/WINDOWS/qzwmail.ini", sample_ini());
  char buf[256];
  for (auto _ : state) {
    int n = platform::GetPrivateProfileString("section3", "KEY14", "", buf, sizeof buf, "qzwmail.ini");
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_GetPrivateProfileString);

void BM_GetPrivateProfileInt(benchmark::State& state) {
  MachineRoot root;
  root.write("c/WINDOWS/qzwmail.ini", sample_ini() + "[ArcParam]\r\nARCMIN=512\r\n");
  for (auto _ : state) benchmark::DoNotOptimize(platform::GetPrivateProfileInt("ArcParam", "ARCMIN", 0, "qzwmail.ini"));
}
BENCHMARK(BM_GetPrivateProfileInt);

void BM_WritePrivateProfileString(benchmark::State& state) {
  MachineRoot root;
  root.write("c/WINDOWS/qzwmail.ini", sample_ini());
  int i = 0;
  for (auto _ : state) {
    std::string value = std::to_string(i++ & 1);  // a real change every time
    benchmark::DoNotOptimize(platform::WritePrivateProfileString("Section2", "Key7", value.c_str(), "qzwmail.ini"));
  }
}
BENCHMARK(BM_WritePrivateProfileString);

}  // namespace
