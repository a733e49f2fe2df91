// DOS names in code page 866 and the UTF-8 names the host keeps: a Cyrillic name made
// through a DOS path is readable on the host, a host name is listed and reached in the
// code page (letter case aside, Cyrillic included), and a name the code page cannot hold
// gets a readable substitute that still reaches its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/machine_root.h"
#include "platform/codepage.h"
#include "platform/dos_errors.h"
#include "platform/dos_files.h"
#include "platform/dos_paths.h"

namespace {

using platform::cp866;
using platform::resolve_dos_path;
namespace fs = std::filesystem;

std::vector<std::string> Search(const std::string& pattern) {
  std::vector<std::string> names;
  platform::ffblk b{};
  for (int r = platform::findfirst(pattern.c_str(), &b, 0); r == 0; r = platform::findnext(&b)) names.push_back(b.ff_name);
  return names;
}

std::string ReadThrough(const std::string& dos_path) {
  const int handle = platform::open(dos_path.c_str(), O_RDONLY);
  if (handle < 0) return "<not opened>";
  char buffer[64];
  const int got = platform::read(handle, buffer, sizeof buffer);
  platform::close(handle);
  return std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0);
}

TEST(DosHostNames, ACyrillicDosNameIsAUtf8HostName) {
  MachineRoot root;
  ASSERT_EQ(platform::mkdir(("C:\\" + cp866("Почта")).c_str()), 0);
  const std::string file = "C:\\" + cp866("Почта\\Отчёт за май.txt");
  const int handle = platform::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL);
  ASSERT_GE(handle, 0);
  ASSERT_EQ(platform::write(handle, "май", 6), 6);
  platform::close(handle);
  EXPECT_TRUE(fs::is_regular_file(root.c() + "/Почта/Отчёт за май.txt"));

  // Found again in any letter case, ё and Ё included; the canonical path has the name as
  // the host keeps it, in the code page.
  for (const char* spelling : {"ПОЧТА\\ОТЧЁТ ЗА МАЙ.TXT", "почта\\отчёт за май.TXT", "Почта\\ОтЧёТ За Май.txt"}) {
    const platform::ResolvedPath r = resolve_dos_path("C:\\" + cp866(spelling));
    EXPECT_TRUE(r.exists) << spelling;
    EXPECT_EQ(r.host, root.c() + "/Почта/Отчёт за май.txt") << spelling;
    EXPECT_EQ(r.dos, file) << spelling;
  }
  // Other letters stay other letters: е is not ё, and и is not й.
  EXPECT_FALSE(resolve_dos_path("C:\\" + cp866("ПОЧТА\\ОТЧЕТ ЗА МАЙ.TXT")).exists);
  EXPECT_FALSE(resolve_dos_path("C:\\" + cp866("ПОЧТА\\ОТЧЁТ ЗА МАИ.TXT")).exists);
  EXPECT_EQ(ReadThrough("C:\\" + cp866("ПОЧТА\\ОТЧЁТ ЗА МАЙ.TXT")), "май");
  EXPECT_EQ(platform::host_to_dos(root.c() + "/Почта/Отчёт за май.txt"), file);

  // A rename that changes only the letter case gives the host the new spelling.
  ASSERT_EQ(platform::rename(file.c_str(), ("C:\\" + cp866("почта\\ОТЧЁТ.TXT")).c_str()), 0);
  EXPECT_TRUE(fs::is_regular_file(root.c() + "/Почта/ОТЧЁТ.TXT"));
  ASSERT_EQ(platform::rename(("C:\\" + cp866("почта\\ОТЧЁТ.TXT")).c_str(), ("C:\\" + cp866("почта\\отчёт.txt")).c_str()), 0);
  EXPECT_TRUE(fs::is_regular_file(root.c() + "/Почта/отчёт.txt"));
  EXPECT_FALSE(fs::exists(root.c() + "/Почта/ОТЧЁТ.TXT"));
}

