// Sends cut off (SIGKILL) by the next send of the workstation: one cut before its central
// record was in MAIL.BOX has its stored files removed, and only those; one cut after it is
// finished exactly once (every recipient one entry, the sender one sent item, the local copy
// marked sent), so that a send of the waiting copy makes no second record.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "fixtures/cut_child.h"
#include "fixtures/sending_fixture.h"
#include "platform/dos_files.h"
#include "ulmex/core/open_retry.h"

namespace sending_tests {
namespace {

class CutSendTest;

// A send killed once `reached` says so, held up by a file the child holds SH_DENYWR: `held`
// from the start, `then_held` instead of it once the note says "delivered".
struct CutAfterRecord {
  const char* name;
  std::vector<std::string> to;
  const char* held;
  const char* then_held;
  std::function<bool(CutSendTest&)> reached;
  bool resend_copy_next;   // the waiting copy is sent again before another letter is
  uint16_t user_type = 1;  // 4: the special client, which files no sent item
};

class CutSendTest : public SendingTest {
 public:
  std::vector<envelopes::MailBox> ReadMailBox() { return ReadAllRecords(post_ / "MAIL.BOX"); }
  // The incoming entries of a box for the last record of MAIL.BOX.
  size_t EntriesForLastRecord(const std::string& box) {
    const std::vector<envelopes::MailBox> records = ReadMailBox();
    return records.empty() ? 0 : EntriesFor(post_ / box, envelopes::kEntryIncoming, records.back().position);
  }

  std::set<std::string> StoredFiles() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(post_ / "MAILFIL")) names.insert(entry.path().filename().string());
    return names;
  }

  // The stored files the records of MAIL.BOX name.
  std::set<std::string> NamedFiles() {
    std::set<std::string> names;
    for (const envelopes::MailBox& record : ReadAllRecords(post_ / "MAIL.BOX"))
      for (const envelopes::FileItem& file : record.files) names.insert("m" + std::string(file.number, 6) + ".fil");
    return names;
  }

  std::vector<fs::path> SendNotes() {
    std::vector<fs::path> notes;
    for (const auto& entry : fs::directory_iterator(local_))
      if (entry.path().extension() == ".PUT") notes.push_back(entry.path());
    return notes;
  }

  static size_t CountLines(const std::string& text, const std::string& start) {
    size_t count = 0;
    for (size_t at = 0; at < text.size();) {
      if (text.compare(at, start.size(), start) == 0) ++count;
      const size_t end = text.find('\n', at);
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return count;
  }

  // Whether a send note has a line that starts with `start`.
  bool NoteHas(const std::string& start) {
    for (const fs::path& note : SendNotes())
      if (CountLines(ReadBytes(note), start) > 0) return true;
    return false;
  }

  // One session of each user type for the whole test: a load has a few session starts only.
  uint16_t SessionOf(uint16_t user_type) {
    uint16_t& session = sessions_[user_type];
    if (session == 0) session = Session(user_type);
    return session;
  }
  std::map<uint16_t, uint16_t> sessions_;

  // Whether MAIL.BOX holds the record a send note says is being appended.
  bool NotedRecordIsIn() {
    for (const fs::path& note : SendNotes()) {
      const std::string text = ReadBytes(note);
      const size_t at = text.find("\nrecord ");
      if (at == std::string::npos) continue;
      const int32_t position = std::atoi(text.c_str() + at + 8);
      for (const envelopes::MailBox& record : ReadMailBox())
        if (record.position == position) return true;
    }
    return false;
  }

  // The entries of a box of this kind for the record at the position.
  size_t EntriesFor(const fs::path& box, uint8_t kind, int32_t position) {
    size_t count = 0;
    for (const envelopes::UserBox& entry : ReadEntries(box))
      if (entry.kind == kind && entry.position == position && entry.marker == envelopes::kEntryLive) ++count;
    return count;
  }

  // Makes a finished send of the record look cut off before anything after its record was
  // noted: its local copy (the LOCAL.BOX entry local_at) waits again and a note says so, with
  // the letter's stamp or another one, this MAIL.BOX or one replaced since.
  void LeaveAsCut(const envelopes::MailBox& record, size_t local_at, bool own_stamp, bool same_file) {
    const envelopes::UserBox copy = ReadEntries(local_ / "LOCAL.BOX").at(local_at);
    std::string local_box = ReadBytes(local_ / "LOCAL.BOX");
    local_box[local_at * envelopes::kBoxEntrySize + envelopes::kBoxEntryStatusOffset] = EML_STATUS_SAVED;
    WriteBytes(local_ / "LOCAL.BOX", local_box);
    envelopes::RecordStamp stamp = record.stamp;
    if (!own_stamp) stamp[5] ^= 1;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X%02X%02X", stamp[0], stamp[1], stamp[2], stamp[3], stamp[4],
                  stamp[5]);
    struct stat central {};
    ASSERT_EQ(stat((post_ / "MAIL.BOX").c_str(), &central), 0);
    const std::string file = same_file ? std::to_string(central.st_dev) + ":" + std::to_string(central.st_ino) : "1:1";
    WriteBytes(local_ / "F000001.PUT", "copy " + std::to_string(local_at * envelopes::kBoxEntrySize) + " " +
                                           std::to_string(copy.position) + " " + hex + "\nfile m" +
                                           std::string(record.files.at(0).number, 6) + ".fil\nrecord " +
                                           std::to_string(record.position) + " " + file + "\n");
  }

