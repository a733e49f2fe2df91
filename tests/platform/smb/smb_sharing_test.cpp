// The sharing table of the DOS file layer on a drive of a real Samba server: the server, not
// a lock of this host, refuses the conflicting opens.
#include <gtest/gtest.h>

#include "smb_test_support.h"
#include "tests/platform/dos/child_process.h"

namespace {

using platform::dos_errno;

struct OpenKind {
  const char* name;
  int flags;
  int share;
  smbc_share_mode plain;  // the same deny mode for a plain libsmbclient client
};

const OpenKind kKinds[12] = {
    {"R RW", O_RDONLY, SH_DENYRW, SMBC_SHAREMODE_DENY_ALL},
    {"W RW", O_WRONLY, SH_DENYRW, SMBC_SHAREMODE_DENY_ALL},
    {"RW RW", O_RDWR, SH_DENYRW, SMBC_SHAREMODE_DENY_ALL},
    {"R WR", O_RDONLY, SH_DENYWR, SMBC_SHAREMODE_DENY_WRITE},
    {"W WR", O_WRONLY, SH_DENYWR, SMBC_SHAREMODE_DENY_WRITE},
    {"RW WR", O_RDWR, SH_DENYWR, SMBC_SHAREMODE_DENY_WRITE},
    {"R RD", O_RDONLY, SH_DENYRD, SMBC_SHAREMODE_DENY_READ},
    {"W RD", O_WRONLY, SH_DENYRD, SMBC_SHAREMODE_DENY_READ},
    {"RW RD", O_RDWR, SH_DENYRD, SMBC_SHAREMODE_DENY_READ},
    {"R NONE", O_RDONLY, SH_DENYNONE, SMBC_SHAREMODE_DENY_NONE},
    {"W NONE", O_WRONLY, SH_DENYNONE, SMBC_SHAREMODE_DENY_NONE},
    {"RW NONE", O_RDWR, SH_DENYNONE, SMBC_SHAREMODE_DENY_NONE},
};

// Existing open (row) against new open (column): Y allowed, - refused (the table of the layer).
const char* const kTable[12] = {
    "------------", "------------", "------------", "---Y-----Y--", "------Y--Y--", "---------Y--",
    "----Y-----Y-", "-------Y--Y-", "----------Y-", "---YYY---YYY", "------YYYYYY", "---------YYY",
};

const char* const kFile = "F:\\SHARED.DAT";

std::string try_columns() {
  std::string out;
  for (const OpenKind& k : kKinds) {
    int h = platform::sopen(kFile, k.flags, k.share);
    if (h >= 0) {
      platform::close(h);
      out += 'Y';
    } else {
      out += dos_errno() == DOS_EACCES ? '-' : '?';
    }
  }
  return out;
}

class SmbSharing : public SmbDriveTest {
 protected:
  void SetUp() override {
    SmbDriveTest::SetUp();
    if (!IsSkipped()) put("SHARED.DAT", "data");
  }
};

TEST_F(SmbSharing, TableBetweenTwoProcesses) {
  for (int row = 0; row < 12; ++row) {
    int h = platform::sopen(kFile, kKinds[row].flags, kKinds[row].share);
    ASSERT_GE(h, 0) << kKinds[row].name << " error " << dos_errno();
    EXPECT_EQ(report_from_child(try_columns), kTable[row]) << "existing " << kKinds[row].name;
    platform::close(h);
  }
}

TEST_F(SmbSharing, APlainClientsDenyModeHoldsOffTheLayerAsTheTableSays) {
  const std::string url = url_ + "/shared.dat";  // the server finds it whatever the case
  for (int row = 0; row < 12; ++row) {
    HoldingChild holder([&] {
      static PlainSmbClient* client = new PlainSmbClient;  // kept until the child ends
      return client->hold(url, kKinds[row].flags, kKinds[row].plain);
    });
    ASSERT_TRUE(holder.ready()) << kKinds[row].name;
    EXPECT_EQ(try_columns(), kTable[row]) << "held by the plain client: " << kKinds[row].name;
  }
}

TEST_F(SmbSharing, OpensOfOneProcessAreCheckedByTheServerToo) {
  for (int row = 0; row < 12; ++row) {
    int h = platform::sopen(kFile, kKinds[row].flags, kKinds[row].share);
    ASSERT_GE(h, 0) << kKinds[row].name;
    EXPECT_EQ(try_columns(), kTable[row]) << "existing " << kKinds[row].name;
    platform::close(h);
  }
  // The compatibility mode denies everything to everyone: the server knows no process.
  int h = platform::sopen(kFile, O_RDONLY, SH_COMPAT);
  ASSERT_GE(h, 0);
  EXPECT_EQ(try_columns(), "------------");
  EXPECT_EQ(report_from_child(try_columns), "------------");
  platform::close(h);
}

TEST_F(SmbSharing, DeleteRenameExclusiveCreationAndRefusedTruncation) {
  {
    HoldingChild holder([] { return platform::_fsopen(kFile, "rb", SH_DENYNONE) != nullptr; });
    ASSERT_TRUE(holder.ready());
    EXPECT_EQ(platform::unlink(kFile), -1);
    EXPECT_EQ(dos_errno(), DOS_EACCES);
    EXPECT_EQ(platform::rename(kFile, "F:\\OTHER.DAT"), -1);
    EXPECT_EQ(dos_errno(), DOS_EACCES);
  }
  {
    HoldingChild reader([] { return platform::_fsopen(kFile, "rb", SH_DENYWR) != nullptr; });
    ASSERT_TRUE(reader.ready());
    EXPECT_EQ(platform::fopen(kFile, "wb"), nullptr);
    EXPECT_EQ(dos_errno(), DOS_EACCES);
    EXPECT_EQ(get("SHARED.DAT"), "data");  // the refused "wb" did not truncate it
  }
  EXPECT_EQ(platform::sopen("F:\\shared.dat", O_CREAT | O_EXCL | O_RDWR, SH_DENYRW), -1);
  EXPECT_EQ(dos_errno(), DOS_EEXIST);
  EXPECT_EQ(run_in_child([] { return platform::sopen(kFile, O_CREAT | O_EXCL | O_RDWR, SH_DENYNONE) < 0 ? dos_errno() : 0; }),
            DOS_EEXIST);
  EXPECT_EQ(platform::sopen(kFile, O_RDWR, 0x50), -1);
  EXPECT_EQ(dos_errno(), DOS_EINVACC);
  // A rename never replaces a file; a change of letter case is a rename too.
  put("TAKEN.DAT", "x");
  EXPECT_EQ(platform::rename(kFile, "F:\\taken.dat"), -1);
  EXPECT_EQ(dos_errno(), DOS_EACCES);
  EXPECT_EQ(platform::rename(kFile, "F:\\Shared.dat"), 0);
  EXPECT_TRUE(std::filesystem::exists(share_dir_ + "/Shared.dat"));
  EXPECT_EQ(platform::rename("F:\\SHARED.DAT", "F:\\OTHER.DAT"), 0);
  EXPECT_EQ(platform::unlink("F:\\other.dat"), 0);
  EXPECT_EQ(platform::unlink("F:\\other.dat"), -1);
  EXPECT_EQ(dos_errno(), DOS_ENOFILE);
}

}  // namespace
