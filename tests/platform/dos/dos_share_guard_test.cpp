// The share check between processes that may only read a file and processes that may write
// it, and what happens when the locks that carry it fail. Runs as root: the readers drop to
// nobody, so that the file (0644, root's) is one they can only read.
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

#include "child_process.h"
#include "fixtures/machine_root.h"
#include "platform/dos_files.h"
#include "platform/dos_lock_call.h"

namespace {

using platform::dos_errno;
namespace fs = std::filesystem;

const char* const kFile = "C:\\SHARED.DAT";

bool drop_to_nobody() { return ::setresgid(65534, 65534, 65534) == 0 && ::setresuid(65534, 65534, 65534) == 0; }

class ShareGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
    root_.write("c/SHARED.DAT", "data");
    fs::permissions(root_.dir(), fs::perms(0755));
    fs::permissions(root_.c(), fs::perms(0755));
    fs::permissions(root_.c() + "/SHARED.DAT", fs::perms(0644));
  }
  MachineRoot root_;
};

// Two processes meet before each step of a round through counters in shared memory.
struct Rendezvous {
  std::atomic<long> arrived[2];
  std::atomic<int> granted[2];
  std::atomic<long> both;
  void meet(int side, long& count) {
    ++count;
    arrived[side].store(count);
    while (arrived[1 - side].load() < count) ::sched_yield();
  }
};

// One side of a round: tries its operation, says whether it succeeded, and returns what undoes
// it once both sides have tried.
using Attempt = std::function<std::function<void()>(bool& granted)>;

struct Side {
  Attempt attempt;
  bool as_nobody;
};