  fixtures::CutOff KillSendAt(const CutAfterRecord& cut_case) {
    const auto box = [&](const char* name) { return std::string(name) == "LMAIL.BOX" ? local_ / name : post_ / name; };
    return fixtures::KillWhenSignalled([&](int signal_fd) {
      platform::set_clock(nullptr);  // the held files are waited for in real time
      auto held = std::make_shared<ulmex::DosFilePtr>(
          platform::_fsopen(DosTestDirs::Dos(box(cut_case.held)).c_str(), "r+b", SH_DENYWR));
      if (!*held) return;
      auto then_held = std::make_shared<ulmex::DosFilePtr>();
      fixtures::SignalWhen(
          signal_fd,
          [&, held, then_held] {
            if (cut_case.then_held != nullptr && !*then_held && NoteHas("delivered")) {
              then_held->reset(platform::_fsopen(DosTestDirs::Dos(box(cut_case.then_held)).c_str(), "r+b", SH_DENYWR));
              if (*then_held) held->reset();
            }
            return cut_case.reached(*this);
          },
          2000, std::chrono::milliseconds(5));
      Send({SourceFile("REPORT.TXT", 600)}, cut_case.to, cut_case.user_type);
    });
  }

  // One entry for each recipient, one sent item, the local copy marked sent, no note left, no
  // stored file that no record names.
  void ExpectFinishedOnce(const CutAfterRecord& cut_case, const envelopes::MailBox& record, size_t local_before) {
    for (const std::string& to : cut_case.to) {
      const std::string name = to.substr(0, to.find('.'));
      const std::string host = to.substr(to.find('.') + 1);
      const fs::path recipient_box = post_ / ((host == "AAA" ? name : host) + ".BOX");
      EXPECT_EQ(EntriesFor(recipient_box, envelopes::kEntryIncoming, record.position), 1u) << to;
    }
    EXPECT_EQ(EntriesFor(post_ / "IVANOV.BOX", envelopes::kEntrySentItem, record.position),
              cut_case.user_type == 4 ? 0u : 1u);
    const envelopes::MailBox settled = ReadRecord(post_ / "MAIL.BOX", record.position);
    for (const envelopes::AdressItem& recipient : settled.recipients) EXPECT_NE(recipient.state, EML_DELIVERY_NONE);
    const std::vector<envelopes::UserBox> local = ReadEntries(local_ / "LOCAL.BOX");
    ASSERT_EQ(local.size(), local_before + 2);
    const envelopes::UserBox& copy = local[local_before];
    EXPECT_EQ(copy.status, EML_STATUS_SENT);
    EXPECT_EQ(copy.stamp, record.stamp);
    const envelopes::MailBox local_record = ReadRecord(local_ / "LMAIL.BOX", copy.position);
    EXPECT_EQ(local_record.kind, envelopes::kRecordLocalSent);
    EXPECT_EQ(local_record.stamp, record.stamp);
    for (const envelopes::AdressItem& recipient : local_record.recipients)
      EXPECT_TRUE(recipient.state == EML_DELIVERY_BOX || recipient.state == EML_DELIVERY_NODE);
    EXPECT_TRUE(SendNotes().empty());
    EXPECT_EQ(StoredFiles(), NamedFiles()) << "no stored file left that no record names";
  }

