// File utilities on a real drive map: the post office of a fixture workstation is drive F.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

#include "fixtures/child_process.h"
#include "fixtures/post_office.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/file_waits.h"
#include "ulmex/core/directories.h"
#include "ulmex/core/open_retry.h"
#include "ulmex/core/unique_name.h"

namespace ulmex {
namespace {

class FileUtils : public ::testing::Test {
 protected:
  // UniqueName keeps a counter across calls, so each test resets it and its numbering depends only
  // on what it finds on disk.
  void SetUp() override { ResetUniqueNameCounter(); }
  std::filesystem::path Host(const std::string& below) { return ws.post_office().host_path(below); }

  fixtures::Workstation ws{{}};
};

TEST_F(FileUtils, OpenRetryGivesUpAtOnceOnAMissingFile) {
  platform::FakeClock fake;
  platform::ScopedClock guard(fake);
  // A missing file or directory is no reason to wait: OpenRetry returns null at once, with
  // DOS_ENOFILE set, and the fake clock records no sleep.
  EXPECT_EQ(OpenRetry("F:\\POST\\NOFILE.BOX", "rb", SH_DENYNONE), nullptr);
  EXPECT_EQ(platform::dos_errno(), DOS_ENOFILE);
  EXPECT_EQ(fake.slept_ms(), 0u);
  EXPECT_EQ(OpenRetry("F:\\NODIR\\X.BOX", "wb", SH_DENYWR), nullptr);
  EXPECT_EQ(fake.slept_ms(), 0u);
}

// What the program heard of the waits: "attempt" for a wait, "+" or "-" for its end.
std::string g_heard;
// Every report must name the held file and a total of ten attempts.
void Hear(const platform::FileWait& wait) {
  EXPECT_STREQ(wait.path, "F:\\POST\\MAIL\\MAIL.BOX");
  EXPECT_EQ(wait.attempts, 10);
  g_heard += wait.over ? (wait.opened ? "+" : "-") : std::to_string(wait.attempt) + " ";
}

TEST_F(FileUtils, OpenRetryTriesTenTimesASecondApartWhileTheFileIsHeld) {
  platform::FakeClock fake;
  platform::ScopedClock guard(fake);
  g_heard.clear();
  platform::set_file_wait_reporter(&Hear);
  // The holder denies all sharing, so each of OpenRetry's ten attempts fails.
  DosFilePtr holder(platform::_fsopen("F:\\POST\\MAIL\\MAIL.BOX", "r+b", SH_DENYRW));
  ASSERT_TRUE(holder);
  EXPECT_EQ(OpenRetry("F:\\POST\\MAIL\\MAIL.BOX", "rb", SH_DENYNONE), nullptr);
  EXPECT_EQ(platform::dos_errno(), DOS_EACCES);  // the reports leave the error alone
  EXPECT_EQ(fake.slept_ms(), 9000u);  // nine waits between ten attempts
  // The first attempt is not reported: attempts 2 to 10 each follow a wait, and the final report
  // says the open failed.
  EXPECT_EQ(g_heard, "2 3 4 5 6 7 8 9 10 -");

  holder.reset();
  g_heard.clear();
  // With the holder gone the first attempt succeeds, and the clock stays at the earlier 9000 ms.
  DosFilePtr opened(OpenRetry("F:\\POST\\MAIL\\MAIL.BOX", "rb", SH_DENYNONE));
  EXPECT_TRUE(opened);
  EXPECT_EQ(fake.slept_ms(), 9000u);
  EXPECT_EQ(g_heard, "");  // no wait, nothing to say
  // Unset, so later tests do not report into Hear.
  platform::set_file_wait_reporter(nullptr);
}

TEST_F(FileUtils, DirectoriesAndSizes) {
  // DirExists takes a bare drive with or without a backslash and ignores letter case and a
  // trailing backslash; it gives 0 for null, an unmapped drive, a file and a missing directory.
  EXPECT_EQ(DirExists(nullptr), 0);
  EXPECT_EQ(DirExists("F:"), 1);
  EXPECT_EQ(DirExists("F:\\"), 1);
  EXPECT_EQ(DirExists("Q:\\"), 0);  // not mapped
  EXPECT_EQ(DirExists("F:\\POST\\MAIL"), 1);
  EXPECT_EQ(DirExists("f:\\post\\mail\\"), 1);
  EXPECT_EQ(DirExists("F:\\POST\\MAIL\\MAIL.BOX"), 0);
  EXPECT_EQ(DirExists("F:\\POST\\NONE"), 0);

  // MakePath creates every missing level and gives 0 again when the path exists; MakeDir creates
  // only one level, so a missing parent gives -1, as does a path through a file.
  EXPECT_EQ(MakePath("F:\\NEW\\A\\B"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(Host("NEW/A/B")));
  EXPECT_EQ(MakePath("F:\\NEW\\A\\B"), 0);  // existing
  EXPECT_EQ(MakeDir("F:\\NONE\\X"), -1);
  EXPECT_EQ(MakePath("F:\\POST\\MAIL\\MAIL.BOX\\SUB"), -1);

  // Longer than 127 characters: refused before anything is created.
  std::string deep = "F:\\LONG";
  while (deep.size() <= kMaxMakePath) deep += "\\DIRECTORY";
  EXPECT_EQ(MakePath(deep.c_str()), -1);
  EXPECT_FALSE(std::filesystem::exists(Host("LONG")));

  fixtures::WriteFile(Host("POST/SIZED.DAT"), std::string(1234, 'x'));
  // FileSize gives the byte count, 0 for an empty file such as the fixture's MAIL.BOX, and -1 for
  // a missing one.
  EXPECT_EQ(FileSize("F:\\POST\\SIZED.DAT"), 1234);
  EXPECT_EQ(FileSize("F:\\POST\\MAIL\\MAIL.BOX"), 0);
  EXPECT_EQ(FileSize("F:\\POST\\MISSING.DAT"), -1);
}

TEST_F(FileUtils, FillPatternKeepsTheLowOrderDigits) {
  // The first run of ? takes the number zero-padded to its width; a longer number keeps only its
  // low-order digits, so 1234567 in six places gives 234567.
  EXPECT_EQ(FillPattern("M??????.FIL", 42), "M000042.FIL");
  EXPECT_EQ(FillPattern("M??????.FIL", 1234567), "M234567.FIL");
  // Only the first run is filled; a pattern without ? comes back unchanged.
  EXPECT_EQ(FillPattern("A??B??", 7), "A07B??");
  EXPECT_EQ(FillPattern("PLAIN", 7), "PLAIN");
}

TEST_F(FileUtils, UniqueNameCountsOnFromTheHighestNumberFound) {
  fixtures::WriteFile(Host("IN/M000041.FIL"), "");
  fixtures::WriteFile(Host("IN/M000007.FIL"), "");
  fixtures::WriteFile(Host("IN/OTHER.TXT"), "");
  // The highest matching number is 41, so the next is 42; M000007 is lower and OTHER.TXT does not
  // match.
  EXPECT_EQ(NextNumber("F:\\IN", "M??????.FIL"), 42);
  EXPECT_EQ(UniqueName("F:\\IN", "M??????.FIL"), "F:\\IN\\M000042.FIL");
  // The name is taken at once: an empty file holds it.
  EXPECT_EQ(fixtures::ReadFile(Host("IN/M000042.FIL")), "");
  // The counter goes on; in another directory too.
  EXPECT_EQ(UniqueName("F:\\IN\\", "M??????.FIL"), "F:\\IN\\M000043.FIL");
  // The counter is not kept per directory: F:\POST has no such file, yet it gets 44.
  EXPECT_EQ(UniqueName("F:\\POST", "M??????.FIL"), "F:\\POST\\M000044.FIL");
  // A name that exists is stepped over.
  fixtures::WriteFile(Host("IN/M000045.FIL"), "");
  EXPECT_EQ(UniqueName("F:\\IN", "M??????.FIL"), "F:\\IN\\M000046.FIL");

  // A directory that does not exist, or a pattern without ?, gives no name.
  EXPECT_EQ(UniqueName("F:\\NOWHERE", "M??????.FIL"), std::nullopt);
  EXPECT_EQ(UniqueName("F:\\IN", "NOMARKS.FIL"), std::nullopt);

  // Directories are taken the same way, and step over files of their name.
  EXPECT_EQ(UniqueDirectory("F:\\IN", "M??????.FIL"), "F:\\IN\\M000047.FIL");
  EXPECT_TRUE(std::filesystem::is_directory(Host("IN/M000047.FIL")));
}

// Several processes reserve names in one directory at once: every one gets names of its own,
// so none writes over another's file.
TEST_F(FileUtils, ProcessesReservingAtOnceNeverShareAName) {
  constexpr int kChildren = 3, kNamesEach = 200;
  std::filesystem::create_directories(Host("SHARED"));
  std::vector<std::unique_ptr<fixtures::ChildProcess>> children;
  for (int i = 0; i < kChildren; ++i)
    children.push_back(std::make_unique<fixtures::ChildProcess>(
        std::vector<std::string>{"--gtest_filter=FileUtilsChild.ReserveNames"},
        std::vector<std::pair<std::string, std::string>>{{"UNIQUE_NAME_CHILD", std::to_string(i)}}));
  // Every child reports ready before any is told to go, so their reservations overlap.
  for (auto& child : children) ASSERT_TRUE(child->WaitForLine("ready"));
  for (auto& child : children) child->WriteLine("go");
  for (auto& child : children) EXPECT_TRUE(child->WaitForLine("done"));
  for (auto& child : children) EXPECT_EQ(child->Wait(), 0);

  std::set<std::string> contents;
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Host("SHARED"))) {
    ++files;
    contents.insert(fixtures::ReadFile(entry.path()));
  }
  EXPECT_EQ(files, size_t{kChildren * kNamesEach});
  // Each file holds its child's number and count, a text no other write produces, so 600 files
  // with 600 distinct texts means no name was handed out twice.
  EXPECT_EQ(contents.size(), size_t{kChildren * kNamesEach}) << "a file was written over";
}

// One reserving process of ProcessesReservingAtOnceNeverShareAName.
TEST(FileUtilsChild, ReserveNames) {
  const auto role = fixtures::ChildRole("UNIQUE_NAME_CHILD");
  if (!role) GTEST_SKIP() << "runs as a child of ProcessesReservingAtOnceNeverShareAName";
  fixtures::TellParent("ready");
  fixtures::WaitForParent();
  for (int i = 0; i < 200; ++i) {
    const auto name = UniqueName("F:\\SHARED", "M??????.FIL");
    ASSERT_TRUE(name);
    // The file UniqueName created empty is opened again and filled with this child's own text.
    DosFilePtr file(platform::fopen(name->c_str(), "wb"));
    ASSERT_TRUE(file);
    const std::string text = *role + "-" + std::to_string(i);
    platform::fwrite(text.data(), 1, text.size(), file.get());
  }
  fixtures::TellParent("done");
}

TEST_F(FileUtils, UniqueNameRefusesAPathThatDoesNotFitInsteadOfCuttingIt) {
  // 3 + 104 + 1 + 11 = 119 characters fit; one more does not.
  for (size_t length : {size_t{104}, size_t{105}}) {
    const std::string name(length, 'D');
    std::filesystem::create_directories(Host(name));
    const std::string dir = "F:\\" + name;
    // The 105-character directory gives nullopt rather than a name cut down to kMaxUniqueName.
    auto made = UniqueName(dir.c_str(), "M??????.FIL");
    if (length == 104)
      EXPECT_EQ(made.value_or("").size(), kMaxUniqueName);
    else
      EXPECT_EQ(made, std::nullopt);
  }
  EXPECT_EQ(UniqueName("F:\\POST", "M??????.FIL", 10), std::nullopt);
}

TEST_F(FileUtils, NextNumberStartsAtOneInAnEmptyDirectory) {
  std::filesystem::create_directories(Host("EMPTY"));
  // With the counter reset and nothing matching, numbering starts at 1.
  EXPECT_EQ(NextNumber("F:\\EMPTY", "M??????.FIL"), 1);
  EXPECT_EQ(UniqueName("F:\\EMPTY", "M??????.FIL"), "F:\\EMPTY\\M000001.FIL");
}

}  // namespace
}  // namespace ulmex
