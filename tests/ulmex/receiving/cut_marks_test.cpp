// Receives and deletes whose marks in the post office were cut off (the process killed
// between the box entry and MAIL.BOX, or before the receipt; MAIL.BOX out of reach), and the
// next receive or delete of the workstation that finishes them.
#include <chrono>

#include "fixtures/cut_child.h"
#include "fixtures/receiving_fixture.h"
#include "platform/dos_files.h"
#include "ulmex/core/open_retry.h"

namespace receiving_tests {
namespace {

enum class Finish { kReceive, kDelete };

class CutMarksTest : public ReceivingTest {
 protected:
  void SetUp() override {
    ReceivingTest::SetUp();
    SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("REPORT.TXT", 600)}, "first"));
    SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("NOTE.TXT", 50)}, "second"));
    listed_ = List("PETROV", EML_BOX_USER);
    ASSERT_EQ(listed_.size(), 2u);
  }

  uint16_t Do(Finish finish, EMENVELOPE* envelope) {
    return finish == Finish::kReceive ? EMLReceiveEnvelope(Receiver(), envelope)
                                      : EMLCHStatEnvelope(Receiver(), envelope, EML_STATE_DELETE);
  }

  std::vector<fs::path> MarkNotes() {
    std::vector<fs::path> notes;
    for (const fs::path& file : FilesIn(local_))
      if (file.extension() == ".MRK") notes.push_back(file);
    return notes;
  }

  // Runs the operation in a child of this workstation, with `held` held against writers, and
  // kills it once its mark note has the line `step`.
  void KillAfter(Finish finish, const char* held, const std::string& step) {
    ulmex::DosFilePtr holder(platform::_fsopen(DosTestDirs::Dos(post_ / held).c_str(), "r+b", SH_DENYWR));
    ASSERT_TRUE(holder);
    const fixtures::CutOff cut = fixtures::KillWhenSignalled([&](int signal_fd) {
      platform::set_clock(nullptr);  // the held file is waited for in real time
      fixtures::SignalWhen(
          signal_fd,
          [&] {
            for (const fs::path& note : MarkNotes())
              if (ReadBytes(note).find("\n" + step + "\n") != std::string::npos) return true;
            return false;
          },
          1000, std::chrono::milliseconds(5));
      Do(finish, listed_[0]);
    });
    ASSERT_TRUE(cut.signalled) << "the mark never noted " << step;
    ASSERT_TRUE(cut.killed);
  }

  // Both letters finished: records complete, their stored files gone, one receipt each, no
  // note left.
  void ExpectBothFinished(Finish finish) {
    const std::vector<envelopes::MailBox> records = ReadAllRecords(post_ / "MAIL.BOX");
    ASSERT_EQ(records.size(), 2u);
    for (const envelopes::MailBox& record : records) {
      EXPECT_EQ(record.kind, finish == Finish::kReceive ? envelopes::kRecordDone : envelopes::kRecordClosed);
      ASSERT_EQ(record.recipients.size(), 1u);
      EXPECT_EQ(record.recipients[0].state, finish == Finish::kReceive ? EML_DELIVERY_RECEIVED : EML_DELIVERY_DELETED);
    }
    EXPECT_TRUE(FilesIn(post_ / "MAILFIL").empty());
    size_t receipts = 0;
    for (const envelopes::UserBox& entry : ReadEntries(post_ / "IVANOV.BOX"))
      receipts += entry.kind == envelopes::kEntrySentItem ? 1 : 0;
    EXPECT_EQ(receipts, 4u) << "two sent items and one receipt for each letter";
    EXPECT_TRUE(MarkNotes().empty());
    EXPECT_TRUE(List("PETROV", EML_BOX_USER).empty());
  }

  std::vector<EMENVELOPE*> listed_;
};

struct Cut {
  Finish finish;
  const char* held;  // the file the next step waits for
  const char* step;  // the last line of the note when the process dies
};

class CutMarkTest : public CutMarksTest, public ::testing::WithParamInterface<Cut> {};

