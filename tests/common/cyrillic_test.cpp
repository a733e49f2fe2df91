#include <gtest/gtest.h>

#include <string>

#include "common/cyrillic.h"
#include "platform/codepage.h"

namespace {

using platform::CodePage;

std::string Utf8Of(char32_t letter) {
  std::string s;
  s += static_cast<char>(0xC0 | (letter >> 6));
  s += static_cast<char>(0x80 | (letter & 0x3F));
  return s;
}

unsigned char ByteIn(CodePage cp, char32_t letter) {
  const std::string bytes = platform::utf8_to(cp, Utf8Of(letter));
  EXPECT_EQ(bytes.size(), 1u);
  return static_cast<unsigned char>(bytes[0]);
}

std::string Convert(char* (*fn)(const char*, char*), const std::string& in) {
  std::string out(in.size() + 1, '\x7F');
  fn(in.c_str(), out.data());
  EXPECT_EQ(out.back(), '\0');
  out.pop_back();
  return out;
}

// А..я are U+0410..U+044F: the conversion tables must agree with iconv on each of them.
TEST(Cyrillic, ConversionAgreesWithIconvOverEveryLetter) {
  for (char32_t letter = 0x410; letter <= 0x44F; ++letter) {
    const std::string dos(1, static_cast<char>(ByteIn(CodePage::Cp866, letter)));
    const std::string win(1, static_cast<char>(ByteIn(CodePage::Cp1251, letter)));
    EXPECT_EQ(Convert(DosToWin, dos), win) << "U+" << std::hex << static_cast<unsigned>(letter);
    EXPECT_EQ(Convert(WinToDos, win), dos) << "U+" << std::hex << static_cast<unsigned>(letter);
  }
}

// Every character the two code pages share converts, both ways (iconv says which they share):
// Ё ё Є є Ї ї Ў ў № ° · ¤ and the no-break space as well as the letters; ASCII passes unchanged.
TEST(Cyrillic, EveryCharacterBothCodePagesHoldConverts) {
  int shared = 0;
  for (int b = 1; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    if (b < 0x80) {
      EXPECT_EQ(Convert(DosToWin, one), one) << b;
      EXPECT_EQ(Convert(WinToDos, one), one) << b;
      continue;
    }
    const std::string as_win = platform::cp1251(platform::to_utf8(CodePage::Cp866, one));
    if (as_win != "?") {
      ++shared;
      EXPECT_EQ(Convert(DosToWin, one), as_win) << "866 byte " << b;
      EXPECT_EQ(Convert(WinToDos, as_win), one) << "866 byte " << b;
    }
  }
  EXPECT_EQ(shared, 64 + 8 + 5);  // А..я, Ё ё Є є Ї ї Ў ў, and № ° · ¤ no-break space
  EXPECT_EQ(Convert(DosToWin, platform::cp866("Ёлка ёж №5 ¤")), platform::cp1251("Ёлка ёж №5 ¤"));
  EXPECT_EQ(WinToDos(platform::cp1251("Ёлка ёж №5")), platform::cp866("Ёлка ёж №5"));
}

// A character one code page lacks takes a form the other holds: in 1251 -> 866 the common
// form the command-line client uses, in 866 -> 1251 a look-alike of the pseudo-graphics.
TEST(Cyrillic, CharactersOnePageLacksTakeAFormTheOtherHolds) {
  const struct {
    const char* win;       // UTF-8 of the 1251 text
    const char* dos;       // UTF-8 of what the string form gives in 866
    const char* dos_byte;  // and the one-byte-for-one form
  } to_dos[] = {
      {"Отчёт — «итог»", "Отчёт - \"итог\"", "Отчёт - \"итог\""},
      {"‘a’ “b” – „c“", "'a' \"b\" - \"c\"", "'a' \"b\" - \"c\""},
      {"Итак…", "Итак...", "Итак?"},
      {"© ® ™ €", "(C) (R) (TM) EUR", "? ? ? ?"},
      {"Ґанок і", "Ганок i", "Ганок i"},
      {"Ђ", "?", "?"},
  };
  for (const auto& c : to_dos) {
    const std::string win = platform::cp1251(c.win);
    EXPECT_EQ(platform::to_utf8(CodePage::Cp866, WinToDos(win)), c.dos) << c.win;
    EXPECT_EQ(platform::to_utf8(CodePage::Cp866, Convert(WinToDos, win)), c.dos_byte) << c.win;
  }
  const struct {
    const char* dos;
    const char* win;
  } to_win[] = {
      {"┌─┐│└┘", "+-+|++"}, {"║═╬", "|-+"}, {"░▒▓█▄▀■", "#######"}, {"∙√", "·V"}, {"Т═ест", "Т-ест"},
  };
  for (const auto& c : to_win)
    EXPECT_EQ(platform::to_utf8(CodePage::Cp1251, Convert(DosToWin, platform::cp866(c.dos))), c.win) << c.dos;
}

TEST(Cyrillic, ConvertsInPlace) {
  std::string text = platform::cp866("Почта 1995");
  DosToWin(text.data(), text.data());
  EXPECT_EQ(text, platform::cp1251("Почта 1995"));
  WinToDos(text.data(), text.data());
  EXPECT_EQ(text, platform::cp866("Почта 1995"));
  // The one-byte-for-one forms keep the length in place too.
  text = platform::cp1251("«Ёж»…");
  WinToDos(text.data(), text.data());
  EXPECT_EQ(text, platform::cp866("\"Ёж\"?"));
}

// Small and capital forms of every letter (from iconv) compare equal in each code page and
// across them; different letters never do.
TEST(Cyrillic, CaseFoldingAgreesWithIconvOverEveryLetter) {
  for (char32_t cap = 0x410; cap <= 0x42F; ++cap) {
    const char32_t small = cap + 0x20;
    const char dc = static_cast<char>(ByteIn(CodePage::Cp866, cap)), ds = static_cast<char>(ByteIn(CodePage::Cp866, small));
    const char wc = static_cast<char>(ByteIn(CodePage::Cp1251, cap)), ws = static_cast<char>(ByteIn(CodePage::Cp1251, small));
    EXPECT_EQ(CompareDosChar(ds, dc), 0);
    EXPECT_EQ(CompareWinChar(ws, wc), 0);
    EXPECT_EQ(CompareWinDosChar(ws, dc), 0);
    EXPECT_EQ(CompareWinDosChar(wc, ds), 0);
    if (cap < 0x42F) {
      const char next_dos = static_cast<char>(ByteIn(CodePage::Cp866, cap + 1));
      EXPECT_EQ(CompareDosChar(ds, next_dos), -1);
      EXPECT_EQ(CompareWinDosChar(ws, next_dos), -1);
    }
  }
  for (char c = 'a'; c <= 'z'; ++c) {
    EXPECT_EQ(CompareWinChar(c, static_cast<char>(c - 0x20)), 0);
    EXPECT_EQ(CompareDosChar(c, static_cast<char>(c - 0x20)), 0);
    EXPECT_EQ(CompareWinDosChar(c, static_cast<char>(c - 0x20)), 0);
  }
  // Ё and ё are not folded.
  EXPECT_NE(CompareWinChar(platform::cp1251("Ё")[0], platform::cp1251("ё")[0]), 0);
  EXPECT_NE(CompareDosChar(platform::cp866("Ё")[0], platform::cp866("ё")[0]), 0);
}

TEST(Cyrillic, StringComparisons) {
  const std::string win_small = platform::cp1251("почта"), win_caps = platform::cp1251("ПОЧТА");
  const std::string dos_small = platform::cp866("почта"), dos_caps = platform::cp866("ПОЧТА");
  EXPECT_EQ(StrCmpDos(dos_small.c_str(), dos_caps.c_str()), 0);
  EXPECT_EQ(StrCmpWin(win_small.c_str(), win_caps.c_str()), 0);
  EXPECT_EQ(StrCmpWinDos(win_small.c_str(), dos_caps.c_str()), 0);
  EXPECT_NE(StrCmpWin(platform::cp1251("ЁЛКА").c_str(), platform::cp1251("ёлка").c_str()), 0);

  struct Case { const char* a; const char* b; int expected; };
  const Case cases[] = {
      {"abc", "ABC", 0}, {"abc", "abd", -1}, {"abd", "ABC", 1},
      {"ab", "abc", -1}, {"abc", "ab", 1}, {"", "", 0}, {"", "a", -1},
      {nullptr, "a", 1}, {"a", nullptr, -1}, {nullptr, nullptr, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrCmpWin(c.a, c.b), c.expected) << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
    EXPECT_EQ(StrCmpDos(c.a, c.b), c.expected);
    EXPECT_EQ(StrCmpWinDos(c.a, c.b), c.expected);
  }
  const char* same = "x";
  EXPECT_EQ(StrCmpWin(same, same), 0);
}

TEST(Cyrillic, CountedComparisonsStopAfterCount) {
  const std::string a = platform::cp866("ПОЧта"), b = platform::cp866("почТЫ");
  EXPECT_EQ(StrNCmpDos(a.c_str(), b.c_str(), 3), 0);
  EXPECT_NE(StrNCmpDos(a.c_str(), b.c_str(), 5), 0);
  EXPECT_EQ(StrNCmpDos(a.c_str(), b.c_str(), 0), 0);
  EXPECT_EQ(StrNCmpWin("ab", "abc", 2), 0);
  EXPECT_EQ(StrNCmpWin("ab", "abc", 3), -1);
  EXPECT_EQ(StrNCmpWin(nullptr, "a", 0), 1);
}

}  // namespace
