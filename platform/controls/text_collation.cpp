// Case-insensitive collation of the Windows Cyrillic code page (1251), as list boxes sort
// and as lstrcmpi compares: every byte maps to one weight, so a comparison is a walk of two
// weight sequences. Weight classes, lowest first: control characters and blanks,
// punctuation and symbols, digits, Latin letters, Cyrillic letters in alphabet order (Ё
// after Е, the other Slavic letters after their nearest Russian letter). Upper and lower
// case of a letter share a weight.
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/controls.h"

namespace platform {
namespace {

// 1251 capitals in collation order; the small letter of each is folded onto it first.
constexpr unsigned char kCyrillicOrder[] = {
    0xC0, 0xC1, 0xC2, 0xC3, 0x81 /*Ѓ*/, 0xA5 /*Ґ*/, 0xC4, 0x80 /*Ђ*/, 0xC5, 0xA8 /*Ё*/,
    0xAA /*Є*/, 0xC6, 0xC7, 0xBD /*Ѕ*/, 0xC8, 0xB2 /*І*/, 0xAF /*Ї*/, 0xC9, 0xA3 /*Ј*/,
    0xCA, 0x8D /*Ќ*/, 0xCB, 0x8A /*Љ*/, 0xCC, 0xCD, 0x8C /*Њ*/, 0xCE, 0xCF, 0xD0, 0xD1,
    0xD2, 0x8E /*Ћ*/, 0xD3, 0xA1 /*Ў*/, 0xD4, 0xD5, 0xD6, 0xD7, 0x8F /*Џ*/, 0xD8, 0xD9,
    0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF};

// Small letter -> capital, for the 1251 letters outside А..я.
constexpr std::pair<unsigned char, unsigned char> kOtherCasePairs[] = {
    {0x90, 0x80}, {0x83, 0x81}, {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9D, 0x8D}, {0x9E, 0x8E},
    {0x9F, 0x8F}, {0xA2, 0xA1}, {0xBC, 0xA3}, {0xB4, 0xA5}, {0xB8, 0xA8}, {0xBA, 0xAA},
    {0xBF, 0xAF}, {0xB3, 0xB2}, {0xBE, 0xBD}};

constexpr unsigned char fold(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
  if (c >= 0xE0) return static_cast<unsigned char>(c - 0x20);
  for (auto [small, capital] : kOtherCasePairs)
    if (c == small) return capital;
  return c;
}

constexpr std::array<uint16_t, 256> make_weights() {
  std::array<uint16_t, 256> w{};
  constexpr uint16_t kBlank = 0, kSymbol = 0x100, kDigit = 0x200, kLatin = 0x300, kCyrillic = 0x400;
  for (int c = 0; c < 256; ++c) {
    auto u = static_cast<unsigned char>(c);
    if (u <= ' ') w[c] = kBlank + u;
    else if (u >= '0' && u <= '9') w[c] = kDigit + u;
    else w[c] = kSymbol + u;  // refined below for letters
  }
  for (int c = 'A'; c <= 'Z'; ++c) w[c] = static_cast<uint16_t>(kLatin + c);
  for (uint16_t i = 0; i < sizeof kCyrillicOrder; ++i) w[kCyrillicOrder[i]] = kCyrillic + i;
  for (int c = 0; c < 256; ++c) {
    auto f = fold(static_cast<unsigned char>(c));
    if (f != c) w[c] = w[f];
  }
  return w;
}

constexpr std::array<uint16_t, 256> kWeights = make_weights();

}  // namespace

int compare_nocase_1251(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  // Equal bytes weigh the same: the common start (long in a sorted list of similar lines) is
  // passed eight bytes at a time.
  size_t i = 0;
  for (uint64_t x, y; i + 8 <= n; i += 8) {
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) break;
  }
  for (; i < n; ++i) {
    int d = kWeights[static_cast<unsigned char>(a[i])] - kWeights[static_cast<unsigned char>(b[i])];
    if (d != 0) return d < 0 ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool starts_with_nocase_1251(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && compare_nocase_1251(text.substr(0, prefix.size()), prefix) == 0;
}

}  // namespace platform

extern "C" int lstrcmpi(const char* a, const char* b) {
  return platform::compare_nocase_1251(a ? a : "", b ? b : "");
}