TEST(DosHostNames, HostNamesAreListedAndReachedInTheCodePage) {
  MachineRoot root;
  struct Case {
    const char* host;      // as the host keeps it
    std::string dos;       // as DOS sees it
  } cases[] = {
      {"plain.TXT", "plain.TXT"},                            // ASCII: the same on both sides
      {"Ёлка.doc", cp866("Ёлка.doc")},
      {"日本.txt", "__.txt"},                                // nothing to say it with
      {"«Ёж» — №5.txt", cp866("_Ёж_ - №5.txt")},             // quotes are no name characters
      {"Müller…x.txt", cp866("Muller...x.txt")},
  };
  for (const Case& c : cases) root.write(std::string("c/in/") + c.host, c.host);
  // A name that is not UTF-8 (bytes of another code page) is its own DOS name.
  const std::string foreign = platform::cp1251("Счёт") + ".txt";
  root.write("c/in/" + foreign, "foreign");

  std::vector<std::string> expected = {foreign};
  for (const Case& c : cases) expected.push_back(c.dos);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Search("C:\\IN\\*.*"), expected);
  EXPECT_EQ(Search("C:\\IN\\" + cp866("ёл*.*")), std::vector<std::string>{cp866("Ёлка.doc")});

  for (const Case& c : cases) {
    EXPECT_EQ(ReadThrough("C:\\IN\\" + c.dos), c.host) << c.host;
    EXPECT_EQ(platform::host_to_dos(root.c() + "/in/" + c.host), "C:\\in\\" + c.dos) << c.host;
  }
  EXPECT_EQ(ReadThrough("C:\\IN\\" + foreign), "foreign");
  EXPECT_EQ(platform::host_to_dos(root.c() + "/in/" + foreign), "C:\\in\\" + foreign);

  // A directory whose name the code page cannot hold is passed through the same way.
  root.write("c/東京/MAIL.BOX", "box");
  EXPECT_EQ(platform::host_to_dos(root.c() + "/東京/MAIL.BOX"), "C:\\__\\MAIL.BOX");
  EXPECT_EQ(ReadThrough("C:\\__\\mail.box"), "box");
  ASSERT_EQ(platform::chdir("C:\\__"), 0);
  char dir[MAXDIR];
  ASSERT_EQ(platform::getcurdir(3, dir), 0);
  EXPECT_STREQ(dir, "__");
}

TEST(DosHostNames, AnExactNameWinsOverASubstitute) {
  MachineRoot root;
  root.write("c/__.txt", "exact");
  root.write("c/日本.txt", "substituted");
  EXPECT_EQ(ReadThrough("C:\\__.TXT"), "exact");
  // Two substitutes that agree: the smallest host name, every time.
  root.write("c/b/中国.txt", "china");
  root.write("c/b/日本.txt", "japan");
  EXPECT_EQ(ReadThrough("C:\\B\\__.TXT"), "china");
}

// Bytes of a DOS name can also read as UTF-8 ("╥е" in code page 866 is D2 A5, which is "ҥ" in
// UTF-8): the host file "Aҥ.txt" is "A_.txt" to DOS and must not answer to "A╥е.txt", whose
// own host name is "A╥е.txt".
TEST(DosHostNames, DosBytesThatReadAsUtf8AreNotTakenForAHostName) {
  MachineRoot root;
  root.write("c/Aҥ.txt", "other");
  const std::string name = "C:\\" + cp866("A╥е.txt");
  ASSERT_EQ(name.substr(4, 2), "\xD2\xA5");
  const platform::ResolvedPath r = resolve_dos_path(name);
  EXPECT_FALSE(r.exists);
  EXPECT_EQ(r.host, root.c() + "/A╥е.txt");
  EXPECT_EQ(ReadThrough(name), "<not opened>");
  EXPECT_EQ(ReadThrough("C:\\A_.TXT"), "other");
}

}  // namespace
