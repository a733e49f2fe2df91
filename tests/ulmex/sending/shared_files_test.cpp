// Sending while other programs hold the files it writes: readers of a box never stop it, a
// box no entry reaches leaves its recipient undelivered, system files are nobody's box, a
// torn box tail hides nothing, and the local box is shared with the workstation's other
// programs.
#include "fixtures/held_file.h"
#include "fixtures/sending_fixture.h"

namespace sending_tests {
namespace {

using envelopes::MailBox;
using envelopes::UserBox;
using fixtures::HeldFile;

// Fixture whose helpers each give a test one step: a send of a one-file letter as session 1, the
// recipients' delivery states of a record, and a count of stored files.
struct SharedFiles : SendingTest {
  uint16_t Send(const std::vector<std::string>& to) {
    EMENVELOPE* letter = Letter(to, {SourceFile("note.txt", 40)});
    // The envelope is freed whatever the send returned, so no test has to free it; the tests
    // expect 0 when the send went through and 1 when it was refused.
    const uint16_t result = EMLSendEnvelope(Session(1), letter);
    envelope_records::FreeEnvelope(letter);
    return result;
  }
  // States come back in record order; the tests read index i as the state of the i-th address
  // given to Send, with 0 for a recipient no entry reached.
  static std::vector<int> States(const MailBox& record) {
    std::vector<int> states;
    for (const auto& r : record.recipients) states.push_back(r.state);
    return states;
  }
  // Counts the entries of dir/MAILFIL; std::filesystem::directory_iterator throws when that
  // directory does not exist, so a missing MAILFIL fails the test instead of counting as zero.
  size_t StoredFiles(const fs::path& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir / "MAILFIL"), fs::directory_iterator()));
  }
};

TEST_F(SharedFiles, ReaderOfABoxLetsTheEntryInAndAHeldBoxLeavesItsRecipientUndelivered) {
  // SIDOROV.BOX is made before either send because the second send expects SIDOROV's entry to land
  // in it.
  fixtures::CreateEmptyFile(post_ / "SIDOROV.BOX");
  {
    HeldFile reader(post_ / "PETROV.BOX", "rb", SH_DENYNONE);
    ASSERT_TRUE(reader.held());
    // The send runs while the reader is still in scope, so the box stays open for reading through
    // the whole send.
    ASSERT_EQ(Send({"PETROV.AAA"}), 0);
  }
  EXPECT_EQ(States(LastCentralRecord()), (std::vector<int>{EML_DELIVERY_BOX}));
  EXPECT_EQ(ReadEntries(post_ / "PETROV.BOX").size(), 1u);

  // Another writer keeps PETROV.BOX and the node box BBB.BOX through every retry.
  {
    HeldFile writer(post_ / "PETROV.BOX", "ab", SH_DENYWR);
    HeldFile node(post_ / "BBB.BOX", "r+b", SH_DENYRW);
    ASSERT_TRUE(writer.held() && node.held());
    // Both held files stay open until the closing brace, so every write attempt the send makes
    // meets them; the send still returns 0 because held boxes do not fail the send.
    ASSERT_EQ(Send({"PETROV.AAA", "SIDOROV.AAA", "GATE.BBB", "FAR.CCC"}), 0);
  }
  const MailBox record = LastCentralRecord();
  // PETROV gets 0 (its box is write-denied), SIDOROV gets the box state, GATE.BBB gets 0 (BBB.BOX
  // is denied for reading and writing), and FAR.CCC gets 0; since a recipient still waits, the
  // record stays written.
  EXPECT_EQ(States(record), (std::vector<int>{0, EML_DELIVERY_BOX, 0, 0}));
  EXPECT_EQ(record.kind, envelopes::kRecordWritten) << "SIDOROV still waits";
  // PETROV's box still holds only the entry from the first send; the held writer blocked the
  // second.
  EXPECT_EQ(ReadEntries(post_ / "PETROV.BOX").size(), 1u);
  EXPECT_EQ(ReadEntries(post_ / "SIDOROV.BOX").size(), 1u);
  EXPECT_TRUE(ReadEntries(post_ / "BBB.BOX").empty());
}

// With PETROV's box write-denied and NOBODY having no box, no recipient is reached, so the record
// is done at once and its stored files go away.
TEST_F(SharedFiles, LetterThatReachesNobodyIsCompletedAtOnce) {
  {
    HeldFile writer(post_ / "PETROV.BOX", "ab", SH_DENYWR);
    ASSERT_TRUE(writer.held());
    ASSERT_EQ(Send({"PETROV.AAA", "NOBODY.AAA"}), 0);
  }
  const MailBox record = LastCentralRecord();
  EXPECT_EQ(States(record), (std::vector<int>{0, 0}));
  EXPECT_EQ(record.kind, envelopes::kRecordDone);
  // StoredFiles needs MAILFIL to exist, so this also shows that the directory outlives the files
  // it held.
  EXPECT_EQ(StoredFiles(post_), 0u) << "nobody will ever fetch the stored files";
  EXPECT_EQ(ReadEntries(post_ / "IVANOV.BOX").size(), 1u) << "the sender keeps the sent item";
}