  uint16_t Send(const std::vector<std::string>& files, const std::vector<std::string>& to = {"PETROV.AAA"},
                uint16_t user_type = 1) {
    EMENVELOPE* letter = Letter(to, files);
    const uint16_t result = EMLSendEnvelope(SessionOf(user_type), letter);
    EMLFREEENVELOPE(letter);
    return result;
  }
};

// Killed while it waits for MAIL.BOX (another workstation holds it) with its two files in
// the post office: the next send removes them.
TEST_F(CutSendTest, TheNextSendRemovesTheFilesOfASendKilledBeforeItsRecord) {
  const std::vector<std::string> files = {SourceFile("REPORT.TXT", 600), SourceFile("NOTE.TXT", 50)};
  {
    ulmex::DosFilePtr holder(platform::_fsopen(DosTestDirs::Dos(post_ / "MAIL.BOX").c_str(), "r+b", SH_DENYWR));
    ASSERT_TRUE(holder);
    const fixtures::CutOff cut = fixtures::KillWhenSignalled([&](int signal_fd) {
      platform::set_clock(nullptr);  // MAIL.BOX is waited for in real time
      fixtures::SignalWhen(
          signal_fd,
          [&] {
            for (const fs::path& note : SendNotes()) {
              const std::string text = ReadBytes(note);
              if (CountLines(text, "file ") == 2 && StoredFiles().size() == 2) return true;
            }
            return false;
          },
          1000, std::chrono::milliseconds(5));
      Send(files);
    });
    ASSERT_TRUE(cut.signalled);
    ASSERT_TRUE(cut.killed);
  }
  ASSERT_EQ(StoredFiles().size(), 2u);
  ASSERT_TRUE(NamedFiles().empty());

  ASSERT_EQ(Send({SourceFile("OTHER.TXT", 300)}), 0);

  EXPECT_EQ(StoredFiles(), NamedFiles());
  EXPECT_EQ(StoredFiles().size(), 1u);
  ASSERT_EQ(ReadEntries(local_ / "LOCAL.BOX").size(), 2u);
  EXPECT_EQ(ReadEntries(local_ / "LOCAL.BOX")[0].status, EML_STATUS_SAVED) << "not in MAIL.BOX: it waits";
  EXPECT_TRUE(SendNotes().empty());
}

// Notes as a killed send leaves them: files its record names stay, the others go; a note
// that a living send holds is not touched.
TEST_F(CutSendTest, OnlyFilesNoRecordNamesAreRemoved) {
  ASSERT_EQ(Send({SourceFile("REPORT.TXT", 600)}), 0);
  const envelopes::MailBox record = LastCentralRecord();
  const std::string named = "m" + std::string(record.files.at(0).number, 6) + ".fil";
  const std::string position = std::to_string(record.position);
  for (const char* orphan : {"m000700.fil", "m000701.fil", "m000702.fil", "m000703.fil", "m000704.fil", "m000705.fil"})
    WriteBytes(post_ / "MAILFIL" / orphan, "copied by a send that died");
  // Cut after its record was appended; cut while it appended (the record at that place
  // names other files); cut before.
  WriteBytes(local_ / "F000001.PUT", "file " + named + "\nrecord " + position + "\n");
  WriteBytes(local_ / "F000002.PUT", "file m000700.fil\nrecord " + position + "\n");
  WriteBytes(local_ / "F000003.PUT", "file m000701.fil\nfile m0007");
  WriteBytes(local_ / "F000004.PUT", "file m000702.fil\n");
  // The same, with the MAIL.BOX it appended to named: this one, or one that a compaction has
  // replaced since, whose positions say nothing about the files (they stay).
  struct stat central {};
  ASSERT_EQ(stat((post_ / "MAIL.BOX").c_str(), &central), 0);
  const std::string same = std::to_string(central.st_dev) + ":" + std::to_string(central.st_ino);
  WriteBytes(local_ / "F000005.PUT", "file m000703.fil\nrecord " + position + " " + same + "\n");
  WriteBytes(local_ / "F000006.PUT", "file m000704.fil\nrecord " + position + " 1:1\n");
  // Its record in MAIL.BOX, but a file it made and did not use could not be deleted then
  // (the file server out of reach): that one goes, the record's stays.
  WriteBytes(local_ / "F000007.PUT", "file m000705.fil\nfile " + named + "\nrecord " + position + " " + same + "\n");
  ulmex::DosFilePtr living(platform::_fsopen(DosTestDirs::Dos(local_ / "F000004.PUT").c_str(), "r+b", SH_DENYRW));
  ASSERT_TRUE(living);

  ASSERT_EQ(Send({SourceFile("NOTE.TXT", 50)}), 0);

  std::set<std::string> expected = NamedFiles();
  expected.insert("m000702.fil");
  expected.insert("m000704.fil");
  EXPECT_EQ(StoredFiles(), expected);
  ASSERT_EQ(SendNotes().size(), 1u);
  EXPECT_EQ(SendNotes()[0].filename(), "F000004.PUT");
}

