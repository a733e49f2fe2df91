// Sending envelopes end to end: local save, delivery into the post office's boxes and node
// boxes, the later send of an envelope saved offline, and the sender the envelope is filed
// under.
#include "platform/module.h"

#include "fixtures/sending_fixture.h"
#include "ulmex/envelopes/envelope_sending.h"
#include "ulmex/envelopes/shared_box_updates.h"

namespace sending_tests {
namespace {

using envelopes::MailBox;
using envelopes::UserBox;

// Frees the envelope when the test's scope ends, including when an ASSERT returns early.
struct OwnedEnvelope {
  explicit OwnedEnvelope(EMENVELOPE* e) : envelope(e) {}
  ~OwnedEnvelope() { envelope_records::FreeEnvelope(envelope); }
  EMENVELOPE* envelope;
};

TEST_F(SendingTest, LocalAndNodeRecipientsGetOneEntryEachAndStatesTellWhere) {
  const uint16_t session = Session(1);
  // The six addresses cover each delivery state: a local box, two users at the connected node, a
  // user at the remote node, an unregistered user and an unknown node.
  OwnedEnvelope letter(Letter({"PETROV.AAA", "GATE.BBB", "OTHER.BBB", "FAR.CCC", "NOBODY.AAA", "X.ZZZ"},
                              {SourceFile("note.txt", 40)}));
  ASSERT_EQ(EMLSendEnvelope(session, letter.envelope), 0);

  const MailBox record = LastCentralRecord();
  EXPECT_EQ(record.kind, envelopes::kRecordWritten);
  // The sender is the user Configure("IVANOV") logged on, read from a field seven characters wide.
  EXPECT_EQ(Name(record.senderName, 7), "IVANOV");
  std::vector<int> states;
  for (const auto& r : record.recipients) states.push_back(r.state);
  // PETROV has a box here; BBB and CCC (behind BBB) go to BBB.BOX; NOBODY has no box; ZZZ
  // is no node of ours.
  EXPECT_EQ(states, (std::vector<int>{2, 1, 1, 1, 0, 0}));
  // Every recipient carries the record's own stamp.
  for (const auto& r : record.recipients) EXPECT_EQ(r.stamp, record.stamp);

  const std::vector<UserBox> petrov = ReadEntries(post_ / "PETROV.BOX");
  ASSERT_EQ(petrov.size(), 1u);
  EXPECT_EQ(petrov[0].kind, envelopes::kEntryIncoming);
  EXPECT_EQ(petrov[0].status, EML_STATUS_DELIVERED);
  // ReadAllRecords sets each record's position to the byte offset where it really starts, so this
  // checks that the box entry points at the start of its record.
  EXPECT_EQ(petrov[0].position, record.position);
  EXPECT_EQ(petrov[0].stamp, record.stamp);
  // GATE, OTHER and FAR all reach BBB.BOX, yet one entry stands for all three.
  EXPECT_EQ(ReadEntries(post_ / "BBB.BOX").size(), 1u) << "one entry per node and envelope";
  // The sender's own box gets the sent item.
  const std::vector<UserBox> own = ReadEntries(post_ / "IVANOV.BOX");
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].kind, envelopes::kEntrySentItem);
  EXPECT_EQ(own[0].status, EML_STATUS_SENT_ITEM);
  // An unregistered user's box is not created; that recipient is only marked state 0.
  EXPECT_FALSE(fs::exists(post_ / "NOBODY.BOX"));

  // The stored file went into the post office under a new number, marked sent.
  ASSERT_EQ(record.files.size(), 1u);
  EXPECT_EQ(record.files[0].mark, 'S');
  // Stored files are named "m", then the six characters of the number, then ".fil".
  const fs::path stored = post_ / "MAILFIL" / ("m" + std::string(record.files[0].number, 6) + ".fil");
  EXPECT_EQ(ReadBytes(stored).size(), 40u);

