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
}

TEST(CodePage, LiteralsAreConvertedOnceAndKept) {
  const char* first = platform::cp1251_literal("Ошибка");
  EXPECT_EQ(first, platform::cp1251_literal("Ошибка"));
  EXPECT_EQ(std::string(first), platform::cp1251("Ошибка"));
}

}  // namespace
