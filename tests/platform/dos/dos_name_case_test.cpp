// Names that other writers made in another case are found, and a new name is never taken
// twice in different cases, also while this process keeps what it learnt of a directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "fixtures/machine_root.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/dos_errors.h"
#include "platform/dos_files.h"
#include "platform/dos_paths.h"

namespace {

namespace fs = std::filesystem;
using platform::resolve_dos_path;

// Puts the directory's time back by a minute, as for one nobody has written lately.
void AgeDirectory(const std::string& host_dir) {
  struct stat st {};
  ASSERT_EQ(::stat(host_dir.c_str(), &st), 0);
  const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec - 60, st.st_mtim.tv_nsec}};
  ASSERT_EQ(::utimensat(AT_FDCWD, host_dir.c_str(), times, 0), 0);
}

bool CreateExclusively(const std::string& dos) {
  const int handle = platform::sopen(dos.c_str(), O_WRONLY | O_CREAT | O_EXCL, SH_DENYNONE);
  if (handle < 0) return false;
  platform::close(handle);
  return true;
}

TEST(DosNameCase, EveryWritersSpellingIsFoundAndTheSmallestWins) {
  MachineRoot root;
  for (const char* name : {"mail.box", "Mixed.Txt", "UPPER.DAT", "both.TXT", "BOTH.txt", "Two.Cases", "two.cases", "12345.678",
                           "Отчёт Final.txt", "report 2026.doc", "a-very-long-lower-case-name-of-another-writer.text"})
    root.write(std::string("c/post/") + name, "x");
  struct Case {
    const char* dos;    // in UTF-8 here, given in code page 866
    const char* found;  // below c/post/; null: no such file
  } cases[] = {
      {"C:\\POST\\MAIL.BOX", "mail.box"},
      {"C:\\post\\Mail.Box", "mail.box"},
      {"C:\\POST\\MIXED.TXT", "Mixed.Txt"},
      {"C:\\POST\\mixed.txt", "Mixed.Txt"},
      {"C:\\POST\\upper.dat", "UPPER.DAT"},
      {"C:\\POST\\BOTH.TXT", "BOTH.txt"},  // two mixed spellings: the smaller
      {"C:\\POST\\Both.Txt", "BOTH.txt"},
      {"C:\\POST\\TWO.CASES", "two.cases"},  // a spelling in one case first
      {"C:\\POST\\Two.Cases", "Two.Cases"},  // the exact spelling before all
      {"C:\\POST\\12345.678", "12345.678"},
      {"C:\\POST\\Отчёт FINAL.TXT", "Отчёт Final.txt"},
      {"C:\\POST\\ОТЧЁТ FINAL.TXT", "Отчёт Final.txt"},  // Cyrillic letters have a case too
      {"C:\\POST\\ОТЧЕТ FINAL.TXT", nullptr},
      {"C:\\POST\\REPORT 2026.DOC", "report 2026.doc"},
      {"C:\\POST\\A-VERY-LONG-LOWER-CASE-NAME-OF-ANOTHER-WRITER.TEXT",
       "a-very-long-lower-case-name-of-another-writer.text"},
      {"C:\\POST\\M000001.FIL", nullptr},
  };
  for (const Case& c : cases) {
    platform::ResolvedPath r = resolve_dos_path(platform::cp866(c.dos));
    EXPECT_EQ(r.error, 0) << c.dos;
    EXPECT_EQ(r.exists, c.found != nullptr) << c.dos;
    if (c.found) {
      EXPECT_EQ(r.host, root.c() + "/post/" + c.found) << c.dos;
    }
  }
  // A missing name keeps the case it was given.
  EXPECT_EQ(resolve_dos_path("C:\\POST\\New.Name").host, root.c() + "/post/New.Name");
}

TEST(DosNameCase, ExclusiveCreationRefusesANameThatExistsInAnotherCase) {
  MachineRoot root;
  for (const char* name : {"Mailbox.Dat", "files.rec", "M000007.FIL"}) root.write(std::string("c/post/") + name, "x");
  for (const char* dos : {"C:\\POST\\MAILBOX.DAT", "C:\\POST\\mailbox.dat", "C:\\POST\\FILES.REC",
                          "C:\\POST\\m000007.fil", "C:\\POST\\M000007.fil"}) {
    EXPECT_FALSE(CreateExclusively(dos)) << dos;
    EXPECT_EQ(platform::dos_errno(), DOS_EEXIST) << dos;
  }
  EXPECT_TRUE(CreateExclusively("C:\\POST\\m000008.fil"));
  EXPECT_FALSE(CreateExclusively("C:\\POST\\M000008.FIL"));
}

