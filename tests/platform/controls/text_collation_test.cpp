#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "platform/controls.h"

namespace {

using platform::cp1251;

int sign(int v) { return (v > 0) - (v < 0); }

TEST(TextCollation, OrdersAsTheCyrillicListBoxesDo) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"почта", "ПОЧТА", 0},        // case does not count, Cyrillic included
      {"Mail", "MAIL", 0},
      {"ёж", "ЁЖ", 0},
      {"Ежик", "Ёжик", -1},         // Ё right after Е, not before А as its byte is
      {"Ёжик", "Жук", -1},
      {"Яблоко", "zebra", 1},       // Latin before Cyrillic
      {"9", "A", -1},               // digits before letters
      {"_x", "0", -1},              // punctuation before digits
      {"ab", "abc", -1},            // a prefix first
      {"ab\tz", "abc", -1},         // a tab ends a column before any letter
      {"", "", 0},
      // lines longer than a word that start alike: the order is decided past the equal bytes
      {"13.12.2026 11:50\tИванов\tпочта", "13.12.2026 11:50\tИВАНОВ\tПОЧТА", 0},
      {"13.12.2026 11:50\tИванов\tЕжик", "13.12.2026 11:50\tИванов\tЁжик", -1},
      {"MAIL box 12345678 a", "mail BOX 12345678 b", -1},
      {"13.12.2026 11:50:00", "13.12.2026 11:50", 1},
  };
  for (const Case& c : cases) {
    std::string a = cp1251(c.a), b = cp1251(c.b);
    EXPECT_EQ(sign(platform::lstrcmpi(a.c_str(), b.c_str())), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(sign(platform::lstrcmpi(b.c_str(), a.c_str())), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(TextCollation, PrefixTestIgnoresCase) {
  EXPECT_TRUE(platform::starts_with_nocase_1251(cp1251("Иванов И."), cp1251("ИВАН")));
  EXPECT_FALSE(platform::starts_with_nocase_1251(cp1251("Ив"), cp1251("Иван")));
}

}  // namespace
