// Code-page conversion by byte ranges (866 and 1251 keep the letters А..п and р..я in
// contiguous runs, so each direction is two additions), and comparison after case folding.
#include "common/cyrillic.h"

#include <array>

namespace {

constexpr unsigned char DosToWinByte(unsigned char c) {
  if (c >= 0x80 && c <= 0xAF) return static_cast<unsigned char>(c + 0x40);
  if (c >= 0xE0 && c <= 0xEF) return static_cast<unsigned char>(c + 0x10);
  return c;
}

constexpr unsigned char WinToDosByte(unsigned char c) {
  if (c >= 0xC0 && c <= 0xEF) return static_cast<unsigned char>(c - 0x40);
  if (c >= 0xF0) return static_cast<unsigned char>(c - 0x10);
  return c;
}

constexpr unsigned char FoldLatin(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 0x20) : c; }

// а..я (0xE0..0xFF) to А..Я.
constexpr unsigned char FoldWin(unsigned char c) {
  c = FoldLatin(c);
  if (c >= 0xE0) c = static_cast<unsigned char>(c - 0x20);
  return c;
}

// а..п (0xA0..0xAF) and р..я (0xE0..0xEF) to А..Я (0x80..0x9F).
constexpr unsigned char FoldDos(unsigned char c) {
  c = FoldLatin(c);
  if (c >= 0xA0 && c <= 0xAF) c = static_cast<unsigned char>(c - 0x20);
  if (c >= 0xE0 && c <= 0xEF) c = static_cast<unsigned char>(c - 0x50);
  return c;
}

// Every 1251 letter to its 866 capital.
constexpr unsigned char FoldWinToDos(unsigned char c) {
  c = FoldWin(c);
  if (c >= 0xC0 && c <= 0xDF) c = static_cast<unsigned char>(c - 0x40);
  return c;
}

int Order(unsigned char a, unsigned char b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The conversions and foldings as 256-byte tables, built at compile time from the rules above.
using FoldTable = std::array<unsigned char, 256>;
template <unsigned char (*Fold)(unsigned char)>
constexpr FoldTable MakeFoldTable() {
  FoldTable table{};
  for (int c = 0; c < 256; ++c) table[c] = Fold(static_cast<unsigned char>(c));
  return table;
}
constexpr FoldTable kFoldWin = MakeFoldTable<FoldWin>();
constexpr FoldTable kFoldDos = MakeFoldTable<FoldDos>();
constexpr FoldTable kFoldWinToDos = MakeFoldTable<FoldWinToDos>();

template <const FoldTable& FoldA, const FoldTable& FoldB>
int CompareChars(char a, char b) {
  return Order(FoldA[static_cast<unsigned char>(a)], FoldB[static_cast<unsigned char>(b)]);
}

// One walk for all five string comparisons; `counted` bounds it by count characters.
template <int (*Compare)(char, char)>
int CompareStrings(const char* a, const char* b, bool counted, uint16_t count) {
  if (a == nullptr) return 1;
  if (b == nullptr) return -1;
  if (a == b) return 0;
  for (;;) {
    if (counted) {
      if (count == 0) return 0;
      --count;
    }
    const char ca = *a++;
    const char cb = *b++;
    if (ca == '\0') return cb == '\0' ? 0 : -1;
    if (cb == '\0') return 1;
    if (int r = Compare(ca, cb); r != 0) return r;
  }
}

constexpr FoldTable kDosToWin = MakeFoldTable<DosToWinByte>();
constexpr FoldTable kWinToDos = MakeFoldTable<WinToDosByte>();

template <const FoldTable& Convert>
char* ConvertString(const char* src, char* dst) {
  char* out = dst;
  for (;;) {
    const unsigned char c = static_cast<unsigned char>(*src++);
    *out++ = static_cast<char>(Convert[c]);
    if (c == 0) return dst;
  }
}

}  // namespace

char* DosToWin(const char* src, char* dst) { return ConvertString<kDosToWin>(src, dst); }
char* WinToDos(const char* src, char* dst) { return ConvertString<kWinToDos>(src, dst); }

int CompareWinChar(char a, char b) { return CompareChars<kFoldWin, kFoldWin>(a, b); }
int CompareDosChar(char a, char b) { return CompareChars<kFoldDos, kFoldDos>(a, b); }
int CompareWinDosChar(char win, char dos) { return CompareChars<kFoldWinToDos, kFoldDos>(win, dos); }

int StrCmpWin(const char* a, const char* b) { return CompareStrings<CompareWinChar>(a, b, false, 0); }
int StrNCmpWin(const char* a, const char* b, uint16_t count) { return CompareStrings<CompareWinChar>(a, b, true, count); }
int StrCmpDos(const char* a, const char* b) { return CompareStrings<CompareDosChar>(a, b, false, 0); }
int StrNCmpDos(const char* a, const char* b, uint16_t count) { return CompareStrings<CompareDosChar>(a, b, true, count); }
int StrCmpWinDos(const char* win, const char* dos) { return CompareStrings<CompareWinDosChar>(win, dos, false, 0); }