  // The local copy is marked sent, and the client heard of it.
  const std::vector<UserBox> local = ReadEntries(local_ / "LOCAL.BOX");
  ASSERT_EQ(local.size(), 1u);
  EXPECT_EQ(local[0].kind, envelopes::kEntryLocalOutgoing);
  EXPECT_EQ(local[0].status, EML_STATUS_SENT);
  EXPECT_EQ(ReadRecord(local_ / "LMAIL.BOX", local[0].position).kind, envelopes::kRecordLocalSent);
  ASSERT_EQ(SentNotices().size(), 1u);
  // The client set no stamp here, so the notice's code is six blanks; the channel client below
  // gets its own stamp back.
  EXPECT_EQ(SentNotices()[0].code, "      ");
  EXPECT_EQ(SentNotices()[0].status, EML_STATUS_SENT);
  // With the sent item as the sender's box lists it, the states as the send left them.
  EXPECT_TRUE(SentNotices()[0].sent_item);
  EXPECT_EQ(SentNotices()[0].item_box, EML_BOX_SENT);
  // The sent item is the first and only entry of IVANOV.BOX, at byte 0.
  EXPECT_EQ(SentNotices()[0].item_entry, 0);
  EXPECT_EQ(SentNotices()[0].item_central, record.position);
  EXPECT_EQ(SentNotices()[0].item_states, states);
  // The client's own envelope is untouched.
  EXPECT_EQ(letter.envelope->status, EML_STATUS_NEW);
  EXPECT_EQ(letter.envelope->files->items[0]->storedFile, nullptr);
}

TEST_F(SendingTest, OfflineSendSavesLocallyAndTheListedEnvelopeGoesOutLater) {
  const uint16_t session = Session(1);
  // Not connected: the send only saves locally, returns 1 and writes nothing to MAIL.BOX.
  SetPostOfficeConnectionFlag(0);
  OwnedEnvelope letter(Letter({"PETROV.AAA"}, {SourceFile("a.txt", 30)}));
  EXPECT_EQ(EMLSendEnvelope(session, letter.envelope), 1);
  EXPECT_EQ(ReadBytes(post_ / "MAIL.BOX").size(), 0u);
  const std::vector<UserBox> saved = ReadEntries(local_ / "LOCAL.BOX");
  ASSERT_EQ(saved.size(), 1u) << "LOCAL.BOX was created by the first save";
  EXPECT_EQ(saved[0].status, EML_STATUS_SAVED);

  // The client lists its local box and sends what waits there.
  ASSERT_EQ(EMLGetEnvelopeHeader(session, EML_BOX_LOCAL_OUTGOING, 1), 0);
  ASSERT_EQ(ListedEnvelopes().size(), 1u);
  EMENVELOPE* waiting = ListedEnvelopes()[0];
  EXPECT_EQ(waiting->status, EML_STATUS_SAVED);

  SetPostOfficeConnectionFlag(1);
  // The listed envelope has status SAVED, which the send accepts, while SENT is refused further
  // down.
  EXPECT_EQ(EMLSendEnvelope(session, waiting), 0);

  const MailBox record = LastCentralRecord();
  EXPECT_EQ(record.recipients.at(0).state, EML_DELIVERY_BOX);
  EXPECT_EQ(ReadBytes(post_ / "MAILFIL" / ("m" + std::string(record.files.at(0).number, 6) + ".fil")).size(), 30u);
  EXPECT_EQ(ReadEntries(post_ / "PETROV.BOX").size(), 1u);
  const std::vector<UserBox> local = ReadEntries(local_ / "LOCAL.BOX");
  // The later send reuses the saved entry and its LMAIL.BOX record instead of saving the letter
  // again.
  ASSERT_EQ(local.size(), 1u) << "no second save";
  EXPECT_EQ(local[0].status, EML_STATUS_SENT);
  EXPECT_EQ(ReadAllRecords(local_ / "LMAIL.BOX").size(), 1u);
}

TEST_F(SendingTest, ChannelClientGetsSubjectTagCodeAndDropsItsLocalCopy) {
  const uint16_t session = Session(2);
  OwnedEnvelope letter(Letter({"PETROV.AAA"}, {SourceFile("b.txt", 20)}, nullptr));
  // The channel client's own six-byte stamp, expected back in the record's reference and in the
  // notice's code.
  const uint8_t client_stamp[6] = {1, 2, 100, 3, 4, 5};
  std::memcpy(letter.envelope->stamp, client_stamp, 6);
  ASSERT_EQ(EMLSendEnvelope(session, letter.envelope), 0);

  const MailBox record = LastCentralRecord();
  // The subject was null, so the record gets the tagged default subject.
  EXPECT_EQ(record.subject, "@#002 No Subject");
  // The reference field is twelve bytes: six blanks, then the client's stamp.
  EXPECT_EQ(std::string(record.reference, 12), "      " + std::string(reinterpret_cast<const char*>(client_stamp), 6));
  ASSERT_EQ(SentNotices().size(), 1u);
  EXPECT_EQ(SentNotices()[0].code, std::string(reinterpret_cast<const char*>(client_stamp), 6));
  // Answered 1: the local copy is gone.
  EXPECT_EQ(ReadEntries(local_ / "LOCAL.BOX").at(0).marker, envelopes::kEntryDeleted);
  EXPECT_TRUE(fs::is_empty(local_ / "MAILFIL"));
}

