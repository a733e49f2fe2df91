// Box updates shared by sending, receiving and deleting: saving into the local box, finding
// box files, marking the user's recipient entry, pending recipients and receipts.
#include "ulmex/envelopes/shared_box_updates.h"
#include "fixtures/held_file.h"
#include "fixtures/sending_fixture.h"
#include "ulmex/envelopes/box_entry_updates.h"
#include "ulmex/envelopes/post_office_marks.h"

namespace sending_tests {
namespace {

using envelopes::MailBox;
using fixtures::HeldFile;

// Fixture that writes central records directly into MAIL.BOX so the box-update calls can be tested
// on known bytes.
struct Boxes : SendingTest {
  // A record in MAIL.BOX from IVANOV.AAA to these recipients; read back with its position.
  MailBox Posted(std::vector<fixtures::RecipientSpec> recipients, const std::string& reference = "      ABCDEF") {
    fixtures::RecordSpec spec;
    spec.stamp = {5, 3, 126, 10, 0, 0};
    spec.sender_name = "IVANOV";
    spec.sender_host = "AAA";
    spec.subject = "Subject";
    spec.reference = reference;
    spec.files = {{"QZMAIL", "TXT", "000017", 1, 0, 'S'}};
    spec.recipients = std::move(recipients);
    // An empty record is written first, so the record under test never lies at position 0.
    fixtures::AppendCentralRecord((post_ / "MAIL.BOX").string(), {});  // something before it
    const int32_t position = fixtures::AppendCentralRecord((post_ / "MAIL.BOX").string(), spec);
    return ReadRecord(post_ / "MAIL.BOX", position);
  }
};

TEST_F(Boxes, SavingCreatesTheLocalBoxAndSavingAgainRewritesTheEntry) {
  ASSERT_FALSE(fs::exists(local_ / "LOCAL.BOX"));
  EMENVELOPE* envelope = Letter({"PETROV.AAA"});
  envelope->status = EML_STATUS_SAVED;
  // Both files are new, so the first save puts the entry and the record at offset 0.
  ASSERT_TRUE(envelopes::SaveEnvelope(Session(1), *envelope, EML_BOX_LOCAL_OUTGOING, false));
  EXPECT_EQ(envelope->entryPosition, 0);
  EXPECT_EQ(envelope->centralPosition, 0);
  // The second save, with true, appends a new record at the old end of LMAIL.BOX but rewrites the
  // single LOCAL.BOX entry in place, so the entry stays at 0 and points at first_length.
  const int32_t first_length = static_cast<int32_t>(ReadBytes(local_ / "LMAIL.BOX").size());

  ASSERT_TRUE(envelopes::SaveEnvelope(Session(1), *envelope, EML_BOX_LOCAL_OUTGOING, true));
  EXPECT_EQ(envelope->entryPosition, 0);
  EXPECT_EQ(envelope->centralPosition, first_length);
  const auto entries = ReadEntries(local_ / "LOCAL.BOX");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].position, first_length);
  EXPECT_EQ(entries[0].kind, EML_BOX_LOCAL_OUTGOING);
  EXPECT_EQ(ReadRecord(local_ / "LMAIL.BOX", first_length).kind, envelopes::kRecordBuilt);
  envelope_records::FreeEnvelope(envelope);
}

TEST_F(Boxes, ReceivedEnvelopeNamesItsSenderAsOnlyRecipientExceptForTheSpecialClient) {
  // For user type 1 the saved received record lists only the sender; type 4 keeps both original
  // recipients.
  for (const uint16_t user_type : {1, 4}) {
    EMENVELOPE* envelope = Letter({"IVANOV.AAA", "OTHER.AAA"});
    envelope->sender.address = envelope_records::CopyText("PETROV.AAA");
    envelope->status = EML_STATUS_RECEIVED;
    envelopes::SaveEnvelope(Session(user_type), *envelope, EML_BOX_LOCAL_RECEIVED, false);
    const MailBox record = ReadRecord(local_ / "LMAIL.BOX", envelope->centralPosition);
    if (user_type == 1) {
      ASSERT_EQ(record.recipients.size(), 1u);
      EXPECT_EQ(Name(record.recipients[0].name, 7), "PETROV");
    } else {
      EXPECT_EQ(record.recipients.size(), 2u);
    }
    envelope_records::FreeEnvelope(envelope);
  }
}

