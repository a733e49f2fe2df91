// Several programs of one workstation (one local mail directory) saving and sending at the
// same time, each a process of its own.
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "fixtures/compressed_clock.h"
#include "fixtures/sending_fixture.h"

namespace sending_tests {
namespace {

// Sets how many child processes the first test starts; each saves and sends one letter, so every
// count that test checks afterwards equals this number.
constexpr int kPrograms = 16;

// Starts body in a child process per program; true when every one returned true.
bool RunTogether(int programs, const std::function<bool(int)>& body) {
  // Each fork runs body with the program's index in a child of its own, so the children share no
  // memory with the parent or with each other.
  std::vector<pid_t> children;
  for (int p = 0; p < programs; ++p) {
    const pid_t pid = fork();
    if (pid == 0) {
      // Each child installs a CompressedClock for its whole life. `_exit` hands back body's result
      // as the exit status without returning into the test framework in the child.
      CompressedClock clock;
      platform::ScopedClock guard(clock);
      _exit(body(p) ? 0 : 1);
    }
    children.push_back(pid);
  }
  bool all = true;
  // waitpid comes before the status check on every pass, so every child is waited for even after
  // one has failed.
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    all = all && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return all;
}

class OneWorkstation : public SendingTest {
 protected:
  // Every LOCAL.BOX entry with its LMAIL.BOX record; the stored files they name.
  void ExpectLocalBoxWhole(size_t letters, uint8_t status) {
    const std::vector<envelopes::UserBox> entries = ReadEntries(local_ / "LOCAL.BOX");
    ASSERT_EQ(entries.size(), letters);
    // A length that is not a whole number of entries would show a partial entry written by one of
    // the racing programs; ReadEntries alone would skip such a tail.
    EXPECT_EQ(ReadBytes(local_ / "LOCAL.BOX").size() % envelopes::kBoxEntrySize, 0u);
    std::set<int32_t> positions;
    std::set<std::string> stored;
    std::set<std::string> subjects;
    for (const envelopes::UserBox& entry : entries) {
      EXPECT_EQ(entry.marker, envelopes::kEntryLive);
      EXPECT_EQ(entry.status, status);
      positions.insert(entry.position);
      const envelopes::MailBox record = ReadRecord(local_ / "LMAIL.BOX", entry.position);
      subjects.insert(record.subject);
      for (const envelopes::FileItem& file : record.files) {
        const std::string name = "m" + std::string(file.number, 6) + ".fil";
        stored.insert(name);
        EXPECT_TRUE(fs::exists(local_ / "MAILFIL" / name)) << name;
      }
    }
    // Two entries pointing at one LMAIL.BOX position would mean two saves wrote over each other.
    EXPECT_EQ(positions.size(), letters) << "every entry has its own record";
    EXPECT_EQ(subjects.size(), letters) << "every letter saved once";
    // Both tests attach two files to each letter, so 16 letters must name 32 different stored
    // files.
    EXPECT_EQ(stored.size(), letters * 2) << "local stored files are never shared";
  }
};

TEST_F(OneWorkstation, ProgramsSavingAndSendingAtOnceSendEveryLetterOnce) {
  SentAnswer() = 0;  // the clients keep their local copies
  ASSERT_TRUE(RunTogether(kPrograms, [&](int p) {
    const std::string file = SourceFile("p" + std::to_string(p) + ".txt", 300);
    // The same source file is attached twice, and each program's subject is its own, so a letter
    // saved or sent twice shows up as a repeated subject.
    EMENVELOPE* letter = Letter({"PETROV.AAA", "GATE.BBB"}, {file, file}, ("letter " + std::to_string(p)).c_str());
    const uint16_t result = EMLSendEnvelope(Session(1), letter);
    envelope_records::FreeEnvelope(letter);
    return result == 0;
  }));
  ExpectLocalBoxWhole(kPrograms, EML_STATUS_SENT);
  const std::vector<envelopes::MailBox> records = ReadAllRecords(post_ / "MAIL.BOX");
  EXPECT_EQ(records.size(), static_cast<size_t>(kPrograms));
  std::set<std::string> subjects;
  for (const envelopes::MailBox& record : records) subjects.insert(record.subject);
  EXPECT_EQ(subjects.size(), static_cast<size_t>(kPrograms));
  EXPECT_EQ(ReadEntries(post_ / "PETROV.BOX").size(), static_cast<size_t>(kPrograms));
}

TEST_F(OneWorkstation, ProgramsSendingTheSameWaitingLettersSendEachOnce) {
  constexpr size_t kLetters = 6;
  // With the flag at 0, each send only saves the letter locally and returns 1, which the body
  // below requires.
  SetPostOfficeConnectionFlag(0);
  ASSERT_TRUE(RunTogether(kLetters, [&](int p) {
    EMENVELOPE* letter = Letter({"PETROV.AAA"}, {SourceFile("w.txt", 100), SourceFile("w.txt", 100)},
                                ("waiting " + std::to_string(p)).c_str());
    const uint16_t result = EMLSendEnvelope(Session(1), letter);  // saved; not logged on
    envelope_records::FreeEnvelope(letter);
    return result == 1;
  }));
  ExpectLocalBoxWhole(kLetters, EML_STATUS_SAVED);

  // Two programs list the waiting letters and send each of them, at the same time.
  SetPostOfficeConnectionFlag(1);
  // The result is not checked, since both children return true anyway; the outcome is judged by
  // the files alone. Each child lists the waiting letters into its own copy of ListedEnvelopes, so
  // both try to send all six.
  RunTogether(2, [&](int) {
    EMLGetEnvelopeHeader(Session(1), EML_BOX_LOCAL_OUTGOING, 1);
    for (EMENVELOPE* waiting : ListedEnvelopes()) EMLSendEnvelope(Session(1), waiting);
    return true;
  });
  const std::vector<envelopes::MailBox> records = ReadAllRecords(post_ / "MAIL.BOX");
  std::set<std::string> subjects;
  for (const envelopes::MailBox& record : records) subjects.insert(record.subject);
  EXPECT_EQ(subjects.size(), kLetters);
  // Both programs had all six letters listed, so six records in MAIL.BOX means each letter was
  // sent by exactly one of them.
  EXPECT_EQ(records.size(), kLetters) << "no letter went out twice";
  ExpectLocalBoxWhole(kLetters, EML_STATUS_SENT);
}

}  // namespace
}  // namespace sending_tests
