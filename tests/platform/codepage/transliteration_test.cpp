// Characters the DOS code page lacks in their common form; what the code page holds stays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/transliteration.h"

namespace {

using platform::transliterate_for_dos;

TEST(Transliteration, CommonFormsAndWhatIsLeft) {
  struct Case {
    const char* text;
    const char* expected;
    std::vector<std::string> lacking;
  } cases[] = {
      {"Привет — тема «Ёж» №5", "Привет - тема \"Ёж\" №5", {}},
      {"a–b ‒ c ― d −1", "a-b - c - d -1", {}},
      {"„Ja“ “yes” ‘one’ ‚x‛", "\"Ja\" \"yes\" 'one' 'x'", {}},
      {"Итак…", "Итак...", {}},
      {"Müller, café, Straße, Ærø", "Muller, cafe, Strasse, AEro", {}},
      {"Іван, ґанок, Їжак, Єва, Ўсё", "Iван, ганок, Їжак, Єва, Ўсё", {}},
      {"10\u202F€, 5\u2009kg, x\u00ADy, \uFEFFz\u200B", "10 EUR, 5 kg, xy, z", {}},
      // Characters the code page holds are never replaced: the no-break space, "№", "°".
      {"a\u00A0b № 5°", "a\u00A0b № 5°", {}},
      // Nothing to say it with: kept (the code page makes it "?"), named once each.
      {"日本 ☺ 日", "日本 ☺ 日", {"日", "本", "☺"}},
      {"plain ASCII\r\n", "plain ASCII\r\n", {}},
      // Bytes that are not UTF-8 pass as they are.
      {"a\xFF\xC3", "a\xFF\xC3", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lacking;
    EXPECT_EQ(transliterate_for_dos(c.text, &lacking), c.expected) << c.text;
    EXPECT_EQ(lacking, c.lacking) << c.text;
  }
  // The result is what the code page carries: only what was listed becomes "?".
  EXPECT_EQ(platform::to_utf8(platform::CodePage::Cp866, platform::cp866(transliterate_for_dos("«Ёж» — 日"))),
            "\"Ёж\" - ?");
}

// Every form is something the code page can carry, or the table would turn one "?" into another.
TEST(Transliteration, EveryFormIsInTheCodePage) {
  for (char32_t c = 0x80; c < 0x10000; ++c) {
    const auto form = platform::common_form(c);
    if (!form) continue;
    EXPECT_FALSE(platform::dos_code_page_holds(c)) << "U+" << std::hex << static_cast<unsigned>(c) << " needs no form";
    EXPECT_EQ(platform::to_utf8(platform::CodePage::Cp866, platform::cp866(*form)), *form)
        << "U+" << std::hex << static_cast<unsigned>(c);
  }
}

}  // namespace
