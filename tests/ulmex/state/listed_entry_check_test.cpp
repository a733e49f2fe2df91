// Receive, delete and the closing of sent items act only on the box entry as it was listed:
// a second call, a stale listing or a crafted position changes nothing.
#include <gtest/gtest.h>

#include "fixtures/receiving_fixture.h"

namespace state_tests {
namespace {

using namespace receiving_tests;

// PostOfficeBytes joins the contents of MAIL.BOX, PETROV.BOX and IVANOV.BOX with "|" between them,
// so one string comparison shows that none of the three changed.
class ListedEntryCheck : public ReceivingTest {
 protected:
  std::string PostOfficeBytes() {
    return ReadBytes(post_ / "MAIL.BOX") + "|" + ReadBytes(post_ / "PETROV.BOX") + "|" + ReadBytes(post_ / "IVANOV.BOX");
  }
};

// Each listed entry may be acted on once: after a receive or a delete, both calls on the same
// listing return 1 and leave the post office files as they were.
TEST_F(ListedEntryCheck, ReceivingOrDeletingTwiceActsOnce) {
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("NOTE.TXT", 50)}));
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("NOTE.TXT", 50)}));
  const std::vector<EMENVELOPE*> listed = List("PETROV", EML_BOX_USER);
  ASSERT_EQ(listed.size(), 2u);

  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), listed[0]), 0);
  // The snapshot is taken after the first receive, so the refused calls that follow are measured
  // against the state it left.
  std::string after = PostOfficeBytes();
  EXPECT_EQ(EMLReceiveEnvelope(Receiver(), listed[0]), 1);
  EXPECT_EQ(EMLCHStatEnvelope(Receiver(), listed[0], EML_STATE_DELETE), 1) << "received already";
  EXPECT_EQ(ReceivedMessages().size(), 1u);
  EXPECT_EQ(PostOfficeBytes(), after);

  ASSERT_EQ(EMLCHStatEnvelope(Receiver(), listed[1], EML_STATE_DELETE), 0);
  after = PostOfficeBytes();
  EXPECT_EQ(EMLCHStatEnvelope(Receiver(), listed[1], EML_STATE_DELETE), 1);
  EXPECT_EQ(EMLReceiveEnvelope(Receiver(), listed[1]), 1) << "deleted already";
  EXPECT_EQ(StateMessages().size(), 1u);
  EXPECT_EQ(PostOfficeBytes(), after);
  // IVANOV's box holds two sent items plus one receipt for the receive and one for the delete.
  EXPECT_EQ(ReadEntries(post_ / "IVANOV.BOX").size(), 4u) << "two sent items and one receipt each";
}

// Each case points one listed envelope at a wrong entry or record; every call must return 1 and
// leave all three files byte for byte.
TEST_F(ListedEntryCheck, CraftedPositionsChangeNothing) {
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("NOTE.TXT", 50)}));
  SendAs("SIDOROV", Letter({"PETROV.AAA"}, {SourceFile("MEMO.TXT", 50)}));
  const std::vector<EMENVELOPE*> incoming = List("PETROV", EML_BOX_USER);
  ASSERT_EQ(incoming.size(), 2u);
  // SIDOROV's record position is read from the listing before it is received, so the cases can aim
  // at a record other than the listed one.
  const int32_t other_record = incoming[1]->centralPosition;  // SIDOROV's letter
  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), incoming[1]), 0);
  const std::vector<EMENVELOPE*> sent = List("IVANOV", EML_BOX_SENT);
  ASSERT_EQ(sent.size(), 1u);
  // The snapshot is taken after SIDOROV's letter was received, so the cases are compared with that
  // state.
  const std::string before = PostOfficeBytes();

  struct Case {
    const char* what;
    EMENVELOPE* envelope;
    int32_t entry, central;
    bool receive;  // else delete
  };
  const Case cases[] = {
      {"incoming entry pointed at another record", incoming[0], incoming[0]->entryPosition, other_record, true},
      {"incoming entry in the middle of an entry", incoming[0], incoming[0]->entryPosition + 5,
       incoming[0]->centralPosition, true},
      {"another entry of the box", incoming[0], incoming[1]->entryPosition, incoming[1]->centralPosition, false},
      {"entry past the end", incoming[0], 13 * 40, incoming[0]->centralPosition, false},
      {"sent item pointed at another user's record", sent[0], sent[0]->entryPosition, other_record, false},
      {"sent item in the middle of a record", sent[0], sent[0]->entryPosition, sent[0]->centralPosition + 1, false},
  };
  // The real positions are saved and put back after each case, so every case changes only the two
  // fields it names.
  for (const Case& c : cases) {
    const int32_t entry = c.envelope->entryPosition, central = c.envelope->centralPosition;
    c.envelope->entryPosition = c.entry;
    c.envelope->centralPosition = c.central;
    EXPECT_EQ(c.receive ? EMLReceiveEnvelope(Receiver(), c.envelope)
                        : EMLCHStatEnvelope(Receiver(), c.envelope, EML_STATE_DELETE),
              1)
        << c.what;
    EXPECT_EQ(PostOfficeBytes(), before) << c.what;
    c.envelope->entryPosition = entry;
    c.envelope->centralPosition = central;
  }
  // Only the one real receive counts, and no delete notice was sent for any crafted case.
  EXPECT_EQ(ReceivedMessages().size(), 1u);
  EXPECT_TRUE(StateMessages().empty());
}

// A sent item pointed at another done record still hands over its receipt but closes nothing; with
// its real position the same call closes the sender's entry and the record.
TEST_F(ListedEntryCheck, ReceiptClosesOnlyTheSentItemAsListed) {
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("NOTE.TXT", 50)}));
  SendAs("SIDOROV", Letter({"PETROV.AAA"}, {SourceFile("MEMO.TXT", 50)}));
  const std::vector<EMENVELOPE*> incoming = List("PETROV", EML_BOX_USER);
  ASSERT_EQ(incoming.size(), 2u);
  const int32_t other_record = incoming[1]->centralPosition;  // SIDOROV's, done too
  for (EMENVELOPE* envelope : incoming) ASSERT_EQ(EMLReceiveEnvelope(Receiver(), envelope), 0);
  std::vector<EMENVELOPE*> sent = List("IVANOV", EML_BOX_SENT);
  ASSERT_FALSE(sent.empty());
  EMENVELOPE* item = sent[0];
  // The recipient has already received the letter, so its record is done, which is when a sent
  // item may close it.
  ASSERT_EQ(item->recipients->items[0]->state, EML_DELIVERY_RECEIVED);
  const std::string before = PostOfficeBytes();
  const int32_t central = item->centralPosition;
  // The item now points at SIDOROV's record, which has also been received.
  item->centralPosition = other_record;

  EXPECT_EQ(EMLReceiveEnvelope(Receiver(), item), 0) << "the receipt is handed over";
  EXPECT_EQ(PostOfficeBytes(), before) << "but nothing is closed for a crafted position";

  item->centralPosition = central;
  // The real position is put back, and the same call must now close both the entry and the record.
  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), item), 0);
  EXPECT_EQ(ReadEntries(post_ / "IVANOV.BOX")[0].status, EML_STATUS_CLOSED);
  EXPECT_EQ(ReadRecord(post_ / "MAIL.BOX", central).kind, envelopes::kRecordClosed);
}

}  // namespace
}  // namespace state_tests