TEST_F(SharedFiles, SystemFilesAndUnregisteredNamesAreNoRecipients) {
  for (const char* box : {"VSEM.BOX", "GONE.BOX", "CLERK.BOX"}) fixtures::CreateEmptyFile(post_ / box);
  // MAIL.AAA and BBB.AAA name post office system files, and GONE and CLERK have box files but
  // still count as no recipient; only VSEM and PETROV are delivered.
  ASSERT_EQ(Send({"MAIL.AAA", "BBB.AAA", "GONE.AAA", "CLERK.AAA", "VSEM.AAA", "PETROV.AAA"}), 0);
  const MailBox record = LastCentralRecord();
  EXPECT_EQ(States(record), (std::vector<int>{0, 0, 0, 0, EML_DELIVERY_BOX, EML_DELIVERY_BOX}));
  EXPECT_EQ(ReadAllRecords(post_ / "MAIL.BOX").size(), 1u) << "MAIL.BOX holds records only";
  // The three files must still be zero bytes long: a send must not treat a system file or an
  // unregistered name's file as a box.
  for (const char* box : {"BBB.BOX", "GONE.BOX", "CLERK.BOX"}) EXPECT_TRUE(ReadBytes(post_ / box).empty()) << box;
  EXPECT_EQ(ReadEntries(post_ / "VSEM.BOX").size(), 1u);
  EXPECT_EQ(ReadEntries(post_ / "PETROV.BOX").size(), 1u);
}

TEST_F(SharedFiles, TornBoxTailsHideNoLaterLetter) {
  for (const fs::path& box : {post_ / "PETROV.BOX", local_ / "LOCAL.BOX"})
    fixtures::AppendBytes(box.string(), {17, 6, 1, 2, 3, 4, 5});  // a crash in the middle of an append
  // Two sends after the torn tail: the entries they add must still be read past the seven stray
  // bytes.
  ASSERT_EQ(Send({"PETROV.AAA"}), 0);
  ASSERT_EQ(Send({"PETROV.AAA"}), 0);

  // Lists the sender's local outgoing box; the envelopes it finds are then read through
  // ListedEnvelopes.
  EXPECT_EQ(EMLGetEnvelopeHeader(Session(1), EML_BOX_LOCAL_OUTGOING, 0), 0);
  EXPECT_EQ(ListedEnvelopes().size(), 2u) << "the sender's local copies";
  for (const EMENVELOPE* listed : ListedEnvelopes()) EXPECT_EQ(listed->status, EML_STATUS_SENT);
  // Switches the workstation to PETROV, so session 1 then lists PETROV's user box.
  Configure("PETROV");
  EXPECT_EQ(EMLGetEnvelopeHeader(Session(1), EML_BOX_USER, 0), 0);
  EXPECT_EQ(ListedEnvelopes().size(), 4u) << "both letters in the recipient's box";
}

// Readers that deny nothing are held open on both local files through the send; the send must
// still write the local copy and its record.
TEST_F(SharedFiles, ProgramReadingTheLocalBoxDoesNotStopTheSend) {
  for (const char* file : {"LOCAL.BOX", "LMAIL.BOX"}) fixtures::CreateEmptyFile(local_ / file);
  HeldFile box(local_ / "LOCAL.BOX", "rb", SH_DENYNONE);
  HeldFile records(local_ / "LMAIL.BOX", "rb", SH_DENYNONE);
  ASSERT_TRUE(box.held() && records.held());
  ASSERT_EQ(Send({"PETROV.AAA"}), 0);
  const std::vector<UserBox> local = ReadEntries(local_ / "LOCAL.BOX");
  ASSERT_EQ(local.size(), 1u);
  EXPECT_EQ(local[0].status, EML_STATUS_SENT);
  // The local entry's position is an offset into LMAIL.BOX, and the record found there must be of
  // the local-sent kind.
  EXPECT_EQ(ReadRecord(local_ / "LMAIL.BOX", local[0].position).kind, envelopes::kRecordLocalSent);
}

// LMAIL.BOX is held with read and write denied, so the local save fails; the send returns 1 and
// nothing may reach the post office or the local folder.
TEST_F(SharedFiles, LocalSaveThatFailsLeavesNoPackedCopies) {
  for (const char* file : {"LOCAL.BOX", "LMAIL.BOX"}) fixtures::CreateEmptyFile(local_ / file);
  HeldFile records(local_ / "LMAIL.BOX", "r+b", SH_DENYRW);
  ASSERT_TRUE(records.held());
  EXPECT_EQ(Send({"PETROV.AAA"}), 1);
  EXPECT_EQ(StoredFiles(local_), 0u);
  EXPECT_TRUE(ReadBytes(local_ / "LOCAL.BOX").empty());
  EXPECT_TRUE(ReadBytes(post_ / "MAIL.BOX").empty());
  EXPECT_TRUE(SentNotices().empty());
}

TEST_F(SharedFiles, LetterSentAlreadyIsNotSentAgain) {
  SetPostOfficeConnectionFlag(0);
  // Offline, the send returns 1 but leaves a copy in the local outgoing box, which the next lines
  // list.
  ASSERT_EQ(Send({"PETROV.AAA"}), 1);
  ASSERT_EQ(EMLGetEnvelopeHeader(Session(1), EML_BOX_LOCAL_OUTGOING, 0), 0);
  ASSERT_EQ(ListedEnvelopes().size(), 1u);
  EMENVELOPE* waiting = ListedEnvelopes()[0];

  // Once the connection is back, the listed envelope is sent; sending that same listing a second
  // time must be refused.
  SetPostOfficeConnectionFlag(1);
  EXPECT_EQ(EMLSendEnvelope(Session(1), waiting), 0);
  EXPECT_EQ(EMLSendEnvelope(Session(1), waiting), 1) << "the listing is stale: it went out";
  // After two attempts there is still one record, one box entry and one notice.
  EXPECT_EQ(ReadAllRecords(post_ / "MAIL.BOX").size(), 1u);
  EXPECT_EQ(ReadEntries(post_ / "PETROV.BOX").size(), 1u);
  EXPECT_EQ(SentNotices().size(), 1u);
}

}  // namespace
}  // namespace sending_tests
