// Names taken from a letter become part of a path only as plain names.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ulmex/envelopes/envelope_names.h"
#include "ulmex/envelopes/mail_files.h"

namespace {

using envelopes::PlainName;

// Check and From must agree on every case; any slash or backslash, a drive colon, an empty name or
// a ".." anywhere is refused, while blanks and Cyrillic letters pass.
TEST(PlainNames, OnlyANameThatStaysInItsDirectoryIsPlain) {
  struct Case {
    std::string name;
    bool plain;
  };
  const Case cases[] = {
      {"M000001.FIL", true}, {"ОТЧЁТ.TXT", true},  {"a name with blanks.txt", true}, {"IVANOV", true},
      {"", false},           {"..", false},        {"..\\MAIL.BOX", false},          {"A\\B", false},
      {"A/B", false},        {"C:MAIL.BOX", false}, {"X..Y", false},                 {"\\", false},
  };
  for (const Case& c : cases) {
    const std::optional<PlainName> checked = PlainName::Check(c.name, "file");
    EXPECT_EQ(checked.has_value(), c.plain) << '"' << c.name << '"';
    EXPECT_EQ(PlainName::From(c.name).has_value(), c.plain) << '"' << c.name << '"';
    if (checked) {
      // An accepted name keeps its text unchanged.
      EXPECT_EQ(checked->text(), c.name);
    }
  }
}

TEST(PlainNames, JoinsKeepTheNameInTheDirectory) {
  // IsPlainName works in a static_assert, so it is usable at compile time.
  static_assert(envelopes::IsPlainName("MAIL.BOX") && !envelopes::IsPlainName("..\\MAIL.BOX"));
  const std::optional<PlainName> owner = PlainName::Check("PETROV", "box");
  ASSERT_TRUE(owner);
  // BoxFile adds ".BOX"; JoinName puts one backslash between directory and name, none extra when
  // the directory already ends in one.
  EXPECT_EQ(envelopes::JoinName("F:\\MAIL", owner->BoxFile()), "F:\\MAIL\\PETROV.BOX");
  EXPECT_EQ(envelopes::JoinName("F:\\MAIL\\", "MAIL.BOX"), "F:\\MAIL\\MAIL.BOX");
  const std::optional<PlainName> number = PlainName::Check("000042", "stored file");
  ASSERT_TRUE(number);
  // A stored-file number becomes MAILFIL\m<number>.fil under the directory.
  EXPECT_EQ(envelopes::StoredFilePathIn("F:\\MAIL", *number), "F:\\MAIL\\MAILFIL\\m000042.fil");
}

}  // namespace