// Runs `rounds` rounds in which two processes act at the same moment; returns how many rounds
// both succeeded.
long both_granted(long rounds, const Side& first, const Side& second) {
  auto* r = static_cast<Rendezvous*>(::mmap(nullptr, sizeof(Rendezvous), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  new (r) Rendezvous{};
  pid_t children[2];
  for (int side = 0; side < 2; ++side) {
    const Side& me = side == 0 ? first : second;
    children[side] = ::fork();
    if (children[side] != 0) continue;
    if (me.as_nobody && !drop_to_nobody()) ::_exit(2);
    long count = 0;
    for (long i = 0; i < rounds; ++i) {
      r->meet(side, count);
      bool granted = false;
      std::function<void()> undo = me.attempt(granted);
      r->granted[side].store(granted ? 1 : 0);
      r->meet(side, count);
      if (side == 0 && r->granted[0].load() && r->granted[1].load()) r->both.fetch_add(1);
      r->meet(side, count);
      undo();
    }
    ::_exit(0);
  }
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  long both = r->both.load();
  ::munmap(r, sizeof(Rendezvous));
  return both;
}

Attempt open_as(int flags, int share) {
  return [=](bool& granted) -> std::function<void()> {
    int h = platform::sopen(kFile, flags, share);
    granted = h >= 0;
    return [h] {
      if (h >= 0) platform::close(h);
    };
  };
}

// A reader that may only read the file and a writer, opening at once in modes that exclude
// each other, never both get the file.
TEST_F(ShareGuard, ReaderWithoutWriteAccessAndWriterNeverBothOpen) {
  EXPECT_EQ(both_granted(1000, {open_as(O_WRONLY, SH_DENYNONE), false}, {open_as(O_RDONLY, SH_DENYWR), true}), 0);
  EXPECT_EQ(both_granted(1000, {open_as(O_RDWR, SH_DENYRW), false}, {open_as(O_RDONLY, SH_DENYNONE), true}), 0);
}

// The worst moment, made to happen: the writer has passed its check and not yet set its
// markers when the reader opens. The reader must wait for the writer's check-and-set (or the
// writer for the reader's) instead of slipping in between.
int go_pipe = -1, done_pipe = -1;
bool paused = false;

int lock_call_pausing_after_the_check(int fd, int command, struct flock* lock) {
  if (command == F_OFD_SETLK && lock->l_type == F_RDLCK && !paused) {
    paused = true;
    if (::write(go_pipe, "g", 1) != 1) return -1;
    struct pollfd p{done_pipe, POLLIN, 0};
    ::poll(&p, 1, 300);  // the reader is done, or it waits for us
  }
  return ::fcntl(fd, command, lock);
}

TEST_F(ShareGuard, ReaderCannotOpenBetweenAWritersCheckAndSet) {
  int go[2], done[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t reader = ::fork();
  if (reader == 0) {
    char c;
    if (!drop_to_nobody() || ::read(go[0], &c, 1) != 1) ::_exit(2);
    int h = platform::sopen(kFile, O_RDONLY, SH_DENYWR);
    if (::write(done[1], h >= 0 ? "Y" : "N", 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(3);
    ::_exit(0);
  }
  go_pipe = go[1];
  done_pipe = done[0];
  platform::set_file_lock_call(lock_call_pausing_after_the_check);
  int h = platform::sopen(kFile, O_WRONLY, SH_DENYNONE);
  platform::set_file_lock_call(nullptr);
  char reader_got = '?';
  EXPECT_EQ(::read(done[0], &reader_got, 1), 1);
  EXPECT_TRUE(h < 0 || reader_got != 'Y') << "both opens succeeded";
  EXPECT_TRUE(h >= 0 || reader_got == 'Y') << "both opens were refused";
  if (h >= 0) platform::close(h);
  EXPECT_EQ(::write(go[1], "q", 1), 1);
  ::waitpid(reader, nullptr, 0);
  for (int fd : {go[0], go[1], done[0], done[1]}) ::close(fd);
}

// Two readers that both may only read the file order their opens as well.
TEST_F(ShareGuard, TwoReadersWithoutWriteAccessNeverBothOpenExclusively) {
  EXPECT_EQ(both_granted(1000, {open_as(O_RDONLY, SH_DENYRW), true}, {open_as(O_RDONLY, SH_DENYWR), true}), 0);
}

// A delete by root and an open by a reader that may only read: the open never succeeds on a
// file the delete removed (a successful delete writes the file anew for the next round).
TEST_F(ShareGuard, DeleteAndReadOnlyOpenNeverBothSucceed) {
  fs::permissions(root_.c(), fs::perms(0777));
  Attempt remove = [this](bool& granted) -> std::function<void()> {
    granted = platform::unlink(kFile) == 0;
    return [this, granted] {
      if (granted) {
        root_.write("c/SHARED.DAT", "data");
        fs::permissions(root_.c() + "/SHARED.DAT", fs::perms(0644));
      }
    };
  };
  EXPECT_EQ(both_granted(1000, {remove, false}, {open_as(O_RDONLY, SH_DENYNONE), true}), 0);
}

// A file nobody can open (mode 0) cannot show whether it is open: its delete is refused.
TEST_F(ShareGuard, FileThatCannotBeOpenedIsNotDeletedOrRenamed) {
  fs::permissions(root_.c(), fs::perms(0777));
  int h = platform::sopen(kFile, O_RDWR, SH_DENYRW);
  ASSERT_GE(h, 0);
  fs::permissions(root_.c() + "/SHARED.DAT", fs::perms::none);
  EXPECT_EQ(run_in_child([] {
              if (!drop_to_nobody()) return 99;
              if (platform::unlink(kFile) == 0) return 1;
              if (dos_errno() != DOS_EACCES) return 2;
              if (platform::rename(kFile, "C:\\MOVED.DAT") == 0) return 3;
              return dos_errno() == DOS_EACCES ? 0 : 4;
            }),
            0);
  EXPECT_TRUE(fs::exists(root_.c() + "/SHARED.DAT"));
  platform::close(h);
}

}  // namespace

namespace {

// Lock calls that fail as on a file system that refuses locks: `failing` says which.
int failing_command = 0;
short failing_type = -1;

int failing_lock_call(int fd, int command, struct flock* lock) {
  if (command == failing_command && (failing_type < 0 || lock->l_type == failing_type)) {
    errno = ENOLCK;
    return -1;
  }
  return ::fcntl(fd, command, lock);
}

class LockFailure : public ::testing::Test {
 protected:
  void SetUp() override { root_.write("c/SHARED.DAT", "data"); }
  void TearDown() override { platform::set_file_lock_call(nullptr); }
  MachineRoot root_;
};

// Whatever lock call fails, the open fails with 36 and says where and why, no lock is left
// behind (another process gets the file exclusively), and a delete is refused the same way.
TEST_F(LockFailure, EveryFailedLockCallRefusesTheFileAndLeavesNothingBehind) {
  // A read that denies nothing takes the guard and its marker in one call (the guard's case);
  // a marker of its own is set for an open that denies something.
  const struct {
    const char* what;
    int command;
    short type;
    int share;
  } cases[] = {
      {"guard", F_OFD_SETLKW, -1, SH_DENYNONE},
      {"guard, denying writes", F_OFD_SETLKW, -1, SH_DENYWR},
      {"marker", F_OFD_SETLK, F_RDLCK, SH_DENYWR},
      {"test", F_OFD_GETLK, -1, SH_DENYNONE},
      {"test, denying writes", F_OFD_GETLK, -1, SH_DENYWR},
  };
  bool first = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    failing_command = c.command;
    failing_type = c.type;
    platform::set_file_lock_call(failing_lock_call);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(platform::sopen(kFile, O_RDONLY, c.share), -1);
    EXPECT_EQ(dos_errno(), DOS_EDEADLOCK);
    if (c.command != F_OFD_SETLK) {
      EXPECT_EQ(platform::unlink(kFile), -1);
      EXPECT_EQ(dos_errno(), DOS_EDEADLOCK);
    }
    std::string said = ::testing::internal::GetCapturedStderr();
    platform::set_file_lock_call(nullptr);
    if (first) {
      EXPECT_NE(said.find("file locks do not work in " + root_.c() + "/: "), std::string::npos) << said;
      EXPECT_NE(said.find("No locks available"), std::string::npos) << said;
    } else {
      EXPECT_EQ(said, "") << "said once a directory";
    }
    first = false;
    EXPECT_EQ(run_in_child([] { return platform::sopen(kFile, O_RDWR, SH_DENYRW) < 0 ? dos_errno() : 0; }), 0);
  }
  EXPECT_TRUE(fs::exists(root_.c() + "/SHARED.DAT"));
}

// A second open of a file this process already holds sets a marker that was not set yet;
// when that fails, the first open keeps its protection and the second is refused.
TEST_F(LockFailure, FailedMarkerOfASecondOpenKeepsTheFirst) {
  int h = platform::sopen(kFile, O_RDONLY, SH_DENYNONE);
  ASSERT_GE(h, 0);
  failing_command = F_OFD_SETLK;
  failing_type = F_RDLCK;
  platform::set_file_lock_call(failing_lock_call);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(platform::sopen(kFile, O_RDONLY, SH_DENYWR), -1);
  EXPECT_EQ(dos_errno(), DOS_EDEADLOCK);
  ::testing::internal::GetCapturedStderr();
  platform::set_file_lock_call(nullptr);
  EXPECT_EQ(run_in_child([] { return platform::sopen(kFile, O_RDWR, SH_DENYRW) < 0 ? dos_errno() : 0; }), DOS_EACCES);
  platform::close(h);
}

}  // namespace
