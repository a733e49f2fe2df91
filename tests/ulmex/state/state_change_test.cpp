/*
 * Tests changing envelope states through EMLCHStatEnvelope with EML_STATE_DELETE, on post office
 * and local envelopes. A recipient's delete marks its entry and its delivery state as deleted and
 * sends the sender a receipt; the record is closed and its stored files removed only when no
 * recipient still waits. Closing a sender's sent item closes the record only once it is done. A
 * local envelope can be dropped offline, even twice, and every refused call leaves the post office
 * boxes byte for byte.
 */
#include <gtest/gtest.h>

#include "fixtures/receiving_fixture.h"

namespace state_tests {
namespace {

using namespace receiving_tests;

// Adds nothing to ReceivingTest; it only groups these tests under one fixture name.
class StateChangeTest : public ReceivingTest {};

TEST_F(StateChangeTest, RecipientDeletesWithoutReceiving) {
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("NOTE.TXT", 50)}));
  const envelopes::MailBox sent = LastCentralRecord();
  EMENVELOPE* listed = List("PETROV", EML_BOX_USER)[0];

  ASSERT_EQ(EMLCHStatEnvelope(Receiver(), listed, EML_STATE_DELETE), 0);

  // Exactly one state notice is sent, and it carries the deleted status.
  EXPECT_EQ(StateMessages(), std::vector<uint8_t>{EML_STATUS_DELETED});
  EXPECT_EQ(ReadEntries(post_ / "PETROV.BOX")[0].status, EML_STATUS_DELETED);
  const envelopes::MailBox record = LastCentralRecord();
  EXPECT_EQ(record.recipients[0].state, EML_DELIVERY_DELETED);
  EXPECT_EQ(record.kind, envelopes::kRecordClosed);
  // Rewriting the record keeps its stamp, which is how box entries are matched to it.
  EXPECT_EQ(record.stamp, sent.stamp);
  EXPECT_TRUE(FilesIn(post_ / "MAILFIL").empty());
  const auto sender_box = ReadEntries(post_ / "IVANOV.BOX");
  // The sender's box holds its sent item and, second, the receipt for the delete.
  ASSERT_EQ(sender_box.size(), 2u);
  EXPECT_EQ(sender_box[1].status, EML_STATUS_SENT_ITEM);
  EXPECT_EQ(sender_box[1].stamp, sent.stamp) << "the receipt of a delete carries the send time";
}

TEST_F(StateChangeTest, LastLocalRecipientDeletingCompletesTheRecord) {
  SendAs("IVANOV", Letter({"PETROV.AAA", "SIDOROV.AAA"}, {SourceFile("NOTE.TXT", 50)}));
  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), List("PETROV", EML_BOX_USER)[0]), 0);
  EXPECT_EQ(LastCentralRecord().kind, envelopes::kRecordWritten);
  // PETROV has received, but SIDOROV still waits, so the record stays written and its one stored
  // file stays.
  EXPECT_EQ(FilesIn(post_ / "MAILFIL").size(), 1u);

  ASSERT_EQ(EMLCHStatEnvelope(Receiver(), List("SIDOROV", EML_BOX_USER)[0], EML_STATE_DELETE), 0);
  const envelopes::MailBox record = LastCentralRecord();
  EXPECT_EQ(record.kind, envelopes::kRecordClosed);
  // Recipient states stay apart in record order: received for PETROV, deleted for SIDOROV.
  EXPECT_EQ(record.recipients[0].state, EML_DELIVERY_RECEIVED);
  EXPECT_EQ(record.recipients[1].state, EML_DELIVERY_DELETED);
  EXPECT_TRUE(FilesIn(post_ / "MAILFIL").empty());
}

TEST_F(StateChangeTest, ClosingASentItemTurnsOnlyADoneRecordIntoClosed) {
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("NOTE.TXT", 50)}));
  ASSERT_EQ(EMLCHStatEnvelope(Receiver(), List("IVANOV", EML_BOX_SENT)[0], EML_STATE_DELETE), 0);
  EXPECT_EQ(ReadEntries(post_ / "IVANOV.BOX")[0].status, EML_STATUS_CLOSED);
  // Closing while PETROV still waits changes only the sender's entry; the record stays written and
  // no state notice goes out.
  EXPECT_EQ(LastCentralRecord().kind, envelopes::kRecordWritten) << "PETROV still waits for it";
  EXPECT_TRUE(StateMessages().empty());

  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("NOTE.TXT", 50)}));
  // back() picks the newer letter, because the first is still unread in PETROV's box.
  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), List("PETROV", EML_BOX_USER).back()), 0);
  EXPECT_EQ(LastCentralRecord().kind, envelopes::kRecordDone);
  const std::vector<EMENVELOPE*> sent = List("IVANOV", EML_BOX_SENT);
  ASSERT_FALSE(sent.empty());
  ASSERT_EQ(EMLCHStatEnvelope(Receiver(), sent[0], EML_STATE_DELETE), 0);
  // The record turning closed shows that this close reached the second letter's record, which was
  // done.
  EXPECT_EQ(LastCentralRecord().kind, envelopes::kRecordClosed);
}

