// Commits of files and directories, as a user without privileges: a read-only file and a
// directory that may be searched but not read are committed all the same.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "child_process.h"
#include "fixtures/machine_root.h"
#include "platform/dos_errors.h"
#include "platform/dos_files.h"

namespace {

namespace fs = std::filesystem;

// The user and group the child switches to; giving files to another owner needs a privileged test
// process.
constexpr uid_t kNobody = 65534;

TEST(DosCommit, ReadOnlyFilesAndUnreadableDirectoriesAsAnOrdinaryUser) {
  MachineRoot root;
  root.write("c/POST/MAIL.BOX", "entries");
  root.write("c/POST/DROP/M000001.FIL", "stored");
  root.write("c/POST/HANDLE.DAT", "x");
  // The whole tree and the root itself go to that user, so the child can work on them after
  // dropping privileges.
  for (const auto& e : fs::recursive_directory_iterator(root.dir())) ASSERT_EQ(::chown(e.path().c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chown(root.dir().c_str(), kNobody, kNobody), 0);
  fs::permissions(root.c() + "/POST/MAIL.BOX", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // DROP may be written and searched by its owner but not listed.
  fs::permissions(root.c() + "/POST/DROP", fs::perms::owner_write | fs::perms::owner_exec);

  // Privileges are dropped in a forked child so the test process keeps its own; each failing step
  // returns its own code, so the exit code names the step.
  const int result = run_in_child([] {
    // Groups and gid are changed before the uid, because once setresuid drops privileges they can
    // no longer be changed.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0)
      return 10;
    if (platform::commit_file("C:\\POST\\MAIL.BOX") != 0) return 1;                 // read-only
    if (platform::commit_directory("C:\\POST\\DROP") != 0) return 2;              // not readable
    if (platform::commit_directory("C:\\POST") != 0) return 3;
    // A missing file gives -1 with DOS_ENOFILE, and a wrong kind of entry (lines below) gives -1.
    if (platform::commit_file("C:\\POST\\MISSING.BOX") != -1 || platform::dos_errno() != DOS_ENOFILE) return 4;
    if (platform::commit_file("C:\\POST") != -1) return 5;                         // a directory
    if (platform::commit_directory("C:\\POST\\MAIL.BOX") != -1) return 6;          // a file
    // Commit through an open handle after a write, with the file opened for exclusive read and
    // write.
    const int handle = platform::sopen("C:\\POST\\HANDLE.DAT", O_RDWR, SH_DENYRW);
    if (handle < 0 || platform::write(handle, "y", 1) != 1 || platform::commit(handle) != 0) return 7;
    platform::close(handle);
    return 0;
  });
  EXPECT_EQ(result, 0);
}

}  // namespace
