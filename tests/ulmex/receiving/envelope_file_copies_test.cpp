// EMLCopyEnvelopeFiles: copies of a listed envelope's files, for a look at the letter, with
// nothing in the post office or the local box changed.
#include <gtest/gtest.h>

#include "fixtures/receiving_fixture.h"
#include "ulmex/envelope_files.h"

namespace receiving_tests {
namespace {

class EnvelopeFileCopiesTest : public ReceivingTest {
 protected:
  void TearDown() override {
    FREEFILEITEMARRAY(copies_);
    ReceivingTest::TearDown();
  }
  uint16_t Copy(const EMENVELOPE* envelope) {
    FREEFILEITEMARRAY(copies_);
    copies_ = nullptr;
    return EMLCopyEnvelopeFiles(SenderSession(), envelope, DosTestDirs::Dos(inbox_).c_str(), &copies_);
  }
  EMFILEITEMARRAY* copies_ = nullptr;
};

TEST_F(EnvelopeFileCopiesTest, CopiesAreUnpackedAndNothingIsMarked) {
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("REPORT.TXT", 600), SourceFile("NOTE.TXT", 50)}));
  const std::vector<EMENVELOPE*> listed = List("PETROV", EML_BOX_USER);
  ASSERT_EQ(listed.size(), 1u);
  ASSERT_EQ(listed[0]->files->items[0]->flags & EML_FILE_PACKED, EML_FILE_PACKED);
  const auto before = Snapshot();

  ASSERT_EQ(Copy(listed[0]), 0);
  ASSERT_NE(copies_, nullptr);
  ASSERT_EQ(copies_->count, 2);
  EXPECT_STREQ(copies_->items[0]->name, "REPORT.TXT");
  EXPECT_EQ(copies_->items[0]->flags & EML_FILE_PACKED, 0);
  EXPECT_EQ(ReadBytes(HostPath(copies_->items[0]->storedFile)), Source("REPORT.TXT"));
  EXPECT_EQ(ReadBytes(HostPath(copies_->items[1]->storedFile)), Source("NOTE.TXT"));
  EXPECT_TRUE(ReceivedMessages().empty());
  for (const fs::path& file : FilesIn(inbox_)) fs::remove(file);
  EXPECT_EQ(Snapshot(), before);

  // A record completed meanwhile (its files may go, and their numbers come again): no copy
  // counts, none is left.
  {
    std::fstream mail_box(post_ / "MAIL.BOX", std::ios::in | std::ios::out | std::ios::binary);
    mail_box.seekp(listed[0]->centralPosition + 1);
    mail_box.put(static_cast<char>(envelopes::kRecordDone));
  }
  EXPECT_EQ(Copy(listed[0]), 1);
  EXPECT_EQ(copies_, nullptr);
  EXPECT_TRUE(FilesIn(inbox_).empty());
  EXPECT_EQ(Copy(nullptr), 1);
}

}  // namespace
}  // namespace receiving_tests
