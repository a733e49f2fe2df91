/*
 * Tests how drive letters map to host directories through drives.ini, how DOS paths resolve to
 * host paths without regard to letter case, the current directory kept per drive, the conversion
 * of host paths back to DOS paths, and the translation of host errno values into DOS run-time
 * numbers. Each test builds its own MachineRoot; its string argument is the drives.ini text, and C
 * is mapped without one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "fixtures/machine_root.h"
#include "platform/dos_errors.h"
#include "platform/dos_paths.h"

namespace {

using platform::resolve_dos_path;

TEST(DriveMap, DefaultsAndDrivesIniReadWithoutRegardToCase) {
  // The section and key names match in any case, and the "G:" form is accepted; H is ignored
  // because it sits under [Other].
  MachineRoot root("; drives of this machine\n[drives]\nf = post\nG: = /tmp\n[Other]\nH = /nowhere\n");
  root.mkdir("post");
  // Drive numbers here start at 0 for A, so 2 is C, 5 is F, 6 is G, 7 is H and 25 is Z.
  EXPECT_EQ(platform::drive_root(2), root.c());
  EXPECT_EQ(platform::drive_root(5), root.dir() + "/post");
  EXPECT_EQ(platform::drive_root(6), "/tmp");
  EXPECT_FALSE(platform::drive_root(25));  // no drive reaches the host's root unless asked
  EXPECT_FALSE(platform::drive_root(7));  // H is in another section
  EXPECT_EQ(platform::GetDriveType(2), DRIVE_FIXED);
  EXPECT_EQ(platform::GetDriveType(5), DRIVE_FIXED);
  // An unmapped drive and a number below 0 both report 1 rather than DRIVE_FIXED.
  EXPECT_EQ(platform::GetDriveType(7), 1u);
  EXPECT_EQ(platform::GetDriveType(-1), 1u);
  // The test makes no WINDOWS\SYSTEM directory, yet it must already exist under C.
  EXPECT_TRUE(std::filesystem::is_directory(root.c() + "/WINDOWS/SYSTEM"));
}

TEST(DriveMap, ChangedDrivesIniIsReadAgain) {
  MachineRoot root;
  root.mkdir("p");
  // P is absent before drives.ini is written; the next call sees the new file, so the map is not
  // fixed at its first read.
  EXPECT_FALSE(platform::drive_root(15));
  root.write("drives.ini", "[Drives]\nP=p\n");
  EXPECT_EQ(platform::drive_root(15), root.dir() + "/p");
}

// drives.ini is read by the profile rules map_drive writes it with: whatever the file held,
// the drive just written is the drive read back, and map_drive never reports a write the
// map does not show.
TEST(DriveMap, DriveWrittenIsTheDriveReadWhateverTheFileHeld) {
  // Each file holds a quirk of its own, and after map_drive the drive read back must still be the
  // drive just written.
  const char* const files[] = {
      "[Drives]\nF=/srv/post\n[XT=arc;zip\r\nQ=/before\n",  // "[" without "]" is no section
      "[Drives]\nQ=/first\n[Other]\n[Drives]\nQ=/second\n",  // the first [Drives] counts
      "[Drives]\nQ=/first\nQ=/second\n",                     // the first entry counts
      "[Drives]\nQ: = /colon\nQ:=/again\n",                 // the "Q:" form, twice
      "[drives]\r\nq:=/a\r\nQ=/b\r\n",
  };
  for (const char* file : files) {
    MachineRoot root(file);
    const std::string dir = root.dir() + "/q dir";
    EXPECT_TRUE(platform::map_drive('Q' - 'A', dir)) << file;
    EXPECT_EQ(platform::drive_root('Q' - 'A'), dir) << file;
  }
  // Only the first [Drives] section counts, so R, which appears only in the second one, is not
  // mapped.
  MachineRoot root("[Drives]\nQ=/first\n[Other]\n[Drives]\nQ=/second\nR=/r\n");
  EXPECT_EQ(platform::drive_root('Q' - 'A'), "/first");
  EXPECT_FALSE(platform::drive_root('R' - 'A'));
}

TEST(DriveMap, WindowsAndSystemDirectories) {
  MachineRoot root;
  char buf[64];
  // The result is the length without the terminator: "C:\WINDOWS" has 10 characters and
  // "C:\WINDOWS\SYSTEM" has 17.
  EXPECT_EQ(platform::GetWindowsDirectory(buf, sizeof buf), 10u);
  EXPECT_STREQ(buf, "C:\\WINDOWS");
  EXPECT_EQ(platform::GetSystemDirectory(buf, sizeof buf), 17u);
  EXPECT_STREQ(buf, "C:\\WINDOWS\\SYSTEM");
  char small[4] = "xyz";
  // A 4-byte buffer is too small, so the call returns 11, the size including the terminator, and
  // leaves the buffer untouched.
  EXPECT_EQ(platform::GetWindowsDirectory(small, sizeof small), 11u);
  EXPECT_STREQ(small, "xyz");
  std::string host;
  ASSERT_EQ(platform::dos_to_host("C:\\WINDOWS\\SYSTEM", host), 0);
  EXPECT_EQ(host, root.c() + "/WINDOWS/SYSTEM");
}

TEST(DosPaths, ExistingNamesAreFoundWithoutRegardToCase) {
  MachineRoot root;
  root.write("c/Post/Mail/MAIL.box", "x");
  struct Case {
    const char* dos;
    const char* host;  // below c/
    bool exists;
  } cases[] = {
      {"C:\\POST\\MAIL\\MAIL.BOX", "Post/Mail/MAIL.box", true},
      {"c:/post/mail/mail.box", "Post/Mail/MAIL.box", true},
      {"C:\\post\\.\\MAIL\\..\\Mail\\\\mail.BOX", "Post/Mail/MAIL.box", true},
      {"C:\\POST\\MAIL\\NewFile.Txt", "Post/Mail/NewFile.Txt", false},
      {"\\POST", "Post", true},
  };
  // "\POST" has no drive letter, so it resolves on the current drive, which is C at the start.
  for (const Case& c : cases) {
    platform::ResolvedPath r = resolve_dos_path(c.dos);
    EXPECT_EQ(r.error, 0) << c.dos;
    EXPECT_EQ(r.host, root.c() + "/" + c.host) << c.dos;
    EXPECT_EQ(r.exists, c.exists) << c.dos;
  }
  // The dos field gives the path back in the spelling found on the host.
  EXPECT_EQ(resolve_dos_path("C:\\POST\\MAIL\\MAIL.BOX").dos, "C:\\Post\\Mail\\MAIL.box");
}

TEST(DosPaths, ErrorsForMissingDirectoriesDrivesAndFiles) {
  MachineRoot root;
  root.write("c/DIR/FILE", "x");
  struct Case {
    const char* dos;
    int error;
  } cases[] = {
      {"C:\\NODIR\\FILE", DOS_ENOPATH},
      {"C:\\DIR\\FILE\\X", DOS_ENOPATH},  // a file used as a directory
      {"C:\\DIR\\FILE\\", DOS_ENOPATH},
      {"Q:\\X", DOS_ENOPATH},             // drive not mapped
      {"", DOS_ENOPATH},
      {"C:\\..", DOS_ENOPATH},            // never above the root
      {"C:\\DIR\\..\\..\\..\\etc\\passwd", DOS_ENOPATH},
      {"..", DOS_ENOPATH},
  };
  // Paths that climb above a drive's root are refused with DOS_ENOPATH instead of being stopped at
  // the root.
  for (const Case& c : cases) EXPECT_EQ(resolve_dos_path(c.dos).error, c.error) << c.dos;
  std::string host;
  // A missing file in an existing directory gives DOS_ENOFILE, and a missing directory gives
  // DOS_ENOPATH; both are also left in dos_errno.
  EXPECT_EQ(platform::dos_to_host("C:\\DIR\\MISSING", host), DOS_ENOFILE);
  EXPECT_EQ(platform::dos_errno(), DOS_ENOFILE);
  EXPECT_EQ(platform::dos_to_host("C:\\NODIR\\MISSING", host), DOS_ENOPATH);
  EXPECT_EQ(platform::dos_errno(), DOS_ENOPATH);
  EXPECT_EQ(std::string(resolve_dos_path("\\..\\..").host), "");
}

TEST(DosPaths, CurrentDirectoryPerDriveAndCurrentDrive) {
  MachineRoot root("[Drives]\nD=d\n");
  root.mkdir("c/Work/Sub");
  root.mkdir("d/Other");
  // getdisk counts from 0, so 2 is C.
  EXPECT_EQ(platform::getdisk(), 2);
  ASSERT_EQ(platform::chdir("c:\\work"), 0);
  // "D:OTHER" has no backslash, so it is taken from D's current directory.
  ASSERT_EQ(platform::chdir("D:OTHER"), 0);  // drive D's directory; C stays current
  EXPECT_EQ(platform::getdisk(), 2);
  char dir[MAXDIR];
  // getcurdir takes 0 for the current drive and counts from 1 otherwise: 4 is D, 3 is C, and 17
  // (Q) is unmapped.
  ASSERT_EQ(platform::getcurdir(0, dir), 0);
  EXPECT_STREQ(dir, "Work");
  ASSERT_EQ(platform::getcurdir(4, dir), 0);
  EXPECT_STREQ(dir, "Other");
  EXPECT_EQ(platform::getcurdir(17, dir), -1);

  EXPECT_EQ(resolve_dos_path("sub").host, root.c() + "/Work/Sub");
  // ".." goes from C:\Work up to C:\, and WORK\SUB is found from there.
  EXPECT_EQ(resolve_dos_path("..\\WORK\\SUB").host, root.c() + "/Work/Sub");
  EXPECT_EQ(resolve_dos_path("D:x.txt").host, root.dir() + "/d/Other/x.txt");
  EXPECT_EQ(resolve_dos_path("D:\\x.txt").host, root.dir() + "/d/x.txt");

  // setdisk uses getdisk's numbering from 0, so 3 is D, and it returns 26.
  EXPECT_EQ(platform::setdisk(3), 26);
  EXPECT_EQ(platform::getdisk(), 3);
  EXPECT_EQ(resolve_dos_path("x.txt").host, root.dir() + "/d/Other/x.txt");
  char cwd[MAXPATH];
  EXPECT_STREQ(platform::getcwd(cwd, sizeof cwd), "D:\\Other");
  // "D:\Other" needs 9 bytes with its terminator, so a 5-byte buffer gives nullptr and DOS_ERANGE.
  EXPECT_EQ(platform::getcwd(cwd, 5), nullptr);
  EXPECT_EQ(platform::dos_errno(), DOS_ERANGE);
  platform::setdisk(16);  // Q is not mapped: nothing changes
  EXPECT_EQ(platform::getdisk(), 3);

  EXPECT_EQ(platform::chdir("C:\\NOWHERE"), -1);
  EXPECT_EQ(platform::dos_errno(), DOS_ENOPATH);
  // A chdir above the root fails, and C's directory stays Work.
  EXPECT_EQ(platform::chdir("C:\\WORK\\..\\.."), -1);
  ASSERT_EQ(platform::getcurdir(3, dir), 0);
  EXPECT_STREQ(dir, "Work");
}

TEST(DosPaths, HostPathsBackToDosPaths) {
  MachineRoot root("[Drives]\nF=post\n");
  root.mkdir("post/MAIL");
  // The missing file keeps the case it was given, and the drive chosen is F, whose root holds the
  // path.
  EXPECT_EQ(platform::host_to_dos(root.dir() + "/post/MAIL/new.box"), "F:\\MAIL\\new.box");
  EXPECT_EQ(platform::host_to_dos(root.c()), "C:\\");
  EXPECT_EQ(platform::host_to_dos("/etc/passwd"), std::nullopt);
  // Once drives.ini maps Z to "/", the host root becomes reachable.
  root.write("drives.ini", "[Drives]\nF=post\nZ=/\n");
  EXPECT_EQ(platform::host_to_dos("/etc/passwd"), "Z:\\etc\\passwd");
}

TEST(DosErrors, HostErrnoBecomesRunTimeNumbers) {
  struct Case {
    int host;
    int dos;
  } cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {EACCES, 5}, {EISDIR, 5}, {ENOTEMPTY, 5},
               {EBADF, 6}, {ENOMEM, 8}, {EXDEV, 17}, {EEXIST, 35}, {EINVAL, 19}, {EIO, 19}};
  // Several host errors share one DOS number: EISDIR and ENOTEMPTY both give 5, and EINVAL and EIO
  // both give 19.
  for (const Case& c : cases) EXPECT_EQ(platform::dos_error_from_errno(c.host), c.dos) << c.host;
  platform::set_dos_errno_from_errno(EEXIST);
  EXPECT_EQ(platform::dos_errno(), DOS_EEXIST);
}

}  // namespace