// Notes of a send whose record is in MAIL.BOX and whose steps are all done already, none of
// them noted (a finishing killed after its last step), its local copy set back to waiting:
// nothing is delivered or filed twice, and the copy is marked sent only when the record at
// the noted place is the letter's (the same MAIL.BOX, the noted stamp).
TEST_F(CutSendTest, StepsDoneAlreadyAreNotDoneTwiceAndAForeignRecordIsNotTakenForTheLetters) {
  struct Case {
    const char* name;
    bool own_stamp;
    bool same_file;
    bool marked;
  };
  for (const Case& c : {Case{"TheLetters", true, true, true}, Case{"AnotherStamp", false, true, false},
                        Case{"MailBoxReplaced", true, false, false}}) {
    SCOPED_TRACE(c.name);
    const size_t local_at = ReadEntries(local_ / "LOCAL.BOX").size();
    ASSERT_EQ(Send({SourceFile("REPORT.TXT", 600)}), 0);
    const envelopes::MailBox record = LastCentralRecord();
    LeaveAsCut(record, local_at, c.own_stamp, c.same_file);

    ASSERT_EQ(Send({SourceFile("NOTE.TXT", 50)}), 0);

    EXPECT_EQ(EntriesFor(post_ / "PETROV.BOX", envelopes::kEntryIncoming, record.position), 1u);
    EXPECT_EQ(EntriesFor(post_ / "IVANOV.BOX", envelopes::kEntrySentItem, record.position), 1u);
    EXPECT_EQ(ReadEntries(local_ / "LOCAL.BOX").at(local_at).status, c.marked ? EML_STATUS_SENT : EML_STATUS_SAVED);
    EXPECT_TRUE(StoredFiles().count("m" + std::string(record.files.at(0).number, 6) + ".fil")) << "its record names it";
    EXPECT_TRUE(SendNotes().empty());
  }
}

// A program sending a waiting copy while another one finishes cut-off sends (it holds
// SENDNOTE.LCK) does not send it: that one may be finishing this very copy's send.
TEST_F(CutSendTest, ACopyIsNotSentWhileAnotherProgramFinishesCutOffSends) {
  ASSERT_EQ(Send({SourceFile("REPORT.TXT", 600)}), 0);
  const envelopes::MailBox record = LastCentralRecord();
  LeaveAsCut(record, 0, true, true);
  ASSERT_EQ(EMLGetEnvelopeHeader(SessionOf(1), EML_BOX_LOCAL_OUTGOING, 0), 0);
  ASSERT_EQ(ListedEnvelopes().size(), 1u);
  const EMENVELOPE* waiting = ListedEnvelopes()[0];
  {
    ulmex::DosFilePtr finishing(platform::_fsopen(DosTestDirs::Dos(local_ / "SENDNOTE.LCK").c_str(), "w+b", SH_DENYRW));
    ASSERT_TRUE(finishing);
    EXPECT_EQ(EMLSendEnvelope(SessionOf(1), waiting), 1);
    EXPECT_EQ(ReadEntries(local_ / "LOCAL.BOX").at(0).status, EML_STATUS_SAVED);
  }
  EXPECT_EQ(EMLSendEnvelope(SessionOf(1), waiting), 1) << "the cut-off send is finished first: it went out";
  EXPECT_EQ(ReadEntries(local_ / "LOCAL.BOX").at(0).status, EML_STATUS_SENT);
  EXPECT_EQ(ReadMailBox().size(), 1u);
  EXPECT_EQ(EntriesFor(post_ / "PETROV.BOX", envelopes::kEntryIncoming, record.position), 1u);
  EXPECT_TRUE(SendNotes().empty());
}