TEST_F(SendingTest, EnvelopeIsFiledUnderTheLoggedOnUserExceptForTheSpecialClient) {
  struct Case {
    uint16_t user_type;
    const char* sender;
    const char* filed;
  };
  // For user types 1 and 2 the envelope is always filed under the logged-on user. Type 4 files it
  // under the address's user, which in the type-4 cases is IVANOV once its external part is
  // dropped, or PETROV.
  const Case cases[] = {
      {1, nullptr, "IVANOV"},
      {1, "IVANOV.AAA\\To:x@y", "IVANOV"},
      {1, "PETROV.AAA", "IVANOV"},
      {2, "SIDOROV.AAA\\ext", "IVANOV"},
      {4, "IVANOV.AAA\\To:x@y", "IVANOV"},
      {4, "PETROV.AAA", "PETROV"},
  };
  for (const Case& c : cases) {
    OwnedEnvelope letter(Letter({"PETROV.AAA"}));
    letter.envelope->sender.address = c.sender ? envelope_records::CopyText(c.sender) : nullptr;
    ASSERT_EQ(EMLSendEnvelope(Session(c.user_type), letter.envelope), 0);
    const MailBox record = LastCentralRecord();
    EXPECT_EQ(Name(record.senderName, 7), c.filed) << c.user_type << " " << (c.sender ? c.sender : "null");
    EXPECT_TRUE(record.externals.empty()) << "the external part of the own name is dropped";
    // The special client gets no sent item, so its notice carries none.
    ASSERT_FALSE(SentNotices().empty());
    // Only type 4 gets a notice with no sent item.
    EXPECT_EQ(SentNotices().back().sent_item, c.user_type != 4) << c.user_type;
  }
}

TEST_F(SendingTest, NamesThatLeaveTheirDirectoryAreRefused) {
  fs::create_directories(post_ / "SUB");
  // SUB/X.BOX exists, so the refusal below cannot come from a missing box.
  fixtures::CreateEmptyFile(post_ / "SUB" / "X.BOX");
  OwnedEnvelope letter(Letter({"SUB/X.AAA", "PETROV.AAA"}));
  ASSERT_EQ(EMLSendEnvelope(Session(1), letter.envelope), 0);
  const MailBox record = LastCentralRecord();
  EXPECT_EQ(record.recipients.at(0).state, EML_DELIVERY_NONE);
  // The refused name does not fail the send; the next recipient is still delivered.
  EXPECT_EQ(record.recipients.at(1).state, EML_DELIVERY_BOX);
  EXPECT_TRUE(ReadBytes(post_ / "SUB" / "X.BOX").empty());

  // Dropping a local copy deletes stored files inside the local file directory only.
  const fs::path victim = local_ / "victim.fil";
  WriteBytes(victim, "keep");
  OwnedEnvelope forged(Letter({"PETROV.AAA"}));
  // Gives the forged envelope a local entry position, as a listed local envelope has, so
  // DropLocalCopy has a copy to drop.
  forged.envelope->entryPosition = 0;
  EMFILEITEM* item = envelope_records::NewFileItem();
  item->name = envelope_records::CopyText("A.TXT");
  // This stored name points one directory up from MAILFIL, at the victim file in the local mail
  // directory.
  item->storedFile = envelope_records::CopyText("..\\victim.fil");
  envelope_records::AppendFileItem(forged.envelope->files, item);
  // The drop still reports success while the file outside MAILFIL stays.
  EXPECT_TRUE(envelopes::DropLocalCopy(forged.envelope));
  EXPECT_TRUE(fs::exists(victim));
}

TEST_F(SendingTest, CentralFileThatCannotBeOpenedFailsTheSendAndTakesTheCopiesBack) {
  const uint16_t session = Session(1);
  fs::remove(post_ / "MAIL.BOX");
  // A directory named MAIL.BOX cannot be opened as the central file.
  fs::create_directory(post_ / "MAIL.BOX");  // exists, but no file opens there
  OwnedEnvelope letter(Letter({"PETROV.AAA"}, {SourceFile("c.txt", 20), SourceFile("d.txt", 20)}));
  EXPECT_EQ(EMLSendEnvelope(session, letter.envelope), 1);
  // The stored files already copied into the post office were removed again, and no box entry was
  // written.
  EXPECT_TRUE(fs::is_empty(post_ / "MAILFIL"));
  EXPECT_TRUE(ReadBytes(post_ / "PETROV.BOX").empty());
  EXPECT_EQ(ReadEntries(local_ / "LOCAL.BOX").at(0).status, EML_STATUS_SAVED) << "waits to be sent again";
  EXPECT_TRUE(SentNotices().empty());
}