TEST_F(StateChangeTest, LocalEnvelopeIsDroppedEvenTwice) {
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("NOTE.TXT", 50)}));
  ReceiveAnswer() = 0;  // the received envelope stays in the local box
  ASSERT_EQ(EMLReceiveEnvelope(Receiver(), List("PETROV", EML_BOX_USER)[0]), 0);
  EMENVELOPE* local = List("PETROV", EML_BOX_LOCAL_RECEIVED)[0];
  const std::string stored = local->files->items[0]->storedFile;
  ASSERT_TRUE(fs::exists(local_ / "MAILFIL" / stored));

  // Offline on purpose: a local delete must not need the post office.
  SetPostOfficeConnectionFlag(0);
  EXPECT_EQ(EMLCHStatEnvelope(Receiver(), local, EML_STATE_DELETE), 0);
  EXPECT_EQ(EMLCHStatEnvelope(Receiver(), local, EML_STATE_DELETE), 0);
  // The entry is only marked deleted, so the second delete on the same envelope still returns 0.
  EXPECT_EQ(ReadEntries(local_ / "LOCAL.BOX").back().marker, envelopes::kEntryDeleted);
  EXPECT_FALSE(fs::exists(local_ / "MAILFIL" / stored));
}

TEST_F(StateChangeTest, RefusedChangesLeaveTheBoxesAsTheyWere) {
  SendAs("IVANOV", Letter({"PETROV.AAA"}, {SourceFile("NOTE.TXT", 50)}));
  EMENVELOPE* listed = List("PETROV", EML_BOX_USER)[0];
  const std::string box = ReadBytes(post_ / "PETROV.BOX");
  const std::string records = ReadBytes(post_ / "MAIL.BOX");
  // A letter that was never saved, shown as a saved local outgoing envelope.
  EMENVELOPE* unsaved = Letter({"PETROV.AAA"});
  unsaved->boxKind = EML_BOX_LOCAL_OUTGOING;
  unsaved->status = EML_STATUS_SAVED;

  struct Case {
    const char* what;
    uint16_t session;
    EMENVELOPE* envelope;
    uint16_t box_kind, operation;
    uint8_t status;
    bool connected;
  };
  const uint16_t session = Receiver();
  const Case cases[] = {
      {"null envelope", session, nullptr, 0, 1, 0, true},
      {"unknown session", 14, listed, EML_BOX_USER, 1, 2, true},
      {"broadcast box", session, listed, EML_BOX_BROADCAST, 1, 2, true},
      {"received status", session, listed, EML_BOX_USER, 1, EML_STATUS_RECEIVED, true},
      {"not logged on", session, listed, EML_BOX_USER, 1, 2, false},
      {"operation 2", session, listed, EML_BOX_USER, 2, 2, true},
      {"operation 4", session, listed, EML_BOX_USER, 4, 2, true},
      {"local operation 3 on a sent status", session, unsaved, EML_BOX_LOCAL_OUTGOING, 3, EML_STATUS_SENT, true},
      {"local, never saved", session, unsaved, EML_BOX_LOCAL_OUTGOING, 1, EML_STATUS_SAVED, true},
  };
  // Each case overwrites boxKind and status and none restores them, so every case sets all the
  // fields its check depends on; the null case touches no envelope.
  for (const Case& c : cases) {
    if (c.envelope) {
      c.envelope->boxKind = c.box_kind;
      c.envelope->status = c.status;
    }
    // The connection flag is set for every case, so the offline case does not leak into the ones
    // after it.
    SetPostOfficeConnectionFlag(c.connected ? 1 : 0);
    EXPECT_EQ(EMLCHStatEnvelope(c.session, c.envelope, c.operation), 1) << c.what;
  }
  EXPECT_TRUE(StateMessages().empty());
  // After all the refused calls, the recipient's box and the records must equal the snapshots
  // taken before them.
  EXPECT_EQ(ReadBytes(post_ / "PETROV.BOX"), box);
  EXPECT_EQ(ReadBytes(post_ / "MAIL.BOX"), records);
  EMLFREEENVELOPE(unsaved);
}

}  // namespace
}  // namespace state_tests
