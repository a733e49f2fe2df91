/*
 * Pins the path helpers and two text scanners to fixed cases. JoinPath puts exactly one separator
 * between base and name, and keeps a trailing backslash or slash that is already there.
 * GetExtension and GetFileName split only at the last dot of the last component. DriveNumber maps
 * letters of either case to 0 to 25 and any other character to -1, and SkipBlanks passes over '='
 * as well as blanks.
 */
#include "ulmex/core/path_names.h"

#include <gtest/gtest.h>

#include <cstring>

#include "formats/text_scan.h"

namespace ulmex {
namespace {

TEST(PathNames, JoinPathAddsOneSeparator) {
  EXPECT_EQ(JoinPath("C:\\MAIL", "X"), "C:\\MAIL\\X");
  EXPECT_EQ(JoinPath("C:\\MAIL\\", "X"), "C:\\MAIL\\X");
  EXPECT_EQ(JoinPath("C:/MAIL/", "X"), "C:/MAIL/X");
  EXPECT_EQ(JoinPath("F:\\POST", ""), "F:\\POST\\");
  EXPECT_EQ(JoinPath("", "X"), "X");
}

TEST(PathNames, MailFilName) { EXPECT_EQ(MailFilName("F:\\POST", "000042"), "F:\\POST\\MAILFIL\\m000042.fil"); }

TEST(PathNames, ExtensionAndFileName) {
  struct Case {
    const char* path;
    const char* extension;
    const char* name;
    const char* name_with_extension;
  } cases[] = {
      {"C:\\DIR\\FILE.TXT", "TXT", "FILE", "FILE.TXT"},
      {"C:\\DIR.X\\FILE", " ", "FILE", "FILE"},
      {"FILE.TAR.GZ", "GZ", "FILE.TAR", "FILE.TAR.GZ"},
      {"C:\\DIR\\", " ", "", ""},
      {"C:", " ", "", ""},
      {"C:NAME.DOC", "DOC", "NAME", "NAME.DOC"},
      {"a/b/c.dat", "dat", "c", "c.dat"},
  };
  // Without an extension GetExtension gives a single blank. A drive's colon ends the directory
  // part as a separator does, so C:NAME.DOC names NAME.DOC and a bare C: names nothing.
  for (const Case& c : cases) {
    EXPECT_EQ(GetExtension(c.path), c.extension) << c.path;
    EXPECT_EQ(GetFileName(c.path, false), c.name) << c.path;
    EXPECT_EQ(GetFileName(c.path, true), c.name_with_extension) << c.path;
  }
}

TEST(PathNames, DriveNumber) {
  EXPECT_EQ(DriveNumber('A'), 0);
  EXPECT_EQ(DriveNumber('z'), 25);
  EXPECT_EQ(DriveNumber('F'), 5);
  EXPECT_EQ(DriveNumber('1'), -1);
  EXPECT_EQ(DriveNumber('\\'), -1);
}

TEST(TextScan, SkipBlanksAndTrimRight) {
  EXPECT_STREQ(SkipBlanks(" = \tAAA "), "AAA ");
  EXPECT_STREQ(SkipBlanks(""), "");
  char text[] = "NAME \t\n \n";
  EXPECT_STREQ(TrimRight(text), "NAME");
  char blanks[] = "  \t";
  EXPECT_STREQ(TrimRight(blanks), "");
  char inner[] = "A B\r";  // a carriage return is not trimmed
  EXPECT_STREQ(TrimRight(inner), "A B\r");
}

}  // namespace
}  // namespace ulmex