TEST_F(Boxes, FindBoxPathRoutesByNodeAndOnlyToUsersAndTheBroadcastBox) {
  const std::string cyrillic = "\x8f\x85\x92\x90\x8e\x82";  // a registered user, code page 866
  const std::string cyrillic_box = cyrillic + ".BOX";
  // Box files for names that must still be refused are created too, so a refusal cannot come from
  // a missing file alone.
  for (const std::string box : {"VSEM", "GONE", "CLERK", "NOBODY", cyrillic.c_str()})
    fixtures::CreateEmptyFile(post_ / (box + ".BOX"));
  struct Case {
    const char* name;
    const char* host;
    const char* box;  // nullptr: none
  };
  // Names on this node map to their own box, hosts BBB and CCC both route to BBB.BOX, and DDD and
  // ZZZ get none. Names carrying path characters are refused, and so are the central file, a node
  // box and boxes of unregistered users, even when the file exists.
  const Case cases[] = {
      {"PETROV", "AAA", "PETROV.BOX"}, {"NOBODY", "AAA", nullptr}, {"GATE", "BBB", "BBB.BOX"},
      {"FAR", "CCC", "BBB.BOX"},       {"X", "DDD", nullptr},      {"X", "ZZZ", nullptr},
      {"..", "AAA", nullptr},          {"A\\B", "AAA", nullptr},   {"C:X", "AAA", nullptr},
      // System files and boxes that are no user's: the central file, a node box, the boxes
      // of a deleted registration, of another system's user, of a name never registered.
      {"MAIL", "AAA", nullptr},        {"BBB", "AAA", nullptr},    {"GONE", "AAA", nullptr},
      {"CLERK", "AAA", nullptr},       {"NOBODY", "AAA", nullptr}, {"VSEM", "AAA", "VSEM.BOX"},
      {cyrillic.c_str(), "AAA", cyrillic_box.c_str()},
  };
  for (const Case& c : cases) {
    const auto path = envelopes::FindBoxPath(c.name, c.host);
    if (c.box == nullptr) {
      EXPECT_FALSE(path) << c.name << "." << c.host;
    } else {
      ASSERT_TRUE(path) << c.name << "." << c.host;
      // The expected path is compared in its DOS form.
      EXPECT_EQ(*path, DosTestDirs::Dos(post_ / c.box));
    }
  }
}

TEST_F(Boxes, MarkRecipientRewritesTheUsersEntryInPlaceAfterReadingTheRecordAgain) {
  MailBox record = Posted({{"GATE", "BBB", {}, 1}, {"ivanov", "aaa", {}, 2}, {"PETROV", "AAA", {}, 2}});
  // Meanwhile another workstation marked PETROV's entry: the record in memory is stale.
  MailBox other = record;
  // Marking as PETROV through a copy writes PETROV's entry, index 2, to the file while record
  // still shows the old state.
  ulmex::MutableMailSettings().user_name = "PETROV";
  ASSERT_EQ(envelopes::MarkRecipient(other, EML_DELIVERY_RECEIVED, {1, 1, 126, 1, 1, 1}), 2);
  ulmex::MutableMailSettings().user_name = "IVANOV";

  const envelopes::RecordStamp stamp{9, 9, 126, 9, 9, 9};
  // Index 1 is returned because "ivanov" matches the user IVANOV despite its case. The call
  // rereads the record first, so record now shows PETROV's earlier mark too.
  EXPECT_EQ(envelopes::MarkRecipient(record, EML_DELIVERY_RECEIVED, stamp), 1);
  EXPECT_EQ(record.recipients[2].state, EML_DELIVERY_RECEIVED) << "the record as the file holds it";
  const MailBox reread = ReadRecord(post_ / "MAIL.BOX", record.position);
  EXPECT_EQ(reread.recipients[1].state, EML_DELIVERY_RECEIVED);
  EXPECT_EQ(reread.recipients[1].stamp, stamp);
  // The gateway entry keeps its state 1.
  EXPECT_EQ(reread.recipients[0].state, 1);
  EXPECT_EQ(reread.recipients[2].state, EML_DELIVERY_RECEIVED);

  const MailBox without_user = Posted({{"PETROV", "AAA", {}, 2}});
  const std::string before = ReadBytes(post_ / "MAIL.BOX");
  MailBox copy = without_user;
  // With no entry for the current user the call returns -1 and leaves MAIL.BOX byte for byte as it
  // was.
  EXPECT_EQ(envelopes::MarkRecipient(copy, 7, stamp), -1);
  EXPECT_EQ(ReadBytes(post_ / "MAIL.BOX"), before);
}

