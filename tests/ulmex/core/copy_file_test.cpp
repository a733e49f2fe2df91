// CopyFile with its messages, answered through the automation hook.
#include "ulmex/core/copy_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures/message_capture.h"
#include "fixtures/post_office.h"
#include "platform/automation.h"
#include "platform/codepage.h"
#include "platform/dos_files.h"
#include "ulmex/core/open_retry.h"

namespace ulmex {
namespace {

namespace automation = platform::automation;

// Each test starts with a cleared automation hook and a fresh capture that answers every message
// with Ok and records it.
class CopyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    automation::reset();
    capture_ = std::make_unique<MessageCapture>();
  }
  void TearDown() override {
    capture_.reset();
    automation::reset();
  }
  // Host path of a file under the post office, which the workstation maps as drive F.
  std::filesystem::path Host(const std::string& below) { return ws.post_office().host_path(below); }

  fixtures::Workstation ws{{}};

  std::unique_ptr<MessageCapture> capture_;
};

TEST_F(CopyFileTest, CopiesWholeFilesOfAnySize) {
  // Sizes 16384 and 16385 check a file that ends exactly at that many bytes and one byte past it;
  // the byte pattern depends on the size, so each source differs from the one before.
  for (size_t size : {size_t{0}, size_t{1}, size_t{16384}, size_t{16385}, size_t{100000}}) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + size);
    fixtures::WriteFile(Host("POST/SRC.DAT"), bytes);
    // The old destination content is longer than the small sources, so a copy that did not
    // truncate would leave its tail behind.
    fixtures::WriteFile(Host("POST/DST.DAT"), "old and longer content than some sources");
    EXPECT_EQ(CopyFile("F:\\POST\\DST.DAT", "F:\\POST\\SRC.DAT"), kCopyOk) << size;
    EXPECT_EQ(fixtures::ReadFile(Host("POST/DST.DAT")), bytes) << size;
  }
  EXPECT_TRUE(capture_->shown.empty());
}

TEST_F(CopyFileTest, OpenFailuresShowTheirMessages) {
  const std::string caption_src = platform::cp1251("Ошибка в функции CopyFile( SrcFile ...)");
  const std::string caption_dst = platform::cp1251("Ошибка в функции CopyFile( DestFile ...)");

  // For an absent source, the message quotes the name and gives the DOS error number.
  EXPECT_EQ(CopyFile("F:\\POST\\DST.DAT", "F:\\POST\\MISSING.DAT"), kCopySourceNotOpened);
  ASSERT_EQ(capture_->shown.size(), 1u);
  EXPECT_EQ(capture_->shown[0].caption, caption_src);
  EXPECT_EQ(capture_->shown[0].text, "\"F:\\POST\\MISSING.DAT\"\nerror 2");

  // A source another program writes to: the locked-file message, with the name converted
  // from the DOS code page.
  const std::string name866 = "F:\\POST\\" + platform::cp866("ПИСЬМО.TXT");
  fixtures::WriteFile(Host("POST/" + platform::cp866("ПИСЬМО.TXT")), "text");
  DosFilePtr writer(platform::_fsopen(name866.c_str(), "r+b", SH_DENYNONE));
  ASSERT_TRUE(writer);
  // The writer still holds the file open for update, so the copy refuses the source.
  EXPECT_EQ(CopyFile("F:\\POST\\DST.DAT", name866.c_str()), kCopySourceNotOpened);
  ASSERT_EQ(capture_->shown.size(), 2u);
  EXPECT_EQ(capture_->shown[1].caption, caption_src);
  EXPECT_EQ(capture_->shown[1].text, platform::cp1251("Файл F:\\POST\\ПИСЬМО.TXT,\nзаблокирован другой программой."));
  writer.reset();

  // The source is free again, but the destination directory does not exist, so this time the
  // destination side fails, under the other caption.
  EXPECT_EQ(CopyFile("F:\\NODIR\\DST.DAT", name866.c_str()), kCopyDestNotCreated);
  ASSERT_EQ(capture_->shown.size(), 3u);
  EXPECT_EQ(capture_->shown[2].caption, caption_dst);
  EXPECT_EQ(capture_->shown[2].text, "\"F:\\NODIR\\DST.DAT\"\nerror 3");
}

// The same file under other spellings (letter case, drive Z, which maps the host's root):
// copying it onto itself would empty it.
TEST_F(CopyFileTest, CopyOntoItselfIsRefusedAndTheFileKept) {
  fixtures::WriteFile(Host("POST/SELF.DAT"), "precious");
  // Drive Z followed by the host's own absolute path, with its slashes turned into backslashes.
  std::string through_z = "Z:" + Host("POST/SELF.DAT").string();
  std::replace(through_z.begin(), through_z.end(), '/', '\\');
  for (const std::string& dest : {std::string("F:\\POST\\SELF.DAT"), std::string("f:\\post\\self.dat"), through_z}) {
    // Each spelling is refused with kCopyDestNotCreated, the content survives, and each refusal
    // adds one message.
    EXPECT_EQ(CopyFile(dest.c_str(), "F:\\POST\\SELF.DAT"), kCopyDestNotCreated) << dest;
    EXPECT_EQ(fixtures::ReadFile(Host("POST/SELF.DAT")), "precious") << dest;
  }
  ASSERT_EQ(capture_->shown.size(), 3u);
  EXPECT_EQ(capture_->shown[0].text, "\"F:\\POST\\SELF.DAT\"\nerror 5");
}

}  // namespace
}  // namespace ulmex