// This process creates and deletes names while another process, at the same time, creates and
// deletes names in another case: afterwards every name of the other process is found, and
// every deleted one is gone, whatever this process inferred from its own changes meanwhile.
TEST(DosNameCase, ChangesOfAnotherProcessAtTheSameTimeAreSeen) {
  MachineRoot root;
  root.mkdir("c/post");
  constexpr int kNames = 150;
  for (int i = 0; i < kNames; ++i) root.write("c/post/Gone" + std::to_string(i) + ".Txt", "x");
  AgeDirectory(root.c() + "/post");
  platform::FakeClock clock;
  platform::ScopedClock guard(clock);
  ASSERT_FALSE(resolve_dos_path("C:\\POST\\FOREIGN0.FIL").exists);  // learns the directory

  const int other = ::fork();
  if (other == 0) {
    bool ok = true;
    for (int i = 0; i < kNames; ++i) {
      const std::string n = std::to_string(i);
      ok = CreateExclusively("C:\\POST\\Foreign" + n + ".Fil") && ok;
      ok = platform::unlink(("C:\\POST\\Gone" + n + ".Txt").c_str()) == 0 && ok;
    }
    ::_exit(ok ? 0 : 1);
  }
  char name[32];
  for (int i = 0; i < kNames; ++i) {
    std::snprintf(name, sizeof name, "C:\\POST\\m%06d.fil", i);
    EXPECT_TRUE(CreateExclusively(name)) << name;
    if (i % 2 == 0) {
      EXPECT_EQ(platform::unlink(name), 0) << name;
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  clock.advance_ms(60'000);
  for (int i = 0; i < kNames; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_TRUE(resolve_dos_path("C:\\POST\\FOREIGN" + n + ".FIL").exists) << n;
    EXPECT_FALSE(CreateExclusively("C:\\POST\\foreign" + n + ".fil")) << n;
    EXPECT_FALSE(resolve_dos_path("C:\\POST\\GONE" + n + ".TXT").exists) << n;
  }
}

// Another program's change that leaves the directory's time as this process's own change set
// it (the same clock tick) is seen once what this process inferred is a minute old.
TEST(DosNameCase, AChangeHiddenFromTheDirectorysTimeIsSeenWithinAMinute) {
  MachineRoot root;
  root.mkdir("c/post");
  const std::string dir = root.c() + "/post";
  AgeDirectory(dir);
  platform::FakeClock clock;
  platform::ScopedClock guard(clock);
  ASSERT_TRUE(CreateExclusively("C:\\POST\\m000001.fil"));
  struct stat after_own {};
  ASSERT_EQ(::stat(dir.c_str(), &after_own), 0);
  root.write("c/post/Hidden.Name", "x");
  const timespec times[2] = {after_own.st_atim, after_own.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.c_str(), times, 0), 0);

  clock.advance_ms(60'000);
  EXPECT_TRUE(resolve_dos_path("C:\\POST\\HIDDEN.NAME").exists);
  EXPECT_FALSE(CreateExclusively("C:\\POST\\hidden.name"));
}

off_t DirectorySize(const std::string& host_dir) {
  struct stat st {};
  return ::stat(host_dir.c_str(), &st) == 0 ? st.st_size : 0;
}

// A directory of thousands of names (a post office's MAILFIL) is not read for a short name in
// ASCII: its spellings in letter case are looked up instead. Every spelling another writer used
// is found, also one another process makes meanwhile, the smallest first, and a new name is
// created; a host name beyond ASCII is not matched for such a name there (a longer name still
// reaches its substitute).
TEST(DosNameCase, AShortNameInALargeDirectoryIsFoundByItsSpellings) {
  MachineRoot root;
  root.mkdir("c/post");
  const std::string dir = root.c() + "/post";
  const std::string filler(180, 'f');
  for (int i = 0; i < 20000 && DirectorySize(dir) < 160 * 1024; ++i) {
    for (int k = 0; k < 100; ++k) root.write("c/post/" + filler + std::to_string(i * 100 + k), "");
  }
  ASSERT_GE(DirectorySize(dir), 160 * 1024);
  for (const char* name : {"M000007.Fil", "BOTH.txt", "Both.Txt", "Bär.txt", "Müller…x.txt"})
    root.write(std::string("c/post/") + name, name);
  platform::FakeClock clock;
  platform::ScopedClock guard(clock);

  struct Case {
    const char* dos;
    const char* found;  // below c/post/; null: no such file
  } cases[] = {
      {"C:\\POST\\m000007.fil", "M000007.Fil"},
      {"C:\\POST\\M000007.FIL", "M000007.Fil"},
      {"C:\\POST\\both.txt", "BOTH.txt"},
      {"C:\\POST\\Both.Txt", "Both.Txt"},
      {"C:\\POST\\BAR.TXT", nullptr},
      {"C:\\POST\\MULLER...X.TXT", "Müller…x.txt"},
      {"C:\\POST\\m000008.fil", nullptr},
  };
  for (const Case& c : cases) {
    platform::ResolvedPath r = resolve_dos_path(c.dos);
    EXPECT_EQ(r.exists, c.found != nullptr) << c.dos;
    if (c.found) {
      EXPECT_EQ(r.host, dir + "/" + c.found) << c.dos;
    }
  }
  EXPECT_FALSE(CreateExclusively("C:\\POST\\m000007.fil"));
  EXPECT_EQ(platform::dos_errno(), DOS_EEXIST);
  EXPECT_TRUE(CreateExclusively("C:\\POST\\m000008.fil"));

  const int other = ::fork();
  if (other == 0) ::_exit(CreateExclusively("C:\\POST\\M000009.fIL") ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(resolve_dos_path("C:\\POST\\m000009.fil").host, dir + "/M000009.fIL");
  EXPECT_FALSE(CreateExclusively("C:\\POST\\m000009.fil"));
}

}  // namespace