// Cut after the box entry was marked (MAIL.BOX held) and after MAIL.BOX was marked (the
// sender's box held): the next receive or delete finishes the mark, and a cut receive's
// letter reaches the client from the local box.
TEST_P(CutMarkTest, TheNextReceiveOrDeleteFinishesIt) {
  const Cut c = GetParam();
  KillAfter(c.finish, c.held, c.step);
  ASSERT_EQ(MarkNotes().size(), 1u);
  ASSERT_EQ(List("PETROV", EML_BOX_USER).size(), 1u) << "the box has the first letter as finished";
  EXPECT_EQ(ReadAllRecords(post_ / "MAIL.BOX")[0].kind == envelopes::kRecordWritten, std::string(c.step) == "status");

  EXPECT_EQ(Do(c.finish, listed_[1]), 0);

  ExpectBothFinished(c.finish);
  if (c.finish == Finish::kReceive) {
    ASSERT_EQ(ReceivedMessages().size(), 2u);
    EXPECT_EQ(ReceivedMessages()[0].contents, std::vector<std::string>{Source("REPORT.TXT")});
    EXPECT_EQ(ReceivedMessages()[1].contents, std::vector<std::string>{Source("NOTE.TXT")});
    EXPECT_TRUE(List("PETROV", EML_BOX_LOCAL_RECEIVED).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, CutMarkTest,
                         ::testing::Values(Cut{Finish::kReceive, "MAIL.BOX", "status"},
                                           Cut{Finish::kReceive, "IVANOV.BOX", "recorded"},
                                           Cut{Finish::kDelete, "MAIL.BOX", "status"},
                                           Cut{Finish::kDelete, "IVANOV.BOX", "recorded"}),
                         [](const ::testing::TestParamInfo<Cut>& info) {
                           return std::string(info.param.finish == Finish::kReceive ? "Receive" : "Delete") +
                                  "CutAfter_" + info.param.step;
                         });

class UnreachableTest : public CutMarksTest, public ::testing::WithParamInterface<Finish> {};

// MAIL.BOX out of reach once the box entry is marked: the operation reports failure, and the
// next one finishes it.
TEST_P(UnreachableTest, MailBoxOutOfReachIsReportedAndFinishedLater) {
  const Finish finish = GetParam();
  {
    ulmex::DosFilePtr holder(platform::_fsopen(DosTestDirs::Dos(post_ / "MAIL.BOX").c_str(), "r+b", SH_DENYWR));
    ASSERT_TRUE(holder);
    EXPECT_EQ(Do(finish, listed_[0]), 1);
  }
  EXPECT_TRUE(ReceivedMessages().empty());
  EXPECT_TRUE(StateMessages().empty());
  EXPECT_EQ(ReadAllRecords(post_ / "MAIL.BOX")[0].kind, envelopes::kRecordWritten);
  EXPECT_EQ(MarkNotes().size(), 1u);

  EXPECT_EQ(Do(finish, listed_[1]), 0);

  ExpectBothFinished(finish);
  if (finish == Finish::kReceive) {
    EXPECT_EQ(ReceivedMessages().size(), 2u);
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, UnreachableTest, ::testing::Values(Finish::kReceive, Finish::kDelete),
                         [](const ::testing::TestParamInfo<Finish>& info) {
                           return info.param == Finish::kReceive ? "Receive" : "Delete";
                         });

// Cut after the record was completed but before its stored files and the receipt went:
// the completion is not made again, the files go and the receipt comes once, as it would have.
TEST_F(CutMarksTest, ACompletionCutBeforeItsStoredFilesWentIsFinished) {
  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), listed_[0]), 0);
  const std::string records = ReadBytes(post_ / "MAIL.BOX");
  const std::string sender_box = ReadBytes(post_ / "IVANOV.BOX");
  const envelopes::MailBox record = ReadAllRecords(post_ / "MAIL.BOX")[0];
  ASSERT_EQ(record.kind, envelopes::kRecordDone);
  for (const envelopes::FileItem& file : record.files)
    WriteBytes(post_ / "MAILFIL" / ("m" + std::string(file.number, 6) + ".fil"), "left by the cut completion");
  fs::resize_file(post_ / "IVANOV.BOX", sender_box.size() - envelopes::kBoxEntrySize);
  const envelopes::RecordStamp stamp = record.recipients[0].stamp;
  char hex[13];
  std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X%02X%02X", stamp[0], stamp[1], stamp[2], stamp[3], stamp[4], stamp[5]);
  WriteBytes(local_ / "K000900.MRK", "mark 7 " + std::to_string(listed_[0]->entryPosition) + " " +
                                         std::to_string(listed_[0]->centralPosition) + " " + hex + "\nstatus\n");

  EXPECT_EQ(EMLCHStatEnvelope(Receiver(), listed_[1], EML_STATE_DELETE), 0);

  EXPECT_EQ(ReadAllRecords(post_ / "MAIL.BOX")[0].kind, envelopes::kRecordDone);
  const size_t first_record = static_cast<size_t>(listed_[1]->centralPosition);
  EXPECT_EQ(ReadBytes(post_ / "MAIL.BOX").substr(0, first_record), records.substr(0, first_record));
  EXPECT_EQ(ReadBytes(post_ / "IVANOV.BOX").substr(0, sender_box.size()), sender_box);
  EXPECT_TRUE(FilesIn(post_ / "MAILFIL").empty());
  EXPECT_TRUE(MarkNotes().empty());
}

