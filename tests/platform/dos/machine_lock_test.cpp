// The platform's parts of a log-on that all programs of a machine share: the machine lock
// (door, membership, record) and the identity of an open file.
#include <gtest/gtest.h>

#include "fixtures/machine_root.h"
#include "platform/dos_files.h"
#include "platform/file_identity.h"
#include "platform/machine_lock.h"

namespace {

TEST(MachineLock, MembershipAndRecordAsAnotherProgramSeesThem) {
  MachineRoot root;
  auto ours = platform::MachineLock::open("logon-test");
  auto theirs = platform::MachineLock::open("logon-test");  // a second open counts as another program
  ASSERT_TRUE(ours && theirs);
  EXPECT_FALSE(theirs->others_joined());
  ASSERT_TRUE(ours->enter());
  ASSERT_TRUE(ours->join());
  ASSERT_TRUE(ours->set_record("123 4567890\n"));
  ours->leave();
  EXPECT_TRUE(theirs->others_joined());
  EXPECT_FALSE(ours->others_joined());  // its own membership does not count
  EXPECT_EQ(theirs->record(), "123 4567890\n");
  ASSERT_TRUE(theirs->set_record("1 2\n"));  // a shorter record leaves nothing of the longer
  EXPECT_EQ(ours->record(), "1 2\n");
  ours.reset();  // a program that ends (or is killed) lets its membership go
  EXPECT_FALSE(theirs->others_joined());
  EXPECT_FALSE(platform::MachineLock::open("../escape"));
  EXPECT_FALSE(platform::MachineLock::open(""));
}

TEST(FileIdentity, TellsTwoOpenFilesApartWhateverTheirNames) {
  MachineRoot root;
  root.write("c/MAIL/IVANOV.LOC", "first");
  root.write("c/MAIL/PETROV.LOC", "second");
  const int a = platform::sopen("C:\\MAIL\\IVANOV.LOC", O_RDONLY, SH_DENYNONE);
  const int b = platform::sopen("c:\\mail\\ivanov.loc", O_RDONLY, SH_DENYNONE);
  const int c = platform::sopen("C:\\MAIL\\PETROV.LOC", O_RDONLY, SH_DENYNONE);
  ASSERT_TRUE(a >= 0 && b >= 0 && c >= 0);
  platform::FileIdentity ia, ib, ic;
  ASSERT_TRUE(platform::handle_identity(a, &ia) && platform::handle_identity(b, &ib) && platform::handle_identity(c, &ic));
  EXPECT_EQ(ia, ib);
  EXPECT_FALSE(ia == ic);
  EXPECT_FALSE(platform::handle_identity(-1, &ia));
  for (int h : {a, b, c}) platform::close(h);
}

}  // namespace
