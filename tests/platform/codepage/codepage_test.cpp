#include <gtest/gtest.h>

#include "platform/codepage.h"

namespace {

TEST(CodePage, CyrillicLettersMapToTheirCodePageBytes) {
  // "Яя" is DF FF in 1251 and 9F EF in 866; "Ёё" is A8 B8 in 1251 and F0 F1 in 866.
  EXPECT_EQ(platform::cp1251("Яя Ёё"), std::string("\xDF\xFF \xA8\xB8"));
  EXPECT_EQ(platform::cp866("Яя Ёё"), std::string("\x9F\xEF \xF0\xF1"));
  EXPECT_EQ(platform::to_utf8(platform::CodePage::Cp866, "\x9F\xEF"), "Яя");
  EXPECT_EQ(platform::cp1251("plain ASCII\r\n"), "plain ASCII\r\n");
}

TEST(CodePage, UnmappableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(platform::cp866("a€b"), "a?b");
  // 0x98 is the one byte code page 1251 leaves without a character.
  EXPECT_EQ(platform::to_utf8(platform::CodePage::Cp1251, "a\x98" "b"), "a?b");
}

// Every byte of both code pages comes back from UTF-8 as itself (0x98 of 1251 aside), so the
// conversion to UTF-8 loses nothing, whatever it is built on.
TEST(CodePage, EveryByteRoundTripsThroughUtf8) {
  for (platform::CodePage cp : {platform::CodePage::Cp866, platform::CodePage::Cp1251}) {
    std::string all;
    for (int b = 1; b < 256; ++b)
      if (!(cp == platform::CodePage::Cp1251 && b == 0x98)) all += static_cast<char>(b);
    const std::string utf8 = platform::to_utf8(cp, all);
    EXPECT_EQ(platform::utf8_to(cp, utf8), all);
    EXPECT_EQ(platform::to_utf8(cp, std::string_view("\0x", 2)), std::string("\0x", 2));
  }
  EXPECT_EQ(platform::to_utf8(platform::CodePage::Cp866, "\xB0\xFC\xFF"), "░№\u00A0");
}

TEST(CodePage, LiteralsAreConvertedOnceAndKept) {
  const char* first = platform::cp1251_literal("Ошибка");
  EXPECT_EQ(first, platform::cp1251_literal("Ошибка"));
  EXPECT_EQ(std::string(first), platform::cp1251("Ошибка"));
}

}  // namespace