TEST_F(Boxes, PendingRecipients) {
  struct Case {
    std::vector<fixtures::RecipientSpec> recipients;
    bool pending;
  };
  // A gateway entry in state 1 keeps the record pending, but one in state 0 does not. A local
  // recipient without a box does not keep it pending (row four), while IVANOV's entry in state 2
  // still does (row five).
  const Case cases[] = {
      {{{"IVANOV", "AAA", {}, 7}, {"GATE", "BBB", {}, 1}}, true},
      {{{"IVANOV", "AAA", {}, 7}, {"GATE", "BBB", {}, 0}}, false},
      {{{"IVANOV", "AAA", {}, 6}, {"PETROV", "AAA", {}, 7}}, false},
      // No box on this node: nobody will ever receive it.
      {{{"IVANOV", "AAA", {}, 7}, {"NOBODY", "AAA", {}, 0}}, false},
      {{{"IVANOV", "AAA", {}, 2}, {"NOBODY", "AAA", {}, 0}}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(envelopes::HasPendingRecipient(Posted(c.recipients)), c.pending);
}

TEST_F(Boxes, ReceiptCarriesTheStampKeptInALongReference) {
  const envelopes::RecordStamp given{1, 1, 126, 1, 1, 1};
  const MailBox plain = Posted({{"PETROV", "AAA", {}, 7}});
  envelopes::AppendReceipt(plain, given);
  std::string reference = "      ABCDEF";
  // Six bytes past the 12-character reference hold a stamp; the second receipt takes it instead of
  // the given one, byte by byte: 11, 12, 126, 13, 14, 15.
  reference += std::string{'\x0b', '\x0c', '\x7e', '\x0d', '\x0e', '\x0f'};
  const MailBox stamped = Posted({{"PETROV", "AAA", {}, 7}}, reference);
  envelopes::AppendReceipt(stamped, given);

  const auto receipts = ReadEntries(post_ / "IVANOV.BOX");
  ASSERT_EQ(receipts.size(), 2u);
  EXPECT_EQ(receipts[0].kind, envelopes::kEntrySentItem);
  EXPECT_EQ(receipts[0].status, EML_STATUS_SENT_ITEM);
  EXPECT_EQ(receipts[0].position, plain.position);
  EXPECT_EQ(receipts[0].stamp, given);
  EXPECT_EQ(receipts[1].stamp, (envelopes::RecordStamp{11, 12, 126, 13, 14, 15}));

  // A sender on another node, or without a box, gets none.
  fs::remove(post_ / "IVANOV.BOX");
  // AppendReceipt does not create a missing sender box.
  envelopes::AppendReceipt(plain, given);
  EXPECT_FALSE(fs::exists(post_ / "IVANOV.BOX"));
}

TEST_F(Boxes, ReceiptNeverGoesIntoASystemFileNamedAsSender) {
  MailBox forged = Posted({{"IVANOV", "AAA", {}, 7}});
  for (const char* sender : {"MAIL", "BBB"}) {
    // The sender is forged as the central file's name and then as the node box's name. The call
    // still reports success, but neither file changes.
    envelopes::SetPaddedField(forged.senderName, 7, sender);
    const std::string file = std::string(sender) + ".BOX";
    const std::string before = ReadBytes(post_ / file);
    EXPECT_TRUE(envelopes::AppendReceipt(forged, {1, 1, 126, 1, 1, 1}));
    EXPECT_EQ(ReadBytes(post_ / file), before) << file;
  }
}

TEST_F(Boxes, AppendAfterATornTailStartsOnAnEntryBoundary) {
  const fs::path box = post_ / "PETROV.BOX";
  fixtures::AppendBoxEntry(box.string(), {.stamp = {1, 1, 126, 0, 0, 0}, .position = 0});
  // Five stray bytes follow one whole entry. The offsets 26 and 39 below show 13-byte entries: the
  // next append skips to the boundary at 26 rather than writing at 18.
  fixtures::AppendBytes(box.string(), {6, 6, 1, 2, 3});  // a crash in the middle of an append
  envelopes::UserBox entry;
  entry.kind = envelopes::kEntryIncoming;
  entry.marker = envelopes::kEntryLive;
  entry.stamp = {2, 2, 126, 0, 0, 0};
  entry.position = 77;
  entry.status = EML_STATUS_DELIVERED;
  EXPECT_EQ(envelopes::AppendBoxEntry(DosTestDirs::Dos(box), entry, false), 26);
  EXPECT_EQ(envelopes::AppendBoxEntry(DosTestDirs::Dos(box), entry, false), 39);

  const auto entries = ReadEntries(box);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].marker, envelopes::kEntryLive);
  // Read back, the padded gap forms one entry that is neither live nor deleted.
  EXPECT_NE(entries[1].marker, envelopes::kEntryLive) << "the torn bytes read as one damaged entry";
  EXPECT_NE(entries[1].marker, envelopes::kEntryDeleted);
  for (size_t i : {2u, 3u}) {
    EXPECT_EQ(entries[i].position, 77);
    EXPECT_EQ(entries[i].stamp, entry.stamp);
  }
  // A missing box is a failure unless it may be made.
  EXPECT_EQ(envelopes::AppendBoxEntry(DosTestDirs::Dos(post_ / "NEW.BOX"), entry, false), -1);
  EXPECT_EQ(envelopes::AppendBoxEntry(DosTestDirs::Dos(post_ / "NEW.BOX"), entry, true), 0);
}