// A send killed after its record was appended to MAIL.BOX, held up by a file another program
// holds: the first recipient's box (no entry written yet), the third recipient's box (the
// first and the node box of the second have theirs), or the sender's box and then LMAIL.BOX
// (killed once the sent item is filed, before the local copy is marked). The next send, of
// another letter or of the waiting copy itself (as `ulmex send --pending` sends it, from a
// listing made before), finishes it: one entry per recipient, one sent item, the copy marked
// sent, no second record.
const std::vector<CutAfterRecord>& CutsAfterRecord() {
  static const std::vector<CutAfterRecord> cuts = {
      {"BeforeAnyEntry",
       {"PETROV.AAA", "W0.BBB"},
       "PETROV.BOX",
       nullptr,
       [](CutSendTest& t) { return t.NotedRecordIsIn(); },
       false},
      {"AfterTwoOfThreeEntries",
       {"PETROV.AAA", "W0.BBB", "SIDOROV.AAA"},
       "SIDOROV.BOX",
       nullptr,
       [](CutSendTest& t) {
         return t.EntriesForLastRecord("PETROV.BOX") == 1 && t.EntriesForLastRecord("BBB.BOX") == 1;
       },
       true},
      {"AfterTheSentItem",
       {"PETROV.AAA"},
       "IVANOV.BOX",
       "LMAIL.BOX",
       [](CutSendTest& t) { return t.NoteHas("sent-item"); },
       false},
      {"AfterTheSentItemResent",
       {"PETROV.AAA", "SIDOROV.AAA"},
       "IVANOV.BOX",
       "LMAIL.BOX",
       [](CutSendTest& t) { return t.NoteHas("sent-item"); },
       true},
      {"SpecialClientBeforeAnyEntry",
       {"PETROV.AAA"},
       "PETROV.BOX",
       nullptr,
       [](CutSendTest& t) { return t.NotedRecordIsIn(); },
       false,
       4},
  };
  return cuts;
}

TEST_F(CutSendTest, ASendKilledAfterItsRecordIsFinishedOnceByTheNextSend) {
  fixtures::CreateEmptyFile(post_ / "SIDOROV.BOX");
  for (const CutAfterRecord& cut_case : CutsAfterRecord()) {
    SCOPED_TRACE(cut_case.name);
    const size_t records_before = ReadMailBox().size();
    const size_t local_before = ReadEntries(local_ / "LOCAL.BOX").size();
    const fixtures::CutOff cut = KillSendAt(cut_case);
    ASSERT_TRUE(cut.signalled);
    ASSERT_TRUE(cut.killed);
    ASSERT_EQ(ReadMailBox().size(), records_before + 1);
    const envelopes::MailBox record = LastCentralRecord();
    EXPECT_EQ(SendNotes().size(), 1u) << "the killed send's note stays";
    ASSERT_EQ(ReadEntries(local_ / "LOCAL.BOX").size(), local_before + 1);
    ASSERT_EQ(ReadEntries(local_ / "LOCAL.BOX").back().status, EML_STATUS_SAVED);

    // The waiting copy as a listing shows it before the next send.
    for (EMENVELOPE* envelope : ListedEnvelopes()) EMLFREEENVELOPE(envelope);
    ListedEnvelopes().clear();
    ASSERT_EQ(EMLGetEnvelopeHeader(SessionOf(1), EML_BOX_LOCAL_OUTGOING, 0), 0);
    const EMENVELOPE* waiting = nullptr;
    for (const EMENVELOPE* listed : ListedEnvelopes())
      if (listed->status == EML_STATUS_SAVED) waiting = listed;
    ASSERT_NE(waiting, nullptr);

    if (cut_case.resend_copy_next) {
      EXPECT_EQ(EMLSendEnvelope(SessionOf(1), waiting), 1) << "sent already by the cut send";
      EXPECT_EQ(ReadMailBox().size(), records_before + 1);
    }
    ASSERT_EQ(Send({SourceFile("OTHER.TXT", 30)}), 0);
    EXPECT_EQ(ReadMailBox().size(), records_before + 2);
    EXPECT_EQ(EMLSendEnvelope(SessionOf(1), waiting), 1) << "sent already by the cut send";
    EXPECT_EQ(ReadMailBox().size(), records_before + 2);

    ExpectFinishedOnce(cut_case, record, local_before);
  }
}

}  // namespace
}  // namespace sending_tests
