// File utilities on a real drive map: the post office of a fixture workstation is drive F.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/post_office.h"
#include "platform/automation.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/dos_files.h"
#include "ulmex/core/copy_file.h"
#include "ulmex/core/directories.h"
#include "ulmex/core/open_retry.h"
#include "ulmex/core/unique_name.h"

namespace ulmex {
namespace {

namespace automation = platform::automation;

class FileUtils : public ::testing::Test {
 protected:
  void SetUp() override { ResetUniqueNameCounter(); }
  std::filesystem::path Host(const std::string& below) { return ws.post_office().host_path(below); }

  fixtures::Workstation ws{{}};
};

TEST_F(FileUtils, OpenRetryGivesUpAtOnceOnAMissingFile) {
  platform::FakeClock fake;
  platform::ScopedClock guard(fake);
  EXPECT_EQ(OpenRetry("F:\\POST\\NOFILE.BOX", "rb", SH_DENYNONE), nullptr);
  EXPECT_EQ(platform::dos_errno(), DOS_ENOFILE);
  EXPECT_EQ(fake.slept_ms(), 0u);
  EXPECT_EQ(OpenRetry("F:\\NODIR\\X.BOX", "wb", SH_DENYWR), nullptr);
  EXPECT_EQ(fake.slept_ms(), 0u);
}

TEST_F(FileUtils, OpenRetryTriesTenTimesASecondApartWhileTheFileIsHeld) {
  platform::FakeClock fake;
  platform::ScopedClock guard(fake);
  DosFilePtr holder(platform::_fsopen("F:\\POST\\MAIL\\MAIL.BOX", "r+b", SH_DENYRW));
  ASSERT_TRUE(holder);
  EXPECT_EQ(OpenRetry("F:\\POST\\MAIL\\MAIL.BOX", "rb", SH_DENYNONE), nullptr);
  EXPECT_EQ(platform::dos_errno(), DOS_EACCES);
  EXPECT_EQ(fake.slept_ms(), 9000u);  // nine waits between ten attempts

  holder.reset();
  DosFilePtr opened(OpenRetry("F:\\POST\\MAIL\\MAIL.BOX", "rb", SH_DENYNONE));
  EXPECT_TRUE(opened);
  EXPECT_EQ(fake.slept_ms(), 9000u);
}

TEST_F(FileUtils, DirectoriesAndSizes) {
  EXPECT_EQ(DirExists(nullptr), 0);
  EXPECT_EQ(DirExists("F:"), 1);
  EXPECT_EQ(DirExists("F:\\"), 1);
  EXPECT_EQ(DirExists("Q:\\"), 0);  // not mapped
  EXPECT_EQ(DirExists("F:\\POST\\MAIL"), 1);
  EXPECT_EQ(DirExists("f:\\post\\mail\\"), 1);
  EXPECT_EQ(DirExists("F:\\POST\\MAIL\\MAIL.BOX"), 0);
  EXPECT_EQ(DirExists("F:\\POST\\NONE"), 0);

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
  EXPECT_EQ(FileSize("F:\\POST\\SIZED.DAT"), 1234);
  EXPECT_EQ(FileSize("F:\\POST\\MAIL\\MAIL.BOX"), 0);
  EXPECT_EQ(FileSize("F:\\POST\\MISSING.DAT"), -1);
}

TEST_F(FileUtils, FillPatternKeepsTheLowOrderDigits) {
  EXPECT_EQ(FillPattern("M??????.FIL", 42), "M000042.FIL");
  EXPECT_EQ(FillPattern("M??????.FIL", 1234567), "M234567.FIL");
  EXPECT_EQ(FillPattern("A??B??", 7), "A07B??");
  EXPECT_EQ(FillPattern("PLAIN", 7), "PLAIN");
}

TEST_F(FileUtils, UniqueNameCountsOnFromTheHighestNumberFound) {
  fixtures::WriteFile(Host("IN/M000041.FIL"), "");
  fixtures::WriteFile(Host("IN/M000007.FIL"), "");
  fixtures::WriteFile(Host("IN/OTHER.TXT"), "");
  EXPECT_EQ(NextNumber("F:\\IN", "M??????.FIL"), 42);
  EXPECT_EQ(UniqueName("F:\\IN", "M??????.FIL"), "F:\\IN\\M000042.FIL");
  // Not created, yet the counter goes on; in another directory too.
  EXPECT_EQ(UniqueName("F:\\IN\\", "M??????.FIL"), "F:\\IN\\M000043.FIL");
  EXPECT_EQ(UniqueName("F:\\POST", "M??????.FIL"), "F:\\POST\\M000044.FIL");
  // A name that exists is stepped over.
  fixtures::WriteFile(Host("IN/M000045.FIL"), "");
  EXPECT_EQ(UniqueName("F:\\IN", "M??????.FIL"), "F:\\IN\\M000046.FIL");

  EXPECT_EQ(UniqueName("F:\\NOWHERE", "M??????.FIL"), std::nullopt);
  EXPECT_EQ(UniqueName("F:\\IN", "NOMARKS.FIL"), std::nullopt);
}

TEST_F(FileUtils, UniqueNameRefusesAPathThatDoesNotFitInsteadOfCuttingIt) {
  // 3 + 104 + 1 + 11 = 119 characters fit; one more does not.
  for (size_t length : {size_t{104}, size_t{105}}) {
    const std::string name(length, 'D');
    std::filesystem::create_directories(Host(name));
    const std::string dir = "F:\\" + name;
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
  EXPECT_EQ(NextNumber("F:\\EMPTY", "M??????.FIL"), 1);
  EXPECT_EQ(UniqueName("F:\\EMPTY", "M??????.FIL"), "F:\\EMPTY\\M000001.FIL");
}

class CopyFileTest : public FileUtils {
 protected:
  void SetUp() override {
    FileUtils::SetUp();
    automation::reset();
    answer_ = automation::on(automation::dialog(7500), [this](automation::Dialog& d) {
      shown_.push_back({d.info().caption, d.text(12)});
      d.click(1);
    });
  }
  void TearDown() override { automation::reset(); }

  struct Shown {
    std::string caption, text;
  };
  std::vector<Shown> shown_;
  automation::Registration answer_;
};

TEST_F(CopyFileTest, CopiesWholeFilesOfAnySize) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{16384}, size_t{16385}, size_t{100000}}) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + size);
    fixtures::WriteFile(Host("POST/SRC.DAT"), bytes);
    fixtures::WriteFile(Host("POST/DST.DAT"), "old and longer content than some sources");
    EXPECT_EQ(CopyFile("F:\\POST\\DST.DAT", "F:\\POST\\SRC.DAT"), kCopyOk) << size;
    EXPECT_EQ(fixtures::ReadFile(Host("POST/DST.DAT")), bytes) << size;
  }
  EXPECT_TRUE(shown_.empty());
}

