// A record cut short at the end of MAIL.BOX (its sender killed, a full disk) damages only
// itself: the next letter is appended on its own, the cut letter cannot be received, and no
// mark of it lands in another record. And a received letter is on the disk before the post
// office records it as received.
#include <map>
#include <set>

#include "fixtures/receiving_fixture.h"
#include "platform/dos_files.h"

namespace receiving_tests {
namespace {

std::string Slice(const std::string& bytes, int32_t at, size_t count) { return bytes.substr(static_cast<size_t>(at), count); }

struct Cut {
  const char* what;
  int keep;  // bytes of the first record left; negative: that many cut off its end
};

TEST_F(ReceivingTest, ARecordCutShortAtTheEndDamagesNoOtherLetter) {
  for (const Cut& cut : {Cut{"inside its recipients", -5}, Cut{"behind its head", 40}, Cut{"inside its head", 20},
                         Cut{"after two bytes", 2}}) {
    SCOPED_TRACE(cut.what);
    for (const char* box : {"MAIL.BOX", "PETROV.BOX"}) fs::resize_file(post_ / box, 0);
    SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("A.TXT", 100)}, "cut"));
    const std::string first = ReadBytes(post_ / "MAIL.BOX");
    const size_t kept = cut.keep < 0 ? first.size() + static_cast<size_t>(cut.keep) : static_cast<size_t>(cut.keep);
    fs::resize_file(post_ / "MAIL.BOX", kept);

    SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("B.TXT", 100)}, "whole"));
    const std::vector<envelopes::UserBox> entries = ReadEntries(post_ / "PETROV.BOX");
    ASSERT_EQ(entries.size(), 2u);
    const int32_t second = entries[1].position;
    EXPECT_GE(second, static_cast<int32_t>(kept)) << "the new record starts behind the cut one";
    const envelopes::MailBox whole = ReadRecord(post_ / "MAIL.BOX", second);
    EXPECT_EQ(whole.position, second);
    EXPECT_EQ(whole.subject, "whole");
    const std::string record_before = ReadBytes(post_ / "MAIL.BOX").substr(static_cast<size_t>(second));

    ReceivedMessages().clear();
    std::vector<EMENVELOPE*> listed = List("PETROV", EML_BOX_USER);
    for (EMENVELOPE* letter : listed)
      if (letter->centralPosition == 0) {
        EXPECT_EQ(EMLReceiveEnvelope(Receiver(), letter), 1) << "the cut letter";
      }
    EXPECT_EQ(ReadBytes(post_ / "MAIL.BOX").substr(static_cast<size_t>(second)), record_before)
        << "nothing of the cut letter is written into the next record";
    for (EMENVELOPE* letter : listed)
      if (letter->centralPosition == second) {
        EXPECT_EQ(EMLReceiveEnvelope(Receiver(), letter), 0);
      }
    ASSERT_EQ(ReceivedMessages().size(), 1u);
    EXPECT_EQ(ReceivedMessages()[0].contents, std::vector<std::string>{Source("B.TXT")});
    EXPECT_EQ(ReadRecord(post_ / "MAIL.BOX", second).recipients.at(0).state, EML_DELIVERY_RECEIVED);
  }
}