TEST_F(SendingTest, LocalBoxThatCannotBeWrittenStopsTheSendBeforeThePostOffice) {
  // The local save fails first, so nothing at all reaches the post office.
  fs::create_directory(local_ / "LMAIL.BOX");  // exists, but no file opens there
  OwnedEnvelope letter(Letter({"PETROV.AAA"}, {SourceFile("e.txt", 20)}));
  EXPECT_EQ(EMLSendEnvelope(Session(1), letter.envelope), 1);
  EXPECT_TRUE(ReadBytes(post_ / "MAIL.BOX").empty());
  EXPECT_TRUE(fs::is_empty(post_ / "MAILFIL"));
  EXPECT_TRUE(ReadBytes(post_ / "PETROV.BOX").empty());
}

TEST_F(SendingTest, RefusesNullEnvelopeUnknownSessionAndWrongStatus) {
  OwnedEnvelope letter(Letter({"PETROV.AAA"}));
  EXPECT_EQ(EMLSendEnvelope(Session(1), nullptr), 1);
  // 14 is a session number no slot was taken for in this test.
  EXPECT_EQ(EMLSendEnvelope(14, letter.envelope), 1);
  letter.envelope->status = EML_STATUS_SENT;
  EXPECT_EQ(EMLSendEnvelope(Session(1), letter.envelope), 1);
  EXPECT_TRUE(ReadBytes(post_ / "MAIL.BOX").empty());
  // Every refusal comes before the local save, so not even LOCAL.BOX is created.
  EXPECT_FALSE(fs::exists(local_ / "LOCAL.BOX"));

  uint8_t a[6] = {}, b[6] = {};
  // A null destination is refused with 1; two calls in a row must give different stamps.
  EXPECT_EQ(EMLGetNewEnvId(nullptr), 1);
  ASSERT_EQ(EMLGetNewEnvId(a), 0);
  ASSERT_EQ(EMLGetNewEnvId(b), 0);
  EXPECT_NE(std::memcmp(a, b, 6), 0) << "stamps from one date.rec differ";
}

TEST_F(SendingTest, ExportsAreBoundByNameAndOrdinalAndTheSelfTestSendsToTheUser) {
  // The library is linked into this test program (its objects, not the shared library): its
  // module is the one named ULMEX, bound by name and ordinal as a loaded one is.
  const platform::HINSTANCE library = platform::GetModuleHandle("ULMEX");
  ASSERT_GE(library, 32u);
  struct Row {
    const char* name;
    uintptr_t ordinal;
    platform::FARPROC address;
  };
  // Turns any function pointer into FARPROC through a plain function pointer type, so it can be
  // compared with what GetProcAddress returns.
  auto address = [](auto* f) { return reinterpret_cast<platform::FARPROC>(reinterpret_cast<void (*)()>(f)); };
  const Row rows[] = {
      {"EMLSendEnvelope", 2, address(EMLSendEnvelope)},
      {"EMLGETNEWENVID", 3, address(EMLGetNewEnvId)},
      {"@CHECKSENDENVELOPE$QI", 4, address(CHECKSENDENVELOPE)},
      {"@TESTFILLUSERINFO$QV", 5, address(TESTFILLUSERINFO)},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(platform::GetProcAddress(library, row.name), row.address) << row.name;
    // A small integer cast to LPCSTR asks GetProcAddress for the export with that ordinal, as in
    // the Win32 convention.
    EXPECT_EQ(platform::GetProcAddress(library, reinterpret_cast<platform::LPCSTR>(row.ordinal)), row.address);
  }

  // The self-test sends a letter to the logged-on user, so IVANOV.BOX gets the incoming entry
  // first and then the sent item.
  ASSERT_EQ(CHECKSENDENVELOPE(Session(1)), 0);
  const std::vector<UserBox> own = ReadEntries(post_ / "IVANOV.BOX");
  ASSERT_EQ(own.size(), 2u);
  EXPECT_EQ(own[0].kind, envelopes::kEntryIncoming);
  EXPECT_EQ(own[1].kind, envelopes::kEntrySentItem);
}

}  // namespace
}  // namespace sending_tests