TEST_F(Boxes, ReadersLetAppendersInAndAppendersExcludeEachOther) {
  const fs::path box = post_ / "PETROV.BOX";
  envelopes::UserBox entry;
  entry.kind = envelopes::kEntryIncoming;
  entry.marker = envelopes::kEntryLive;
  {
    // A reader opened with deny-none does not stop an append; the box is empty, so the entry lands
    // at 0.
    HeldFile reader(box, "rb", SH_DENYNONE);
    ASSERT_TRUE(reader.held());
    EXPECT_EQ(envelopes::AppendBoxEntry(DosTestDirs::Dos(box), entry, false), 0);
  }
  {
    // An appender holding the box with deny-write makes AppendBoxEntry give up with -1 after its
    // retries.
    HeldFile appender(box, "ab", SH_DENYWR);
    ASSERT_TRUE(appender.held());
    EXPECT_EQ(envelopes::AppendBoxEntry(DosTestDirs::Dos(box), entry, false), -1) << "after its retries";
    HeldFile reader(box, "rb", SH_DENYNONE);
    EXPECT_TRUE(reader.held()) << "a reader comes in beside an appender";
  }
  // Only the append made beside the reader landed.
  EXPECT_EQ(ReadEntries(box).size(), 1u);
}

}  // namespace
}  // namespace sending_tests
