// Code-page conversion and Cyrillic comparison over text the size of a box entry's fields
// and of a long line.
#include <benchmark/benchmark.h>

#include <string>

#include "common/cyrillic.h"
#include "platform/codepage.h"

namespace {

// Converts the phrase once, then repeats it and cuts the text to exactly length bytes; the phrase
// is kept whole in the source only while it fits.
std::string RepeatedText(const char* utf8, size_t length, platform::CodePage cp) {
  const std::string unit = platform::utf8_to(cp, utf8);
  std::string text;
  while (text.size() < length) text += unit;
  text.resize(length);
  return text;
}

void BM_DosToWin(benchmark::State& state) {
  const std::string source = RepeatedText("Почтовое отделение 12 ", static_cast<size_t>(state.range(0)),
                                          platform::CodePage::Cp866);
  // One byte more than the source for the terminating zero, since DosToWin is given C strings.
  std::string target(source.size() + 1, '\0');
  for (auto _ : state) {
    DosToWin(source.c_str(), target.data());
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
// 49 bytes for a short field, 4096 for a long line.
BENCHMARK(BM_DosToWin)->Arg(49)->Arg(4096);

void BM_StrCmpWinDosEqual(benchmark::State& state) {
  const size_t length = static_cast<size_t>(state.range(0));
  // Both texts repeat the same words, lower case in Cp1251 and upper case in Cp866, and have the
  // same length.
  const std::string win = RepeatedText("иванов петр ", length, platform::CodePage::Cp1251);
  const std::string dos = RepeatedText("ИВАНОВ ПЕТР ", length, platform::CodePage::Cp866);
  for (auto _ : state) benchmark::DoNotOptimize(StrCmpWinDos(win.c_str(), dos.c_str()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_StrCmpWinDosEqual)->Arg(9)->Arg(4096);

}  // namespace