// MAIL.BOX as a send before the fix left it: a record cut short with the next record written
// straight behind its bytes. The cut record reads on into the next one; nothing is written
// into it for the cut letter.
TEST_F(ReceivingTest, AMarkIsNotWrittenIntoARecordThatRunsIntoTheNextOne) {
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("A.TXT", 100)}, "cut"));
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("B.TXT", 100)}, "whole"));
  const std::string bytes = ReadBytes(post_ / "MAIL.BOX");
  const std::vector<envelopes::UserBox> entries = ReadEntries(post_ / "PETROV.BOX");
  const int32_t second = entries[1].position;
  const int32_t moved = second - 5;
  std::string next = bytes.substr(static_cast<size_t>(second));
  for (int i = 0; i < 4; ++i) next[31 + i] = static_cast<char>(static_cast<uint32_t>(moved) >> (8 * i));
  WriteBytes(post_ / "MAIL.BOX", bytes.substr(0, static_cast<size_t>(moved)) + next);
  std::string box = ReadBytes(post_ / "PETROV.BOX");
  for (int i = 0; i < 4; ++i) box[13 + 8 + i] = static_cast<char>(static_cast<uint32_t>(moved) >> (8 * i));
  WriteBytes(post_ / "PETROV.BOX", box);

  std::vector<EMENVELOPE*> listed = List("PETROV", EML_BOX_USER);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(EMLReceiveEnvelope(Receiver(), listed[0]), 1);
  EXPECT_EQ(Slice(ReadBytes(post_ / "MAIL.BOX"), moved, next.size()), next);
  EXPECT_EQ(ReadEntries(post_ / "PETROV.BOX")[0].status, EML_STATUS_DELIVERED) << "the cut letter stays as it was";
  EXPECT_EQ(EMLReceiveEnvelope(Receiver(), listed[1]), 0);
  EXPECT_EQ(ReadRecord(post_ / "MAIL.BOX", moved).recipients.at(0).state, EML_DELIVERY_RECEIVED);
}

// The start of another record's head behind the last whole record (a send appending right
// now, or one killed in its first bytes) does not stop the letter before it.
TEST_F(ReceivingTest, ALetterBeforeTheStartOfAnotherRecordIsReceived) {
  for (const size_t torn : {size_t{1}, size_t{12}, size_t{34}}) {
    SCOPED_TRACE(torn);
    for (const char* box : {"MAIL.BOX", "PETROV.BOX"}) fs::resize_file(post_ / box, 0);
    SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("A.TXT", 100)}, "whole"));
    const std::string bytes = ReadBytes(post_ / "MAIL.BOX");
    std::string head = bytes.substr(0, 34);
    const auto at = static_cast<uint32_t>(bytes.size());
    for (int i = 0; i < 3; ++i) head[31 + i] = static_cast<char>(at >> (8 * i));
    WriteBytes(post_ / "MAIL.BOX", bytes + head.substr(0, torn));
    EXPECT_EQ(EMLReceiveEnvelope(Receiver(), List("PETROV", EML_BOX_USER).at(0)), 0);
  }
}

// What was committed, and the status of PETROV's box entry at that moment.
std::map<std::string, uint8_t>& CommittedBeforeMark() {
  static std::map<std::string, uint8_t> committed;
  return committed;
}
fs::path& WatchedBox() {
  static fs::path box;
  return box;
}

TEST_F(ReceivingTest, AReceivedLetterIsOnTheDiskBeforeThePostOfficeIsMarked) {
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("REPORT.TXT", 600)}));
  EMENVELOPE* listed = List("PETROV", EML_BOX_USER)[0];
  CommittedBeforeMark().clear();
  WatchedBox() = post_ / "PETROV.BOX";
  platform::set_commit_observer([](const std::string& host) {
    CommittedBeforeMark().emplace(host, ReadEntries(WatchedBox()).at(0).status);
  });
  WhileReceived() = [] {};
  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), listed), 0);
  platform::set_commit_observer(nullptr);
  ASSERT_EQ(ReceivedMessages().size(), 1u);
  const fs::path delivered = HostPath(ReceivedMessages()[0].stored.at(0));

  std::set<fs::path> expected{delivered, inbox_, local_ / "LMAIL.BOX", local_ / "LOCAL.BOX", local_,
                              local_ / "MAILFIL"};
  for (const fs::path& path : expected) {
    auto found = CommittedBeforeMark().find(path.string());
    ASSERT_NE(found, CommittedBeforeMark().end()) << path << " was not committed";
    EXPECT_EQ(found->second, EML_STATUS_DELIVERED) << path << " was committed after the mark";
  }
  size_t local_stored = 0;
  for (const auto& [path, status] : CommittedBeforeMark())
    if (fs::path(path).parent_path() == local_ / "MAILFIL") ++local_stored;
  EXPECT_EQ(local_stored, 1u) << "the local copy of the file";
}

}  // namespace
}  // namespace receiving_tests
