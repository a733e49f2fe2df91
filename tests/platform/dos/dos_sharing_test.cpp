/*
 * Checks the DOS file-sharing rules of platform::sopen, _fsopen and fopen against a fixed 12-by-12
 * table, both between two processes and between opens of one process, then covers compatibility
 * mode, refused truncation, exclusive creation, delete and rename of open files, and what a killed
 * holder leaves behind. Each test starts from a fresh C:\SHARED.DAT holding "data", written by the
 * Sharing fixture. try_columns probes every open kind of a list and closes each success at once,
 * so a probe meets only the opens the test itself holds. report_from_child and run_in_child run
 * the probes in a child process and bring back their result.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "child_process.h"
#include "fixtures/machine_root.h"
#include "platform/dos_files.h"

namespace {

using platform::dos_errno;

// One kind of open: a label for failure messages, the access flags for sopen, and the share mode;
// below, a share of -1 is used for compatibility-mode opens.
struct OpenKind {
  const char* name;
  int flags;
  int share;
};

// Rows and columns in the order of the sharing table.
const OpenKind kKinds[12] = {
    {"R RW", O_RDONLY, SH_DENYRW},   {"W RW", O_WRONLY, SH_DENYRW},   {"RW RW", O_RDWR, SH_DENYRW},
    {"R WR", O_RDONLY, SH_DENYWR},   {"W WR", O_WRONLY, SH_DENYWR},   {"RW WR", O_RDWR, SH_DENYWR},
    {"R RD", O_RDONLY, SH_DENYRD},   {"W RD", O_WRONLY, SH_DENYRD},   {"RW RD", O_RDWR, SH_DENYRD},
    {"R NONE", O_RDONLY, SH_DENYNONE}, {"W NONE", O_WRONLY, SH_DENYNONE}, {"RW NONE", O_RDWR, SH_DENYNONE},
};

// Existing open (row) against new open (column): Y allowed, - refused.
const char* const kTable[12] = {
    "------------", "------------", "------------", "---Y-----Y--", "------Y--Y--", "---------Y--",
    "----Y-----Y-", "-------Y--Y-", "----------Y-", "---YYY---YYY", "------YYYYYY", "---------YYY",
};

// Every probe opens this DOS path, which the fixture writes as c/SHARED.DAT under the machine
// root.
const char* const kFile = "C:\\SHARED.DAT";

// Tries every column's open in turn, keeping none: "Y" for an open that worked, "-" for one
// refused with error 5, "?" for anything else.
std::string try_columns(const OpenKind* kinds, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    int h = platform::sopen(kFile, kinds[i].flags, kinds[i].share);
    if (h >= 0) {
      platform::close(h);
      out += 'Y';
    } else {
      // Any refusal other than DOS_EACCES shows up as '?', so a wrong error code fails the string
      // comparison instead of passing as '-'.
      out += dos_errno() == DOS_EACCES ? '-' : '?';
    }
  }
  return out;
}

class Sharing : public ::testing::Test {
 protected:
  // The file is rewritten before each test, so deletes, renames and truncation attempts in one
  // test don't carry into the next; its four bytes are read back in
  // RefusedTruncatingOpenLeavesTheFileAlone.
  void SetUp() override { root_.write("c/SHARED.DAT", "data"); }
  MachineRoot root_;
};

// Example: row 3 holds "R WR" (read, deny write) and expects "---Y-----Y--", so only column 3 "R
// WR" and column 9 "R NONE" open; "R RD" fails because it denies the reading already done, and any
// writer fails the held deny-write.
TEST_F(Sharing, TableBetweenTwoProcesses) {
  for (int row = 0; row < 12; ++row) {
    int h = platform::sopen(kFile, kKinds[row].flags, kKinds[row].share);
    ASSERT_GE(h, 0) << kKinds[row].name;
    // The probes run in the child while the parent keeps h open, so each '-' is a refusal caused
    // by the parent's open.
    EXPECT_EQ(report_from_child([] { return try_columns(kKinds, 12); }), kTable[row]) << "existing " << kKinds[row].name;
    platform::close(h);
  }
}

// The same table is expected here, so opens of one process are checked against each other as
// strictly as against another process, unlike compatibility mode below.
TEST_F(Sharing, TableBetweenOpensOfOneProcess) {
  for (int row = 0; row < 12; ++row) {
    int h = platform::sopen(kFile, kKinds[row].flags, kKinds[row].share);
    ASSERT_GE(h, 0) << kKinds[row].name;
    EXPECT_EQ(try_columns(kKinds, 12), kTable[row]) << "existing " << kKinds[row].name;
    platform::close(h);
  }
}

// Compatibility-mode opens refuse every open from another process and allow every open from the
// same process, checked both ways: a held compat open against the twelve kinds, and each held kind
// against the three compat opens.
TEST_F(Sharing, CompatibilityModeDeniesOtherProcessesOnlyAndStreamsTakePart) {
  const OpenKind compat[3] = {{"R compat", O_RDONLY, -1}, {"W compat", O_WRONLY, SH_COMPAT}, {"RW compat", O_RDWR, -1}};
  for (const OpenKind& c : compat) {
    int h = platform::sopen(kFile, c.flags, c.share);
    ASSERT_GE(h, 0);
    EXPECT_EQ(report_from_child([] { return try_columns(kKinds, 12); }), "------------") << c.name;
    EXPECT_EQ(try_columns(kKinds, 12), "YYYYYYYYYYYY") << c.name;
    platform::close(h);
  }
  for (const OpenKind& k : kKinds) {
    int h = platform::sopen(kFile, k.flags, k.share);
    ASSERT_GE(h, 0);
    EXPECT_EQ(report_from_child([&] { return try_columns(compat, 3); }), "---") << k.name;
    EXPECT_EQ(try_columns(compat, 3), "YYY") << k.name;
    platform::close(h);
  }
  // A plain fopen is a compatibility-mode open; _fsopen honours the flag like sopen.
  platform::DosFile* f = platform::fopen(kFile, "rb");
  ASSERT_NE(f, nullptr);
  // fopen without a share mode is a compatibility-mode open, so the child's deny-none _fsopen is
  // refused.
  EXPECT_EQ(run_in_child([] { return platform::_fsopen(kFile, "rb", SH_DENYNONE) ? 0 : dos_errno(); }), DOS_EACCES);
  platform::fclose(f);
  f = platform::_fsopen(kFile, "rb", SH_DENYWR);
  ASSERT_NE(f, nullptr);
  // With the parent reading under deny-write, the child's read-only open succeeds (0) but its
  // read-write "r+b" open is refused.
  EXPECT_EQ(run_in_child([] { return platform::_fsopen(kFile, "rb", SH_DENYNONE) ? 0 : dos_errno(); }), 0);
  EXPECT_EQ(run_in_child([] { return platform::_fsopen(kFile, "r+b", SH_DENYNONE) ? 0 : dos_errno(); }), DOS_EACCES);
  platform::fclose(f);
}

// The child's "wb" open would truncate; it must fail before touching the file, so the parent still
// reads all four bytes.
TEST_F(Sharing, RefusedTruncatingOpenLeavesTheFileAlone) {
  platform::DosFile* reader = platform::_fsopen(kFile, "rb", SH_DENYWR);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(run_in_child([] { return platform::fopen(kFile, "wb") ? 0 : dos_errno(); }), DOS_EACCES);
  char buf[8] = {};
  EXPECT_EQ(platform::fread(buf, 1, sizeof buf, reader), 4u);
  EXPECT_STREQ(buf, "data");
  platform::fclose(reader);
}

// O_CREAT|O_EXCL on an existing file fails with DOS_EEXIST whatever the name's case and from
// either process, even while the holder denies all sharing.
TEST_F(Sharing, ExclusiveCreationOfAnExistingFileFailsWith35) {
  int h = platform::sopen("C:\\NEW.FIL", O_CREAT | O_EXCL | O_RDWR | O_BINARY, SH_DENYRW);
  ASSERT_GE(h, 0);
  EXPECT_EQ(platform::sopen("C:\\new.fil", O_CREAT | O_EXCL | O_RDWR, SH_DENYRW), -1);
  EXPECT_EQ(dos_errno(), DOS_EEXIST);
  EXPECT_EQ(run_in_child([] { return platform::sopen("C:\\NEW.FIL", O_CREAT | O_EXCL | O_RDWR, SH_DENYNONE) < 0 ? dos_errno() : 0; }),
            DOS_EEXIST);
  platform::close(h);
  // After the close, the share value 0x50 must be refused with DOS_EINVACC.
  EXPECT_EQ(platform::sopen(kFile, O_RDWR, 0x50), -1);
  EXPECT_EQ(dos_errno(), DOS_EINVACC);
}

// Delete and rename are refused with DOS_EACCES while an open exists, whether held here in
// compatibility or deny-none mode or by a child; once it's gone, rename works and the renamed file
// can be deleted exactly once, then DOS_ENOFILE.
TEST_F(Sharing, DeleteAndRenameOfAnOpenFileFailWith5) {
  // Open in this process, in compatibility mode too.
  for (int share : {-1, SH_DENYNONE}) {
    int h = platform::sopen(kFile, O_RDONLY, share);
    ASSERT_GE(h, 0);
    EXPECT_EQ(platform::unlink(kFile), -1);
    EXPECT_EQ(dos_errno(), DOS_EACCES);
    EXPECT_EQ(platform::rename(kFile, "C:\\OTHER.DAT"), -1);
    EXPECT_EQ(dos_errno(), DOS_EACCES);
    platform::close(h);
  }
  // Open in another process.
  {
    // The block bounds holder's lifetime; the rename after the block expects the file to be free
    // again.
    HoldingChild holder([] { return platform::_fsopen(kFile, "rb", SH_DENYNONE) != nullptr; });
    ASSERT_TRUE(holder.ready());
    EXPECT_EQ(platform::unlink(kFile), -1);
    EXPECT_EQ(dos_errno(), DOS_EACCES);
    EXPECT_EQ(platform::rename(kFile, "C:\\OTHER.DAT"), -1);
    EXPECT_EQ(dos_errno(), DOS_EACCES);
  }
  EXPECT_EQ(platform::rename(kFile, "C:\\OTHER.DAT"), 0);
  // The lowercase name removes the file renamed to OTHER.DAT, so names match without case.
  EXPECT_EQ(platform::unlink("C:\\other.dat"), 0);
  EXPECT_EQ(platform::unlink("C:\\other.dat"), -1);
  EXPECT_EQ(dos_errno(), DOS_ENOFILE);
}

// A deny-all open held by a child blocks even a deny-none read here; after kill_hard the same
// deny-all open succeeds and the file can be deleted, so a killed process leaves no open behind.
TEST_F(Sharing, OpensOfAKilledProcessAreGone) {
  HoldingChild holder([] { return platform::sopen(kFile, O_RDWR, SH_DENYRW) >= 0; });
  ASSERT_TRUE(holder.ready());
  EXPECT_EQ(platform::sopen(kFile, O_RDONLY, SH_DENYNONE), -1);
  EXPECT_EQ(dos_errno(), DOS_EACCES);
  holder.kill_hard();
  int h = platform::sopen(kFile, O_RDWR, SH_DENYRW);
  EXPECT_GE(h, 0);
  platform::close(h);
  EXPECT_EQ(platform::unlink(kFile), 0);
}

// Two deny-write opens in one process: closing a keeps b's deny-write in force against a child's
// read-write open, and closing b lifts it.
TEST_F(Sharing, ClosingOneOfTwoOpensKeepsTheOther) {
  int a = platform::sopen(kFile, O_RDONLY, SH_DENYWR);
  int b = platform::sopen(kFile, O_RDONLY, SH_DENYWR);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  platform::close(a);
  EXPECT_EQ(run_in_child([] { return platform::sopen(kFile, O_RDWR, SH_DENYNONE) < 0 ? dos_errno() : 0; }), DOS_EACCES);
  platform::close(b);
  EXPECT_EQ(run_in_child([] { return platform::sopen(kFile, O_RDWR, SH_DENYNONE) < 0 ? dos_errno() : 0; }), 0);
  // A second close of the same handle fails with DOS_EBADF.
  EXPECT_EQ(platform::close(b), -1);  // already closed
  EXPECT_EQ(dos_errno(), DOS_EBADF);
}

}  // namespace

namespace {

// A file that may only be read cannot carry the guard's write lock: the share check still
// holds between processes.
TEST_F(Sharing, ReadOnlyFileStillSharesByTheRule) {
  // The file is made readable only by its owner before the parent's deny-write open.
  std::filesystem::permissions(root_.c() + "/SHARED.DAT", std::filesystem::perms::owner_read);
  int h = platform::sopen(kFile, O_RDONLY, SH_DENYWR);
  ASSERT_GE(h, 0);
  const OpenKind readers[3] = {kKinds[9], kKinds[3], kKinds[0]};  // R NONE, R WR, R RW
  // Expected "YY-": R NONE and R WR coexist with the parent's read and deny-write open, while R RW
  // is refused because it denies the reading the parent already does.
  EXPECT_EQ(report_from_child([&] { return try_columns(readers, 3); }), "YY-");
  platform::close(h);
}

}  // namespace
