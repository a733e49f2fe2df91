/*
 * Tests the profile layer, which reads and writes INI-style files addressed by DOS paths inside a
 * fresh machine root, including the WIN.INI forms. The fixture helpers turn drive C paths into
 * host paths and write raw bytes. read_host reads a file back, so written files are compared byte
 * for byte, line ends included. sample() supplies one file with mixed line ends, stray lines, a
 * repeated section and code page 1251 names, shared by the reading tests. Later tests cover
 * refused edits, replacement that keeps mode and owner, symbolic links, threads writing at once,
 * and changes made by child processes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/machine_root.h"
#include "platform/codepage.h"
#include "platform/profile.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

// Binary mode keeps CR LF intact; a missing file reads as an empty string.
std::string read_host(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class ProfileTest : public ::testing::Test {
 protected:
  // Spelled in upper case so that a lower-case win.ini written by the test can be told apart from
  // a second file.
  std::string win_ini() const { return root_.c() + "/WINDOWS/WIN.INI"; }
  std::string ini(const std::string& rel) const { return root_.c() + "/" + rel; }
  // Creates missing parent directories and writes the bytes unchanged, replacing any earlier
  // content.
  void put(const std::string& host, const std::string& bytes) const {
    fs::create_directories(fs::path(host).parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
  }
  MachineRoot root_;
};

// A file with comments, LF and CR LF lines, blanks around names, a repeated section and
// Cyrillic names in code page 1251.
std::string sample() {
  return "; settings\r\n"
         "stray=before any section\r\n"
         "[Mail]\r\n"
         "  Name = ivanov  \r\n"
         "empty=\r\n"
         "Count=12abc\n"
         "neg=-5\n"
         "name=second\n"
         "no equals sign here\n"
         "[mail]\n"
         "Other=x\n"
         "[" + cp1251("Пример") + "]\n" + cp1251("Ключ") + "=" + cp1251("значение") + "\n";
}

// The size counts the terminating zero, so size 4 gives "iva" and returns 3, size 1 gives "", and
// a default is cut the same way ("long default" at 5 gives "long"). The return value is the length
// copied. Blanks around names and values are trimmed.
TEST_F(ProfileTest, StringReadsFollowThePlatformsRules) {
  put(ini("DATA/SAMPLE.INI"), sample());
  struct Case {
    const char* section;
    std::string key;
    const char* default_value;
    int size;
    std::string expected;
  } cases[] = {
      {"Mail", "Name", "d", 64, "ivanov"},
      {"MAIL", "nAmE", "d", 64, "ivanov"},           // case; the first of two keys counts
      {"Mail", "empty", "d", 64, ""},                // an empty value is a value
      {"Mail", "missing", "dflt", 64, "dflt"},
      {"Mail", "missing", nullptr, 64, ""},
      {"Mail", "Other", "d", 64, "d"},               // only the first [Mail] counts
      {"Nosuch", "Name", "d", 64, "d"},
      {"Mail", "stray", "d", 64, "d"},               // keys before any section belong to none
      {"Mail", "Name", "d", 4, "iva"},               // cut to size - 1
      {"Mail", "Name", "d", 1, ""},
      {"Nosuch", "x", "long default", 5, "long"},
      {cp1251_literal("пример"), cp1251("КЛЮЧ"), "d", 64, cp1251("значение")},
  };
  for (const Case& c : cases) {
    char buf[64];
    // Filling with '#' shows any byte the call wrote beyond what was expected.
    std::memset(buf, '#', sizeof buf);
    int n = GetPrivateProfileString(c.section, c.key.c_str(), c.default_value, buf, c.size, "C:\\data\\sample.ini");
    EXPECT_EQ(std::string(buf), c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(n, static_cast<int>(c.expected.size())) << c.section << "/" << c.key;
  }
  char buf[8] = "#######";
  // A missing file and an unmapped drive both give the default and its length.
  EXPECT_EQ(GetPrivateProfileString("Mail", "Name", "dflt", buf, 8, "C:\\DATA\\MISSING.INI"), 4);
  EXPECT_STREQ(buf, "dflt");
  EXPECT_EQ(GetPrivateProfileString("Mail", "Name", "dflt", buf, 8, "Q:\\UNMAPPED.INI"), 4);
  EXPECT_EQ(GetPrivateProfileString("Mail", "Name", "dflt", buf, 0, "C:\\DATA\\SAMPLE.INI"), 0);
  EXPECT_STREQ(buf, "dflt");  // a size of 0 writes nothing
}

// A null section lists the section names and a null key lists the keys of the section. Each name
// is zero-terminated, with one more zero at the end, and the count leaves out that last zero.
// Repeated sections and keys and lines without '=' are not listed, so the keys give
// 4+1+5+1+5+1+3+1 = 21.
TEST_F(ProfileTest, NullSectionOrKeyListsNames) {
  put(ini("DATA/SAMPLE.INI"), sample());
  const char* file = "C:\\DATA\\SAMPLE.INI";
  struct Case {
    const char* section;
    int size;
    std::string expected;  // including the final zero(s)
    int count;
  } cases[] = {
      {nullptr, 64, std::string("Mail\0", 5) + cp1251("Пример") + std::string("\0\0", 2), 12},
      {"mail", 64, std::string("Name\0empty\0Count\0neg\0\0", 22), 21},
      {"mail", 8, std::string("Name\0e\0\0", 8), 6},  // cut: two zeros at the end of the buffer
      {"nosuch", 64, std::string("\0\0", 2), 0},
  };
  for (const Case& c : cases) {
    char buf[64];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(GetPrivateProfileString(c.section, nullptr, "ignored", buf, c.size, file), c.count);
    EXPECT_EQ(std::string(buf, c.expected.size()), c.expected) << (c.section ? c.section : "(sections)");
  }
  char buf[4];
  EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "", buf, 4, "C:\\DATA\\MISSING.INI"), 0);
  EXPECT_EQ(std::string(buf, 2), std::string("\0\0", 2));
}

TEST_F(ProfileTest, IntegersAreTheLeadingDigits) {
  put(ini("DATA/SAMPLE.INI"), sample() + "[Num]\nbig=4096\nblank=  77  \n");
  const char* file = "C:\\DATA\\SAMPLE.INI";
  // Only leading decimal digits count: "12abc" is 12, while "-5", a non-numeric value and an empty
  // value are 0, not the default.
  EXPECT_EQ(GetPrivateProfileInt("Mail", "Count", 5, file), 12u);
  EXPECT_EQ(GetPrivateProfileInt("Mail", "neg", 5, file), 0u);
  EXPECT_EQ(GetPrivateProfileInt("Mail", "Name", 5, file), 0u);
  EXPECT_EQ(GetPrivateProfileInt("Mail", "empty", 5, file), 0u);
  EXPECT_EQ(GetPrivateProfileInt("Num", "big", 5, file), 4096u);
  EXPECT_EQ(GetPrivateProfileInt("Num", "blank", 5, file), 77u);
  EXPECT_EQ(GetPrivateProfileInt("Mail", "missing", 5, file), 5u);
  EXPECT_EQ(GetPrivateProfileInt("Mail", "Count", 5, "C:\\DATA\\MISSING.INI"), 5u);
  // A default of -1 comes back as the UINT with all bits set.
  EXPECT_EQ(GetPrivateProfileInt("Mail", "missing", -1, file), static_cast<UINT>(-1));
}

// Replacing writes the line as key=value with the key's existing spelling and keeps its line end.
// A new key goes after the section's last non-blank line. Appending to a last section without a
// final newline adds CR LF first. A new section follows a blank line. Deleting a section removes
// everything up to the next header, and writing the same value changes nothing.
TEST_F(ProfileTest, WritesEditOneLineAndKeepTheRestByteForByte) {
  const std::string before = "; head\r\n[A]\r\nx = 1\r\nodd line\n; c\n\r\n[B]\ny=2";
  struct Case {
    const char* what;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
  } cases[] = {
      {"replace", "a", "X", "9", "; head\r\n[A]\r\nx=9\r\nodd line\n; c\n\r\n[B]\ny=2"},
      {"add key", "A", "z", "3", "; head\r\n[A]\r\nx = 1\r\nodd line\n; c\nz=3\r\n\r\n[B]\ny=2"},
      {"add to last", "B", "q", "4", "; head\r\n[A]\r\nx = 1\r\nodd line\n; c\n\r\n[B]\ny=2\r\nq=4\r\n"},
      {"add section", "C", "k", " v ", before + "\r\n\r\n[C]\r\nk= v \r\n"},
      {"delete key", "A", "x", nullptr, "; head\r\n[A]\r\nodd line\n; c\n\r\n[B]\ny=2"},
      {"delete section", "A", nullptr, nullptr, "; head\r\n[B]\ny=2"},
      {"delete last", "b", nullptr, nullptr, "; head\r\n[A]\r\nx = 1\r\nodd line\n; c\n\r\n"},
      {"delete missing key", "A", "nokey", nullptr, before},
      {"delete missing section", "Z", nullptr, nullptr, before},
      {"same value", "A", "x", "1", before},
  };
  for (const Case& c : cases) {
    // Each case starts from the same bytes, because every write changes the file.
    put(ini("T.INI"), before);
    EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, "C:\\T.INI")) << c.what;
    EXPECT_EQ(read_host(ini("T.INI")), c.after) << c.what;
  }
}

TEST_F(ProfileTest, WritingCreatesTheFileAndReadsBack) {
  // A bare file name is placed in C:\WINDOWS, and the host file keeps the case of the first write;
  // later names in another case find the same file.
  ASSERT_TRUE(WritePrivateProfileString("QZWMail", "Host", "", "qzwmail.ini"));
  ASSERT_TRUE(WritePrivateProfileString("QZWMail", "Name", "ivanov", "QZWMAIL.INI"));
  ASSERT_TRUE(WritePrivateProfileString("ArcParam", "ARC", "0", "C:\\WINDOWS\\qzwmail.ini"));
  EXPECT_EQ(read_host(root_.c() + "/WINDOWS/qzwmail.ini"), "[QZWMail]\r\nHost=\r\nName=ivanov\r\n\r\n[ArcParam]\r\nARC=0\r\n");
  char buf[32];
  EXPECT_EQ(GetPrivateProfileString("qzwmail", "name", "", buf, sizeof buf, "qzwmail.ini"), 6);
  EXPECT_STREQ(buf, "ivanov");

  // Deleting from a file that does not exist creates nothing.
  EXPECT_TRUE(WritePrivateProfileString("S", "k", nullptr, "C:\\NEW.INI"));
  EXPECT_TRUE(WritePrivateProfileString("S", nullptr, nullptr, "C:\\NEW.INI"));
  EXPECT_FALSE(fs::exists(ini("NEW.INI")));
  // No directory, no file.
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", "C:\\NODIR\\NEW.INI"));
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", "C:\\WINDOWS"));
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", nullptr));
}

TEST_F(ProfileTest, WinIniIsInTheWindowsDirectoryWhateverTheCaseOfItsName) {
  put(root_.c() + "/WINDOWS/win.ini", "[QZWMail]\r\nMailINI=C:\\MAIL\r\n");
  char buf[32];
  // Without a file argument, the lower-case win.ini in the Windows directory is still found.
  EXPECT_EQ(GetProfileString("qzwmail", "MAILINI", "", buf, sizeof buf), 7);
  EXPECT_STREQ(buf, "C:\\MAIL");
  ASSERT_TRUE(WriteProfileString("QZWMail", "QZDFLOWDIR", "C:\\FLOW\\"));
  EXPECT_EQ(read_host(root_.c() + "/WINDOWS/win.ini"), "[QZWMail]\r\nMailINI=C:\\MAIL\r\nQZDFLOWDIR=C:\\FLOW\\\r\n");
  // The write went into the existing lower-case file, not a new upper-case one.
  EXPECT_FALSE(fs::exists(win_ini()));
  EXPECT_EQ(GetProfileInt("QZWMail", "none", 3), 3u);
}

// Each case would leave text that reads back differently: a line break in a value or section, ']'
// in a section, '=' in a key, or a key that is blank or starts with ';' or '[' after blanks. Even
// a delete is refused, and the file is left as it was.
TEST_F(ProfileTest, ChangesThatWouldNotReadBackAreRefused) {
  const std::string before = "[A]\r\nk=v\r\n";
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"A", "k", "two\r\n[Evil]\r\nx=1"}, {"A", "k", "line\nbreak"}, {"A\n", "k", "v"}, {"A]x", "k", "v"},
      {"A", "a=b", "v"},                  {"A", ";k", "v"},          {"A", "  [k", "v"}, {"A", "  ", "v"},
      {"A", "k\r", nullptr},
  };
  for (const Case& c : cases) {
    put(ini("T.INI"), before);
    EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, "C:\\T.INI")) << c.section << "/" << c.key;
    EXPECT_EQ(read_host(ini("T.INI")), before);
  }
}

TEST_F(ProfileTest, ReplacementIsAtomicKeepsPermissionsAndLeavesNoTemporaryFile) {
  put(ini("CFG/T.INI"), "[A]\r\nk=v\r\n");
  ::chmod(ini("CFG/T.INI").c_str(), 0640);
  // Each write replaces the file; afterwards only T.INI is left in the directory, with mode 0640
  // unchanged.
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(WritePrivateProfileString("A", ("k" + std::to_string(i)).c_str(), "x", "C:\\CFG\\T.INI"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(ini("CFG"))) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"T.INI"});
  struct stat st{};
  ASSERT_EQ(::stat(ini("CFG/T.INI").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // A read-only profile is not replaced.
  ::chmod(ini("CFG/T.INI").c_str(), 0440);
  if (::access(ini("CFG/T.INI").c_str(), W_OK) != 0) {  // root may write anyway
    // With the file read-only, the write fails and the old value still reads back.
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "changed", "C:\\CFG\\T.INI"));
    char buf[16];
    GetPrivateProfileString("A", "k", "", buf, sizeof buf, "C:\\CFG\\T.INI");
    EXPECT_STREQ(buf, "v");
  }
}

// A private profile of another user (qzwmail.ini holds a password) written by root stays that
// user's and private.
TEST_F(ProfileTest, ReplacementKeepsTheOwner) {
  // Runs only as root, because only root can give the file to another user.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
  put(ini("QZWMAIL/QZWMAIL.INI"), "[QZWMail]\r\nPName=secret\r\n");
  ASSERT_EQ(::chown(ini("QZWMAIL/QZWMAIL.INI").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(ini("QZWMAIL/QZWMAIL.INI").c_str(), 0600), 0);
  // With umask 0, a replacement that took its mode from the umask would show wider permission bits
  // than 0600.
  const mode_t saved = ::umask(0);
  EXPECT_TRUE(WritePrivateProfileString("QZWMail", "Name", "IVANOV", "C:\\QZWMAIL\\QZWMAIL.INI"));
  ::umask(saved);
  struct stat st{};
  ASSERT_EQ(::stat(ini("QZWMAIL/QZWMAIL.INI").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Files of a drive are plain files: a profile that is a symbolic link is neither written nor
// read, and the link and the file it leads to stay as they were.
TEST_F(ProfileTest, AProfileThatIsASymbolicLinkIsRefused) {
  put(ini("REAL/T.INI"), "[A]\r\nk=old\r\n");
  fs::create_symlink(ini("REAL/T.INI"), ini("LINK.INI"));
  // Both the write and the read are refused, so the read returns the default and its length, 4.
  EXPECT_FALSE(WritePrivateProfileString("A", "k", "v", "C:\\LINK.INI"));
  char value[16] = {};
  EXPECT_EQ(GetPrivateProfileString("A", "k", "none", value, sizeof value, "C:\\LINK.INI"), 4);
  EXPECT_STREQ(value, "none");
  EXPECT_TRUE(fs::is_symlink(ini("LINK.INI")));
  EXPECT_EQ(read_host(ini("REAL/T.INI")), "[A]\r\nk=old\r\n");
}

TEST_F(ProfileTest, ConcurrentWritersLoseNoChange) {
  // Four threads write eight distinct keys each to one file; every key reads back 1 only if no
  // write was based on a copy older than another thread's write.
  constexpr int kThreads = 4, kKeys = 8;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([t] {
      for (int k = 0; k < kKeys; ++k)
        WritePrivateProfileString("S", ("t" + std::to_string(t) + "k" + std::to_string(k)).c_str(), "1", "C:\\SHARED.INI");
    });
  for (auto& w : writers) w.join();
  for (int t = 0; t < kThreads; ++t)
    for (int k = 0; k < kKeys; ++k)
      EXPECT_EQ(GetPrivateProfileInt("S", ("t" + std::to_string(t) + "k" + std::to_string(k)).c_str(), 0, "C:\\SHARED.INI"), 1u);
}

// A reader keeps the parsed file between calls; whatever another process does to the file
// (rewrites it in place with the same size, replaces it, writes it while the reader reads) the
// next read gives what the file holds.
TEST_F(ProfileTest, ChangesOfAnotherProcessAreSeenAtTheNextRead) {
  const std::string path = ini("QZWMAIL.INI");
  const char* const dos = "C:\\QZWMAIL.INI";
  // Forks; the child runs body and exits with 0 on success or 1 otherwise, and the parent gets its
  // pid.
  auto in_child = [](const auto& body) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body() ? 0 : 1);
    return pid;
  };
  auto finished = [](pid_t pid) {
    int status = 0;
    // True only when the child exited normally with status 0.
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); };  // past a clock tick

  // The read that follows caches this file, so the later reads show whether the child's changes
  // are noticed.
  put(path, "[S]\r\nK=10\r\n");
  settle();
  EXPECT_EQ(GetPrivateProfileInt("S", "K", 0, dos), 10u);
  ASSERT_TRUE(finished(in_child([&] {
    FILE* f = std::fopen(path.c_str(), "r+b");
    // Offset 5 is just past "[S]\r\n", so "K=10" becomes "K=20" and the file keeps its size.
    const bool ok = f && std::fseek(f, 5, SEEK_SET) == 0 && std::fputs("K=20", f) >= 0;
    return f && std::fclose(f) == 0 && ok;
  })));
  EXPECT_EQ(GetPrivateProfileInt("S", "K", 0, dos), 20u);  // same size, same file

  settle();
  EXPECT_EQ(GetPrivateProfileInt("S", "K", 0, dos), 20u);
  // The child's WritePrivateProfileString replaces the file, so the next read must pick up the new
  // file.
  ASSERT_TRUE(finished(in_child([&] { return WritePrivateProfileString("S", "K", "30", dos) != FALSE; })));
  EXPECT_EQ(GetPrivateProfileInt("S", "K", 0, dos), 30u);  // replaced

  const pid_t writer = in_child([&] {
    bool ok = true;
    for (int v = 31; v <= 90; ++v) ok = WritePrivateProfileString("S", "K", std::to_string(v).c_str(), dos) && ok;
    return ok;
  });
  // While the child writes 31 to 90, the values read never go backwards and never exceed 90; a
  // read that saw a partly written file and got 0 would fail the first check.
  UINT last = 30;
  for (int i = 0; i < 200; ++i) {
    const UINT now = GetPrivateProfileInt("S", "K", 0, dos);
    EXPECT_GE(now, last);
    EXPECT_LE(now, 90u);
    last = now;
  }
  ASSERT_TRUE(finished(writer));
  EXPECT_EQ(GetPrivateProfileInt("S", "K", 0, dos), 90u);
}

}  // namespace