TEST_F(CopyFileTest, OpenFailuresShowTheirMessages) {
  const std::string caption_src = platform::cp1251("Ошибка в функции CopyFile( SrcFile ...)");
  const std::string caption_dst = platform::cp1251("Ошибка в функции CopyFile( DestFile ...)");

  EXPECT_EQ(CopyFile("F:\\POST\\DST.DAT", "F:\\POST\\MISSING.DAT"), kCopySourceNotOpened);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].caption, caption_src);
  EXPECT_EQ(shown_[0].text, "\"F:\\POST\\MISSING.DAT\"\r\nerror 2");

  // A source another program writes to: the locked-file message, with the name converted
  // from the DOS code page.
  const std::string name866 = "F:\\POST\\" + platform::cp866("ПИСЬМО.TXT");
  fixtures::WriteFile(Host("POST/" + platform::cp866("ПИСЬМО.TXT")), "text");
  DosFilePtr writer(platform::_fsopen(name866.c_str(), "r+b", SH_DENYNONE));
  ASSERT_TRUE(writer);
  EXPECT_EQ(CopyFile("F:\\POST\\DST.DAT", name866.c_str()), kCopySourceNotOpened);
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[1].caption, caption_src);
  EXPECT_EQ(shown_[1].text, platform::cp1251("Файл F:\\POST\\ПИСЬМО.TXT,\r\nзаблокирован другой программой."));
  writer.reset();

  EXPECT_EQ(CopyFile("F:\\NODIR\\DST.DAT", name866.c_str()), kCopyDestNotCreated);
  ASSERT_EQ(shown_.size(), 3u);
  EXPECT_EQ(shown_[2].caption, caption_dst);
  EXPECT_EQ(shown_[2].text, "\"F:\\NODIR\\DST.DAT\"\r\nerror 3");
}

}  // namespace
}  // namespace ulmex
