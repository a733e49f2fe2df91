// Code-page conversion through two 256-byte tables built once from the platform's own
// tables of the two code pages (so they cannot drift from them), and comparison after case
// folding.
#include "common/cyrillic.h"

#include <array>
#include <optional>
#include <vector>

#include "platform/codepage.h"
#include "platform/transliteration.h"

namespace {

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

// The character of one byte from 0x80 up of a code page (U+FFFD for a byte the code page
// leaves undefined, which the conversion turns into a single ASCII "?").
char32_t CharOf(platform::CodePage cp, unsigned char byte) {
  const std::string utf8 = platform::to_utf8(cp, std::string(1, static_cast<char>(byte)));
  const auto b = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(utf8[i])); };
  if (utf8.size() == 1) return U'\uFFFD';
  if (utf8.size() == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  if (utf8.size() == 3) return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  return U'\uFFFD';
}

// What stands in 1251 for a DOS pseudo-graphic character or sign 1251 lacks.
unsigned char LookAlike(char32_t c) {
  switch (c) {
    case U'\u2500': case U'\u2550': return '-';
    case U'\u2502': case U'\u2551': return '|';
    case U'\u2219': return 0xB7;  // bullet operator: the middle dot
    case U'\u221A': return 'V';
    default: break;
  }
  if (c >= 0x2500 && c <= 0x257F) return '+';  // corners and junctions
  if (c >= 0x2580 && c <= 0x25A0) return '#';  // blocks, shades, the black square
  return '?';
}

struct Conversions {
  std::array<unsigned char, 256> dos_to_win{};
  std::array<unsigned char, 256> win_to_dos{};
  std::array<std::string, 256> win_to_dos_form;  // the whole form, where it is not one byte
};

Conversions MakeConversions() {
  Conversions t;
  std::vector<std::optional<unsigned char>> win_byte(0x10000), dos_byte(0x10000);
  for (int b = 0x80; b < 256; ++b) {
    const char32_t w = CharOf(platform::CodePage::Cp1251, static_cast<unsigned char>(b));
    const char32_t d = CharOf(platform::CodePage::Cp866, static_cast<unsigned char>(b));
    if (w < 0x10000 && w != U'\uFFFD') win_byte[w] = static_cast<unsigned char>(b);
    if (d < 0x10000 && d != U'\uFFFD') dos_byte[d] = static_cast<unsigned char>(b);
  }
  for (int b = 0; b < 256; ++b) {
    t.dos_to_win[b] = t.win_to_dos[b] = static_cast<unsigned char>(b);
    t.win_to_dos_form[b] = std::string(1, static_cast<char>(b));
  }
  for (int b = 0x80; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    const char32_t d = CharOf(platform::CodePage::Cp866, byte);
    t.dos_to_win[b] = d < 0x10000 && win_byte[d] ? *win_byte[d] : LookAlike(d);

    const char32_t w = CharOf(platform::CodePage::Cp1251, byte);
    if (w < 0x10000 && dos_byte[w]) {
      t.win_to_dos[b] = *dos_byte[w];
      t.win_to_dos_form[b] = std::string(1, static_cast<char>(*dos_byte[w]));
      continue;
    }
    const std::optional<std::string_view> form = platform::common_form(w);
    const std::string dos = form ? platform::cp866(*form) : std::string("?");
    t.win_to_dos_form[b] = dos;
    // One byte for one byte: an invisible mark (the soft hyphen) keeps its place as a hyphen.
    t.win_to_dos[b] = dos.size() == 1 ? static_cast<unsigned char>(dos[0]) : dos.empty() ? '-' : '?';
  }
  return t;
}

const Conversions& TheConversions() {
  static const Conversions conversions = MakeConversions();
  return conversions;
}

char* ConvertString(const std::array<unsigned char, 256>& table, const char* src, char* dst) {
  char* out = dst;
  for (;;) {
    const unsigned char c = static_cast<unsigned char>(*src++);
    *out++ = static_cast<char>(table[c]);
    if (c == 0) return dst;
  }
}

}  // namespace

char* DosToWin(const char* src, char* dst) { return ConvertString(TheConversions().dos_to_win, src, dst); }
char* WinToDos(const char* src, char* dst) { return ConvertString(TheConversions().win_to_dos, src, dst); }

std::string WinToDos(std::string_view win) {
  const Conversions& t = TheConversions();
  std::string dos;
  dos.reserve(win.size());
  for (const char c : win) dos += t.win_to_dos_form[static_cast<unsigned char>(c)];
  return dos;
}

int CompareWinChar(char a, char b) { return CompareChars<kFoldWin, kFoldWin>(a, b); }
int CompareDosChar(char a, char b) { return CompareChars<kFoldDos, kFoldDos>(a, b); }
int CompareWinDosChar(char win, char dos) { return CompareChars<kFoldWinToDos, kFoldDos>(win, dos); }

int StrCmpWin(const char* a, const char* b) { return CompareStrings<CompareWinChar>(a, b, false, 0); }
int StrNCmpWin(const char* a, const char* b, uint16_t count) { return CompareStrings<CompareWinChar>(a, b, true, count); }
int StrCmpDos(const char* a, const char* b) { return CompareStrings<CompareDosChar>(a, b, false, 0); }
int StrNCmpDos(const char* a, const char* b, uint16_t count) { return CompareStrings<CompareDosChar>(a, b, true, count); }
int StrCmpWinDos(const char* win, const char* dos) { return CompareStrings<CompareWinDosChar>(win, dos, false, 0); }