// A note of a mark that was all made but for its last line: finishing it again changes
// neither MAIL.BOX (states, stamps, kind) nor the sender's box.
TEST_F(CutMarksTest, FinishingAMarkTwiceChangesNothing) {
  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), listed_[0]), 0);
  const std::string records = ReadBytes(post_ / "MAIL.BOX");
  const std::string sender_box = ReadBytes(post_ / "IVANOV.BOX");
  const envelopes::MailBox record = ReadAllRecords(post_ / "MAIL.BOX")[0];
  const envelopes::RecordStamp stamp = record.recipients[0].stamp;
  char hex[13];
  std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X%02X%02X", stamp[0], stamp[1], stamp[2], stamp[3], stamp[4], stamp[5]);
  const std::string mark = "mark 7 " + std::to_string(listed_[0]->entryPosition) + " " +
                           std::to_string(listed_[0]->centralPosition) + " " + hex + "\nstatus\n";
  const std::string receipt_at = std::to_string(sender_box.size() - envelopes::kBoxEntrySize);
  for (const std::string& note : {mark + "recorded\nreceipt " + receipt_at + "\n", mark + "receipt " + receipt_at + "\n"}) {
    WriteBytes(local_ / "K000900.MRK", note);
    ASSERT_EQ(EMLReceiveEnvelope(Receiver(), listed_[0]), 1) << "received already";
    EXPECT_TRUE(MarkNotes().empty());
    EXPECT_EQ(ReadBytes(post_ / "MAIL.BOX"), records);
    EXPECT_EQ(ReadBytes(post_ / "IVANOV.BOX"), sender_box);
  }
}

class RegistryHeldTest : public CutMarksTest, public ::testing::WithParamInterface<Finish> {};

// freg.dbf held by another program when the receipt is due: whether the sender has a box is
// not known then, so the receipt is not given up; the user's receive or delete is done, and
// the next one appends the receipt.
TEST_P(RegistryHeldTest, TheReceiptWaitsForTheNextReceiveOrDelete) {
  const Finish finish = GetParam();
  {
    ulmex::DosFilePtr holder(platform::_fsopen(DosTestDirs::Dos(cnf_ / "freg.dbf").c_str(), "r+b", SH_DENYRW));
    ASSERT_TRUE(holder);
    EXPECT_EQ(Do(finish, listed_[0]), 0);
  }
  if (finish == Finish::kReceive) {
    EXPECT_EQ(ReceivedMessages().size(), 1u);
  }
  ASSERT_EQ(ReadEntries(post_ / "IVANOV.BOX").size(), 2u) << "the two sent items, no receipt yet";
  EXPECT_EQ(MarkNotes().size(), 1u);

  EXPECT_EQ(Do(finish, listed_[1]), 0);

  ExpectBothFinished(finish);
}

INSTANTIATE_TEST_SUITE_P(Operations, RegistryHeldTest, ::testing::Values(Finish::kReceive, Finish::kDelete),
                         [](const ::testing::TestParamInfo<Finish>& info) {
                           return info.param == Finish::kReceive ? "Receive" : "Delete";
                         });

}  // namespace
}  // namespace receiving_tests
