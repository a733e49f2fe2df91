/*
 * Tests DOS-style directory search, creation, removal, renaming and access against a MachineRoot,
 * whose drive C is the host directory "c". The cases show the search rules. Names match without
 * regard to case, and they come back in byte order, capitals first. Directories are found only
 * with FA_DIREC and dot-named files only with FA_HIDDEN. Errors come as -1 with a DOS error code
 * read from dos_errno.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fixtures/machine_root.h"
#include "platform/dos_files.h"

namespace {

// The ffblk carries the search state from findfirst to each findnext; the loop stops at the first
// nonzero result, so a pattern with no match gives an empty list.
std::vector<std::string> search(const char* path, int attrib) {
  std::vector<std::string> names;
  platform::ffblk b{};
  for (int r = platform::findfirst(path, &b, attrib); r == 0; r = platform::findnext(&b)) names.push_back(b.ff_name);
  return names;
}

using Names = std::vector<std::string>;

TEST(DirectorySearch, WildcardsWithoutRegardToCaseAndAttributes) {
  MachineRoot root;
  root.write("c/MAILFIL/m000007.fil", "1234567");
  root.write("c/MAILFIL/M000041.FIL", "");
  root.write("c/MAILFIL/M12.FIL", "");
  root.write("c/MAILFIL/readme", "");
  root.write("c/MAILFIL/.hidden", "");
  root.mkdir("c/MAILFIL/SubDir.d");
  struct Case {
    const char* path;
    int attrib;
    Names names;
  } cases[] = {
      {"C:\\MAILFIL\\M??????.FIL", 0, {"M000041.FIL", "M12.FIL", "m000007.fil"}},
      {"c:/mailfil/m0000?7.*", 0, {"m000007.fil"}},
      {"C:\\MAILFIL\\*.FIL", 0, {"M000041.FIL", "M12.FIL", "m000007.fil"}},
      {"C:\\MAILFIL\\*.*", 0, {"M000041.FIL", "M12.FIL", "m000007.fil", "readme"}},
      {"C:\\MAILFIL\\*", FA_DIREC, {".", "..", "M000041.FIL", "M12.FIL", "SubDir.d", "m000007.fil", "readme"}},
      {"C:\\MAILFIL\\*", FA_HIDDEN, {".hidden", "M000041.FIL", "M12.FIL", "m000007.fil", "readme"}},
      {"C:\\MAILFIL\\README.", 0, {"readme"}},
      {"C:\\MAILFIL\\subdir.d", FA_DIREC, {"SubDir.d"}},
      {"C:\\MAILFIL\\subdir.d", 0, {}},
      {"C:\\MAILFIL\\.HIDDEN", 0, {}},
      {"C:\\MAILFIL\\.HIDDEN", FA_HIDDEN, {".hidden"}},
      {"C:\\MAILFIL\\M000041.FIL\\X", 0, {}},
      {"C:\\*", FA_DIREC, {"MAILFIL", "WINDOWS"}},  // no "." at a drive's root
  };
  for (const Case& c : cases) EXPECT_EQ(search(c.path, c.attrib), c.names) << c.path;

  platform::ffblk b{};
  // An exact name in another case is found; the reported size is the 7 bytes written, and a
  // regular file carries FA_ARCH.
  ASSERT_EQ(platform::findfirst("C:\\MAILFIL\\M000007.FIL", &b, 0), 0);
  EXPECT_EQ(b.ff_fsize, 7);
  EXPECT_EQ(b.ff_attrib, FA_ARCH);
  // After the last match findnext fails with DOS_ENMFILE, while a findfirst with no match gives
  // DOS_ENOFILE, or DOS_ENOPATH when the directory is missing.
  EXPECT_EQ(platform::findnext(&b), -1);
  EXPECT_EQ(platform::dos_errno(), DOS_ENMFILE);
  ASSERT_EQ(platform::findfirst("C:\\MAILFIL", &b, FA_DIREC), 0);
  EXPECT_EQ(b.ff_attrib, FA_DIREC);
  EXPECT_EQ(platform::findfirst("C:\\MAILFIL\\*.BOX", &b, 0), -1);
  EXPECT_EQ(platform::dos_errno(), DOS_ENOFILE);
  EXPECT_EQ(platform::findfirst("C:\\NODIR\\*.*", &b, 0), -1);
  EXPECT_EQ(platform::dos_errno(), DOS_ENOPATH);
}

TEST(DirectorySearch, AbandonedSearchesDoNotDisturbLaterOnes) {
  MachineRoot root;
  root.write("c/A1", "");
  root.write("c/A2", "");
  // 600 searches are started and never run to their end; a search afterwards must still list both
  // names.
  for (int i = 0; i < 600; ++i) {
    platform::ffblk dropped{};
    ASSERT_EQ(platform::findfirst("C:\\A?", &dropped, 0), 0);
  }
  EXPECT_EQ(search("C:\\A*", 0), (Names{"A1", "A2"}));
}

TEST(DirectoryNames, MakeRemoveRenameAndAccess) {
  // The configuration maps drive D to host directory "d", so a rename across drives can be tried.
  MachineRoot root("[Drives]\nD=d\n");
  root.mkdir("d");
  ASSERT_EQ(platform::mkdir("C:\\Post"), 0);
  // The name already exists in another case, and names compare without case, so this fails with
  // DOS_EACCES.
  EXPECT_EQ(platform::mkdir("C:\\POST"), -1);
  EXPECT_EQ(platform::dos_errno(), DOS_EACCES);
  EXPECT_EQ(platform::mkdir("C:\\NO\\POST"), -1);
  EXPECT_EQ(platform::dos_errno(), DOS_ENOPATH);
  root.write("c/Post/A.TXT", "a");
  root.write("c/Post/B.TXT", "b");

  EXPECT_EQ(platform::access("C:\\POST\\a.txt", 0), 0);
  // Mode 6 asks for read and write access.
  EXPECT_EQ(platform::access("C:\\POST\\a.txt", 6), 0);
  EXPECT_EQ(platform::access("C:\\POST\\C.TXT", 0), -1);
  EXPECT_EQ(platform::dos_errno(), DOS_ENOFILE);

  EXPECT_EQ(platform::rename("C:\\POST\\A.TXT", "C:\\POST\\B.TXT"), -1);  // never replaces
  EXPECT_EQ(platform::dos_errno(), DOS_EACCES);
  EXPECT_EQ(platform::rename("C:\\POST\\A.TXT", "D:\\A.TXT"), -1);
  EXPECT_EQ(platform::dos_errno(), DOS_ENOTSAM);
  EXPECT_EQ(platform::rename("C:\\POST\\A.TXT", "C:\\POST\\a.txt"), 0);  // only the case changes
  EXPECT_TRUE(std::filesystem::exists(root.c() + "/Post/a.txt"));
  // A move to the root of the same drive is allowed.
  EXPECT_EQ(platform::rename("C:\\POST\\a.txt", "C:\\c.txt"), 0);

  EXPECT_EQ(platform::rmdir("C:\\POST"), -1);  // not empty
  EXPECT_EQ(platform::dos_errno(), DOS_EACCES);
  EXPECT_EQ(platform::unlink("C:\\POST"), -1);  // a directory is no file
  EXPECT_EQ(platform::dos_errno(), DOS_EACCES);
  EXPECT_EQ(platform::unlink("C:\\POST\\B.TXT"), 0);
  // The current directory cannot be removed (DOS_ECURDIR) until chdir leaves it.
  ASSERT_EQ(platform::chdir("C:\\POST"), 0);
  EXPECT_EQ(platform::rmdir("C:\\POST"), -1);
  EXPECT_EQ(platform::dos_errno(), DOS_ECURDIR);
  ASSERT_EQ(platform::chdir("C:\\"), 0);
  EXPECT_EQ(platform::rmdir("C:\\POST"), 0);
  // Once removed, the path is gone, so the error becomes DOS_ENOPATH.
  EXPECT_EQ(platform::rmdir("C:\\POST"), -1);
  EXPECT_EQ(platform::dos_errno(), DOS_ENOPATH);
}

}  // namespace
